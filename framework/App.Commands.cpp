/*
 * Defines the system-menu commands declared in the header and registers them with the
 * application-event dispatcher. InitializeAppCommands files each command under a system-menu key
 * with its own menu id. When that item is chosen, the dispatcher calls Execute, and a true result
 * stops the message. The resolution commands compute outer bounds with BoundsFor and apply them to
 * the main window. TShowAbout forwards to the shared dispatcher slot, which FinalizeAppCommands
 * empties.
 */
#include "framework/App.Commands.h"

#include "platform/ui/Application.h"
#include "platform/ui/Forms.h"

#include <QWidget>

// A function-local static, so the slot exists before any unit first uses it; it starts empty.
IPtr<ICommandDispatcher>& CommandDispatcher() {
    static IPtr<ICommandDispatcher> dispatcher;
    return dispatcher;
}

bool TScreenResolution::Execute() {
    QWidget* main = Application().MainForm();
    // With no main form the command answers false, so the system command goes on unhandled.
    if (!main)
        return false;
    QWidget* window = main->window();
    TRect r = BoundsFor(Screen().MonitorBounds(window), Screen().WorkArea(window), Width(), Height());
    // The bounds are the outer ones, frame included: move places the frame, resize the inside.
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    window->move(r.Left, r.Top);
    window->resize(r.Width - frame.width(), r.Height - frame.height());
    return true;
}

TRect TScreenResolution::BoundsFor(const TRect& monitor, const TRect& workArea, int width, int height) {
    // Example: a 1920 by 1080 monitor with a work area at (0,0) of 1920 by 1040 and a size of 800
    // by 600 gives reserved 0 and 40, so the result is {0, 0, 800, 560}.
    int reservedWidth = monitor.Width - workArea.Width;
    int reservedHeight = monitor.Height - workArea.Height;
    return TRect{workArea.Left, workArea.Top, width - reservedWidth, height - reservedHeight};
}

bool TShowAbout::Execute() {
    if (!CommandDispatcher())
        return false;
    CommandDispatcher()->ExecuteCommand("Help.About");
    return true;
}

void InitializeAppCommands() {
    TAppEvents::Register(MakeAs<IAppCommand, TScreen640>(), "OnMessage.%d.%d", 274, 20001);
    TAppEvents::Register(MakeAs<IAppCommand, TScreen800>(), "OnMessage.%d.%d", 274, 20002);
    TAppEvents::Register(MakeAs<IAppCommand, TScreen1024>(), "OnMessage.%d.%d", 274, 20003);
    TAppEvents::Register(MakeAs<IAppCommand, TScreen1280>(), "OnMessage.%d.%d", 274, 20004);
    TAppEvents::Register(MakeAs<IAppCommand, TShowAbout>(), "OnMessage.%d.%d", 274, 20011);
}

void FinalizeAppCommands() { CommandDispatcher() = nullptr; }
