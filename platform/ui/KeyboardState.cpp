// Lock-key state from the X server's keyboard indicators; kept apart because the X11 headers
// define macros that clash with Qt's names.
#include "platform/ui/Messages.h"

#include <QGuiApplication>
#include <qguiapplication_platform.h>

#include <X11/XKBlib.h>

bool IsKeyToggled(uint32_t vk) {
    const char* name = vk == VK_NUMLOCK ? "Num Lock" : vk == VK_CAPITAL ? "Caps Lock" : vk == VK_SCROLL ? "Scroll Lock" : nullptr;
    if (!name || !qApp)
        return false;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    Atom atom = XInternAtom(display, name, False);
    Bool on = False;
    if (!XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr))
        return false;
    return on;
}
