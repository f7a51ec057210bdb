/*
 * Forks a python3 child that runs the embedded script, then reads the port it prints from a pipe.
 * The pipe to the child's standard input stays open as the stop signal. Stop closes that pipe,
 * waits a while for the child to exit and kills it otherwise.
 */
#pragma once
// A loopback FTP server for the tests: pyftpdlib serving a fresh temporary folder on 127.0.0.1 and a
// port the system picks, one user with full rights. It stops when the object goes (and, should the
// test program die, when its standard input closes).

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qxtest {

inline constexpr const char* kFTPUser = "tester";
// The password contains a space, so a working login shows the client sends it whole.
inline constexpr const char* kFTPPassword = "s3cret pass";

// The script gets root, user and password as arguments and prints its chosen port with flush, so
// the parent sees it at once. The watcher thread's read returns at end of input, which closes the
// server. auth_failed_timeout shortens the pause after a refused login.
inline constexpr const char* kFTPServerScript = R"PY(
import sys, threading
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
import logging
logging.disable(logging.CRITICAL)
root, user, password = sys.argv[1], sys.argv[2], sys.argv[3]
auth = DummyAuthorizer()
auth.add_user(user, password, root, perm="elradfmwMT")
class Handler(FTPHandler):
    authorizer = auth
    banner = "qx test server ready"
    auth_failed_timeout = 0.05
    passive_ports = None
    # The user "multiline" is refused with a reply of several lines, one of them without a code.
    def ftp_PASS(self, line):
        if self.username == "multiline":
            self.respond("530-Login refused.\r\n Second line\r\n530 Goodbye.")
            return
        return FTPHandler.ftp_PASS(self, line)
server = FTPServer(("127.0.0.1", 0), Handler)
print(server.socket.getsockname()[1], flush=True)
def watch():
    sys.stdin.read()
    server.close_all()
threading.Thread(target=watch, daemon=True).start()
try:
    server.serve_forever(timeout=0.2, handle_exit=False)
except Exception:
    pass
)PY";

class TFTPTestServer {
public:
    TFTPTestServer() {
        int toChild[2], fromChild[2];
        // O_CLOEXEC keeps these pipe ends out of python3; dup2's copies on descriptors 0 and 1
        // lack the flag, so only those two survive the exec.
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
            throw std::runtime_error("cannot make pipes");
        // If execl fails, the child leaves through _exit(127) without running the parent's
        // destructors; the parent then never gets a port line.
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(toChild[0], 0);
            ::dup2(fromChild[1], 1);
            ::close(toChild[1]);
            ::close(fromChild[0]);
            ::execl("/usr/bin/python3", "python3", "-c", kFTPServerScript, root_.c_str(), kFTPUser,
                    kFTPPassword, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        // Kept open for the child's whole life: closing it, or the test process dying, gives the
        // script end of input.
        stdin_ = toChild[1];
        const int out = fromChild[0];
        // Bounded wait for the port line.
        std::string line;
        // At most 150 polls of 100 ms each; waited grows by 100 per poll even when data arrives
        // sooner. A read of 0 or less means the child closed its output.
        for (int waited = 0; waited < 15000 && line.find('\n') == std::string::npos;) {
            pollfd p{out, POLLIN, 0};
            const int ready = ::poll(&p, 1, 100);
            waited += 100;
            if (ready > 0) {
                char c[64];
                const ssize_t n = ::read(out, c, sizeof c);
                if (n <= 0)
                    break;
                line.append(c, static_cast<size_t>(n));
            }
        }
        ::close(out);
        // Without a full line, the child is reaped before the throw, so no server process is left
        // running.
        if (line.find('\n') == std::string::npos) {
            Stop();
            throw std::runtime_error("the FTP test server did not start (is python3-pyftpdlib installed?)");
        }
        port_ = static_cast<uint16_t>(std::stoi(line));
    }
    TFTPTestServer(const TFTPTestServer&) = delete;
    TFTPTestServer& operator=(const TFTPTestServer&) = delete;
    ~TFTPTestServer() {
        Stop();
    }

    uint16_t Port() const { return port_; }
    const std::string& Root() const { return root_; }
    std::string PathOf(const std::string& name) const { return root_ + "/" + name; }

    void WriteFile(const std::string& name, const std::string& content) const {
        std::ofstream(PathOf(name), std::ios::binary) << content;
    }
    std::string ReadFile(const std::string& name) const {
        std::ifstream in(PathOf(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    // Setting both fields to -1 turns a second call into a no-op. Fifty checks 20 ms apart allow
    // about one second before SIGKILL, and the last waitpid reaps the killed child.
    void Stop() {
        if (stdin_ >= 0) {
            ::close(stdin_);
            stdin_ = -1;
        }
        if (pid_ > 0) {
            // Closing its input ends it; a bounded grace period, then a kill.
            int status = 0;
            for (int i = 0; i < 50; ++i) {
                if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                    pid_ = -1;
                    return;
                }
                ::usleep(20000);
            }
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

    // folder_ must stay declared before root_, which copies its path; both are set before the
    // constructor body passes root_ to the child.
    TTempFolder folder_{"qx-ftp"};
    std::string root_ = folder_.Path();
    pid_t pid_ = -1;
    int stdin_ = -1;
    uint16_t port_ = 0;
};

// A listening socket that takes connections into its backlog and never says a word.
class TSilentServer {
public:
    TSilentServer() {
        // The zeroed address leaves port 0, so bind takes a free port, which getsockname then
        // reads back.
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // Listening without ever accepting: the kernel completes handshakes into the backlog of 4,
        // so a client connects but never receives a byte.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 4) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("cannot open a listening socket");
        port_ = ntohs(address.sin_port);
    }
    TSilentServer(const TSilentServer&) = delete;
    TSilentServer& operator=(const TSilentServer&) = delete;
    ~TSilentServer() { ::close(fd_); }
    uint16_t Port() const { return port_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

} // namespace qxtest
