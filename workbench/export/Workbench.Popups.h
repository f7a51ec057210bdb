#pragma once
// The two stay-on-top pop-ups that ask the user to wait: made on first use, freed by the caller.
// While either stands, what the user clicks or types is dropped, also what was given while the
// program was busy and is still pending when the box goes.

#include "workbench/export/Export.Pace.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;
class QProgressBar;
class QTimer;

// A box's drawing at the progress pace: the box keeps its latest state and calls Changed, and draw
// runs at once when the pace allows, else from a single-shot timer once the interval has passed
// (the export lets messages through, so the timer fires while it runs).
class TPacedDraw {
public:
    explicit TPacedDraw(std::function<void()> draw);
    ~TPacedDraw();
    TPacedDraw(const TPacedDraw&) = delete;
    TPacedDraw& operator=(const TPacedDraw&) = delete;

    void Changed();
    // Draws the latest state now: a box being shown shows it at once.
    void DrawNow();
    bool Pending() const { return pace_.Pending(); }

private:
    void TimerDue();

    TProgressPace pace_;
    std::function<void()> draw_;
    std::unique_ptr<QTimer> timer_;
};

// Shows (making it when needed) the wait box with the caption and the text, and lets pending
// messages through.
void ShowWaitMessage(const std::string& caption, const std::string& text);
// Shows (making it when needed) the progress pop-up with one bar at the maximum and position; a
// pop-up already shown follows at the progress pace.
void ShowProgressPopup(const std::string& caption, int maximum, int position);

// Shows the wait box with the caption and the text until done answers true, asked every few
// milliseconds; the windows are painted and timers run meanwhile. How far the wait has got, when
// progress is given, shows on the lines below the text, at the progress pace.
void WaitUnderBox(const std::string& caption, const std::string& text, const std::function<bool()>& done,
                  const std::function<std::string()>& progress = {});

// Puts a box in the middle of the program's main window (of the screen while there is none).
void CentreOnMainForm(QWidget& box);

// Free-and-clear: the next Show... call makes a new box.
void FreeWaitMessage();
void FreeProgressPopup();

// The boxes while they exist, else null.
QWidget* WaitMessageBox();
const std::string& WaitMessageText();
QWidget* ProgressPopupBox();
QProgressBar* ProgressPopupBar();

// Frees the wait box when it goes out of scope, also after an error.
class TWaitMessageGuard {
public:
    TWaitMessageGuard(const std::string& caption, const std::string& text) { ShowWaitMessage(caption, text); }
    ~TWaitMessageGuard() { FreeWaitMessage(); }
    TWaitMessageGuard(const TWaitMessageGuard&) = delete;
    TWaitMessageGuard& operator=(const TWaitMessageGuard&) = delete;
};
