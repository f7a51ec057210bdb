#pragma once
// The two stay-on-top pop-ups that ask the user to wait: made on first use, freed by the caller.
// While either stands, what the user clicks or types is dropped, also what was given while the
// program was busy and is still pending when the box goes.

#include <functional>
#include <string>

class QWidget;
class QProgressBar;

// Shows (making it when needed) the wait box with the caption and the text, and lets pending
// messages through.
void ShowWaitMessage(const std::string& caption, const std::string& text);
// Shows (making it when needed) the progress pop-up with one bar at the maximum and position.
void ShowProgressPopup(const std::string& caption, int maximum, int position);

// Shows the wait box with the caption and the text until done answers true, asked every few
// milliseconds; the windows are painted and timers run meanwhile.
void WaitUnderBox(const std::string& caption, const std::string& text, const std::function<bool()>& done);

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
