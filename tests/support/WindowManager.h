#pragma once
// A window manager (openbox) on a virtual X display, for as long as its object lives: some
// windows behave otherwise once one manages them (focus, stacking, a dialog's own loop).

#include <sys/types.h>

#include <string>

struct _XDisplay;

class TWindowManager {
public:
    // Starts it on the display and waits until it manages the screen; Running() tells whether it
    // does. It ends with the object, and with this process should the process die first.
    explicit TWindowManager(const std::string& display);
    ~TWindowManager();
    TWindowManager(const TWindowManager&) = delete;
    TWindowManager& operator=(const TWindowManager&) = delete;

    static bool Installed();
    bool Running() const { return running_; }

private:
    _XDisplay* watch_ = nullptr;
    pid_t pid_ = -1;
    bool running_ = false;
};

// Whether a window manager manages the display's screen (it names its check window on the root).
bool WindowManagerManages(const std::string& display);
