/*
 * Plugs the window layer's key injection and key-state query into the framework as its system
 * keyboard. SetSystemKeyboard installs it and removes it again.
 */
#include "workbench/Workbench.Keyboard.h"

#include "framework/SystemEx.h"
#include "platform/ui/Messages.h"

namespace {

class TWindowKeyboard : public TInterfacedObject, public ISystemKeyboard {
    QX_CLASS(TWindowKeyboard, TInterfacedObject, ISystemKeyboard)
public:
    void KeyEvent(uint32_t virtualKey, bool keyUp) override { InjectKeyEvent(virtualKey, keyUp); }
    // The leading :: calls the global IsKeyDown, not this member of the same name, which would
    // call itself.
    bool IsKeyDown(uint32_t virtualKey) override { return ::IsKeyDown(virtualKey); }
};

} // namespace

void InstallSystemKeyboard() { SetSystemKeyboard(MakeAs<ISystemKeyboard, TWindowKeyboard>()); }

void RemoveSystemKeyboard() { SetSystemKeyboard(nullptr); }
