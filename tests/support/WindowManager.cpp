/*
 * Starts openbox as a child process on an X display and polls the root window until it names a
 * check window, for up to 20 seconds. The display connection opened first stays open until after
 * the child is stopped.
 */
#include "tests/support/WindowManager.h"

#include "tests/support/ChildProcess.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr const char* kOpenbox = "/usr/bin/openbox";

// True only if the root property holds exactly one window-typed item; the data is freed whether or
// not the check passes.
bool Manages(Display* x) {
    const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool named = XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &items, &after, &data) == Success &&
                       type == XA_WINDOW && items == 1;
    if (data)
        XFree(data);
    return named;
}

} // namespace

// Opens its own connection, so no TWindowManager is needed to ask.
bool WindowManagerManages(const std::string& display) {
    Display* x = XOpenDisplay(display.c_str());
    if (!x)
        return false;
    const bool manages = Manages(x);
    XCloseDisplay(x);
    return manages;
}

bool TWindowManager::Installed() {
    return access(kOpenbox, X_OK) == 0;
}

TWindowManager::TWindowManager(const std::string& display) {
    using namespace std::chrono_literals;
    // Here the object keeps pid -1 and Running() false, and the destructor does nothing.
    if (!Installed() || display.empty())
        return;
    // The virtual display's server ends when its last client goes: this one stays until the end.
    watch_ = XOpenDisplay(display.c_str());
    if (!watch_)
        return;
    // Made before the fork: the child only execs.
    std::string displayVar = "DISPLAY=" + display;
    // The child's environment is this one minus any DISPLAY entries, plus the given display,
    // ending in the null that execve needs.
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("DISPLAY=", 0) != 0)
            env.push_back(*e);
    env.push_back(displayVar.data());
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>(kOpenbox), const_cast<char*>("--sm-disable"), nullptr};
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // Ends with the test program, however that ends, so the display's server ends too.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no death signal would ever come, so the
        // child quits.
        if (getppid() != parent)
            _exit(127);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, 1);
        execve(kOpenbox, argv, env.data());
        _exit(127);
    }
    // Polls every 20 ms. After a timeout running_ stays false, but a child still running is
    // stopped by the destructor.
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
        if ((running_ = Manages(watch_)))
            break;
        // A true from WaitFor with no wait means the child has already ended; pid -1 keeps the
        // destructor from signalling it.
        if (WaitFor(pid_, 0ms)) // it gave up
            pid_ = -1;
        std::this_thread::sleep_for(20ms);
    }
}

TWindowManager::~TWindowManager() {
    using namespace std::chrono_literals;
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // The child gets 5 seconds to end on SIGTERM before SIGKILL.
        if (!WaitFor(pid_, 5s)) {
            kill(pid_, SIGKILL);
            WaitFor(pid_, 5s);
        }
    }
    if (watch_)
        XCloseDisplay(watch_);
}
