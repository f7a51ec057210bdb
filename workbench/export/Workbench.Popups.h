#pragma once
// The two stay-on-top pop-ups that ask the user to wait: made on first use, freed by the caller.

#include <string>

class QWidget;
class QProgressBar;

// Shows (making it when needed) the wait box with the caption and the text, and lets pending
// messages through.
void ShowWaitMessage(const std::string& caption, const std::string& text);
// Shows (making it when needed) the progress pop-up with one bar at the maximum and position.
void ShowProgressPopup(const std::string& caption, int maximum, int position);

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
