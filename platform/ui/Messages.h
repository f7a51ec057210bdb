#pragma once
// The message vocabulary the application-event layer speaks: message numbers and virtual-key codes
// as the original platform numbered them. The window layer translates Qt's events into it.

#include <cstdint>

using TMsgNumber = uint32_t;

inline constexpr TMsgNumber WM_NEXTDLGCTL = 40;
inline constexpr TMsgNumber WM_KEYDOWN = 256;
// A key pressed with Alt held and Ctrl not, or F10: the system's own keys.
inline constexpr TMsgNumber WM_SYSKEYDOWN = 260;
inline constexpr TMsgNumber WM_SYSCOMMAND = 274;
// The maximise command of a system-command message (its type, the command masked with $FFF0).
inline constexpr intptr_t SC_MAXIMIZE = 0xF030;
inline constexpr TMsgNumber WM_USER = 1024;
inline constexpr TMsgNumber WM_APP = 32768;

// Bit 29 of a key message's key data: Alt was held.
inline constexpr intptr_t KF_ALTCONTEXT = intptr_t(1) << 29;

enum : uint32_t {
    VK_BACK = 8,
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_SHIFT = 16,
    VK_CONTROL = 17,
    VK_MENU = 18, // Alt
    VK_PAUSE = 19,
    VK_CAPITAL = 20,
    VK_ESCAPE = 27,
    VK_SPACE = 32,
    VK_PRIOR = 33,
    VK_NEXT = 34,
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_INSERT = 45,
    VK_DELETE = 46,
    VK_F1 = 112,
    VK_F10 = 121,
    VK_F12 = 123,
    VK_NUMLOCK = 144,
    VK_SCROLL = 145,
    VK_OEM_1 = 186, // ;
    VK_OEM_PLUS = 187,
    VK_OEM_COMMA = 188,
    VK_OEM_MINUS = 189,
    VK_OEM_PERIOD = 190,
    VK_OEM_2 = 191, // /
    VK_OEM_3 = 192, // `
    VK_OEM_4 = 219, // [
    VK_OEM_5 = 220, // backslash
    VK_OEM_6 = 221, // ]
    VK_OEM_7 = 222, // '
};

// A queued message as the application's loop hands it to its message handlers. Window is the
// target window (a QWidget*), opaque here so that the layers above need no Qt.
struct TMsg {
    void* Window = nullptr;
    TMsgNumber Message = 0;
    intptr_t WParam = 0;
    intptr_t LParam = 0;
    // The keyboard's modifier state as of this message (the platform's per-message key state).
    uint32_t KeyState = 0;
};

inline constexpr uint32_t KS_SHIFT = 1, KS_CONTROL = 2, KS_ALT = 4;

// The unshifted character of a virtual key, 0 when it has none (the to-character direction of
// the platform's virtual-key mapping).
uint32_t MapVirtualKeyToChar(uint32_t vk);

// Whether a key is held now (Shift, Ctrl, Alt from the window system's modifier state).
bool IsKeyDown(uint32_t vk);

// Injects one key event for the focused widget, as if typed; delivered from the event loop. Shift,
// Ctrl and Alt held down by earlier injected events modify the keys that follow.
void InjectKeyEvent(uint32_t vk, bool keyUp);

// Whether Num Lock, Caps Lock or Scroll Lock is toggled on; off where there is no display to ask.
bool IsKeyToggled(uint32_t vk);
