#pragma once
// System-menu commands that size the main window for a screen resolution (20001 to 20004) and run
// the application's "Help.About" command (20011).

#include "framework/App.Events.h"

#include <string>

// The application's named commands; nothing in this program assigns one.
struct ICommandDispatcher : virtual IInterface {
    QX_INTERFACE_ID("{6C0D3E1B-52A4-4C8E-9F0B-2D7A4E61B9C3}")
    virtual void ExecuteCommand(const std::string& name) = 0;
};
IPtr<ICommandDispatcher>& CommandDispatcher();

struct TRect;

class TScreenResolution : public TInterfacedObject, public IAppCommand {
    QX_CLASS(TScreenResolution, TInterfacedObject, IAppCommand)
public:
    bool Execute() override;
    // The main window's bounds for a screen of width by height on this monitor: what docked bars
    // take from the monitor is taken from the size too.
    static TRect BoundsFor(const TRect& monitor, const TRect& workArea, int width, int height);

protected:
    virtual int Width() const = 0;
    virtual int Height() const = 0;
};

#define QX_SCREEN_RESOLUTION(Name, W, H)                                                              \
    class Name : public TScreenResolution {                                                           \
        QX_CLASS(Name, TScreenResolution)                                                             \
    protected:                                                                                        \
        int Width() const override { return W; }                                                      \
        int Height() const override { return H; }                                                     \
    };

QX_SCREEN_RESOLUTION(TScreen640, 640, 480)
QX_SCREEN_RESOLUTION(TScreen800, 800, 600)
QX_SCREEN_RESOLUTION(TScreen1024, 1024, 768)
QX_SCREEN_RESOLUTION(TScreen1280, 1280, 1024)

class TShowAbout : public TInterfacedObject, public IAppCommand {
    QX_CLASS(TShowAbout, TInterfacedObject, IAppCommand)
public:
    // Runs "Help.About"; with no dispatcher assigned the message goes on unhandled.
    bool Execute() override;
};

void InitializeAppCommands();
void FinalizeAppCommands();
