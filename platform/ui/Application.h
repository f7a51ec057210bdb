#pragma once
// The application object: title, main form, termination, pending messages, the current hint and
// the standard error box. It installs the message hook that turns Qt's key events, system-menu
// commands and posted messages into TMsg for the application-events components before the target
// widget sees them; keys they leave go on to the MDI frame's own keys (Ctrl+F4, Ctrl+F6) and an
// Alt+letter to the active MDI child's button before the frame's menu.

#include "platform/ui/Messages.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <memory>
#include <string>

// QApplication whose notify() shows an exception that escapes an event handler in the standard
// error box and goes on running, as the original message loop did.
class TQtApplication : public QApplication {
public:
    TQtApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

class TApplication {
public:
    static TApplication& Instance();

    // Installs the message hook; needs the QApplication to exist. Safe to call twice.
    void Initialize();

    // The program's title, as message boxes and the About box show it; window captions stay as the
    // program sets them.
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title);

    // Null once the main form is gone, so nothing reaches a window that was freed.
    QWidget* MainForm() const { return mainForm_.data(); }
    void SetMainForm(QWidget* form) { mainForm_ = form; }

    // Asks the loop to end; takes effect when the loop runs (or at once when it runs already).
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Runs the message loop unless termination was asked for already; returns the exit code.
    int Run();

    void ProcessMessages();

    const std::string& Hint() const { return hint_; }
    // Changing the hint tells every application-events component.
    void SetHint(const std::string& hint);

    // The standard error box for an exception that escaped an event handler.
    void HandleException(const std::exception& e);
    void HandleUnknownException();

    // Delivers a message through the message hook to its window, later, from the event loop.
    static bool PostMessage(QWidget* window, TMsgNumber message, intptr_t wParam, intptr_t lParam);

private:
    TApplication() = default;
    std::string title_;
    std::string hint_;
    QPointer<QWidget> mainForm_;
    bool terminated_ = false;
    bool initialized_ = false;
};

inline TApplication& Application() { return TApplication::Instance(); }

// The event type that carries a posted TMsg.
int PostedMessageEventType();
// A posted message's content, for widgets that handle posted messages in event().
bool PostedMessageOf(const QEvent* event, TMsg& msg);

// A window that stands for one of the system's own dialogs (the file dialogs), which run a message
// loop of their own that the application's handlers never see: its keys go straight to its
// controls, so that Enter in its file name accepts it whatever keyboard navigation does. Menus
// are such windows without the mark, and so is every window opened from one of them, pop-ups too.
void SetOwnMessageLoop(QWidget* window);

// The virtual-key code of a Qt key (0 when it has none).
uint32_t VirtualKeyFromQt(int qtKey);
