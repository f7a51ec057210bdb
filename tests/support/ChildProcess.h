#pragma once
// Other programs for the tests that run them: a spawn with some variables of the environment
// replaced, a wait with a limit, and a virtual X display (Xvfb) for as long as its object lives.

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

// The process id, or -1 when the program could not be started.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                   int stdoutFd = -1) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The given variables replace inherited ones of the same name (getenv takes the first).
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const auto& x : extraEnv)
            replaced = replaced || x.rfind(name, 0) == 0;
        if (!replaced)
            env.push_back(entry);
    }
    for (const auto& e : extraEnv)
        env.push_back(e);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The exit status, or none when the process is still running after the wait.
inline std::optional<int> WaitFor(pid_t pid, std::chrono::milliseconds limit) {
    using namespace std::chrono_literals;
    auto end = std::chrono::steady_clock::now() + limit;
    do {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < end);
    return std::nullopt;
}

// What a program printed and how it ended; status -1 when it did not start, or did not end within
// the limit (it is killed then).
struct TProgramRun {
    int status = -1;
    std::string output;
};
inline TProgramRun RunProgram(const std::vector<std::string>& argv,
                              std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    TProgramRun run;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return run;
    const pid_t pid = Spawn(argv, {}, fds[1]);
    close(fds[1]);
    const auto end = std::chrono::steady_clock::now() + limit;
    bool open = pid > 0;
    while (open && std::chrono::steady_clock::now() < end) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            run.output.append(buffer, static_cast<size_t>(n));
        else
            open = false;
    }
    close(fds[0]);
    if (pid <= 0)
        return run;
    if (std::optional<int> status = open ? std::nullopt : WaitFor(pid, limit)) {
        run.status = *status;
    } else {
        kill(pid, SIGKILL);
        WaitFor(pid, std::chrono::seconds(5));
    }
    return run;
}

// An X server of its own on a screen of the given size ("1280x1024x24"). Started() is false when
// there is no Xvfb or it gave no display. The server ends with the object, and also when its last
// client goes, so that a test program that crashed leaves no server holding its output open.
class TVirtualDisplay {
public:
    explicit TVirtualDisplay(const std::string& screen) {
        if (access(kXvfb, X_OK) != 0)
            return;
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        // Xvfb writes the display's number once it takes connections.
        pid_ = Spawn({kXvfb, "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-terminate"}, {},
                     fds[1]);
        close(fds[1]);
        std::string number;
        char c;
        while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            name_ = ":" + number;
    }
    ~TVirtualDisplay() {
        using namespace std::chrono_literals;
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        if (!WaitFor(pid_, 5s)) {
            kill(pid_, SIGKILL);
            WaitFor(pid_, 5s);
        }
    }
    TVirtualDisplay(const TVirtualDisplay&) = delete;
    TVirtualDisplay& operator=(const TVirtualDisplay&) = delete;

    static bool Installed() { return access(kXvfb, X_OK) == 0; }
    bool Started() const { return !name_.empty(); }
    // The display's name for DISPLAY (":1").
    const std::string& Name() const { return name_; }

private:
    static constexpr const char* kXvfb = "/usr/bin/Xvfb";
    pid_t pid_ = -1;
    std::string name_;
};
