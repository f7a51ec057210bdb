/*
 * Routes Qt's event delivery through the application layer. TQtApplication::notify sees each event
 * first: it drops user input while a TUserInputDrop lives, turns key presses into keyboard
 * messages for the application-events components, and handles child-window mnemonics, wheels over
 * unfocused choices and MDI keys. A TMessageHook that Initialize installs on qApp delivers posted
 * messages and follows the hint of the widget under the mouse. The dispatcher's aboutToBlock
 * signal drives idle handling. Free functions map between Qt keys and virtual keys and post
 * synthetic key events.
 */
#include "platform/ui/Application.h"

#include "platform/ui/AppEvents.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/InputDrop.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// SetOwnMessageLoop sets this dynamic property on a window, and InOwnMessageLoop looks for it.
constexpr const char* OwnMessageLoopProperty = "qxOwnMessageLoop";

// The window that opened a window: its parent's, or for a pop-up without a parent (a completer's
// list) the window of the control it serves, its focus proxy.
const QWidget* OpenerOf(const QWidget* window) {
    // A parentless window that is not a pop-up serving another window has no opener, which ends
    // the walk in InOwnMessageLoop.
    if (const QWidget* parent = window->parentWidget())
        return parent->window();
    const QWidget* proxy = window->focusProxy();
    if (proxy && window->windowType() == Qt::Popup && proxy->window() != window)
        return proxy->window();
    return nullptr;
}

// A menu runs its own loop, as a marked window does; so does every window opened from one (the
// file dialog's overwrite question and its completer's list, the calendar in a drop-down menu).
bool InOwnMessageLoop(const QWidget* widget) {
    // Each step climbs one opener. For example, a question box whose parent is a marked dialog
    // counts, because its opener is that dialog.
    for (const QWidget* w = widget->window(); w; w = OpenerOf(w))
        if (w->property(OwnMessageLoopProperty).toBool() || qobject_cast<const QMenu*>(w))
            return true;
    return false;
}

// The pop-up that had a key's shortcut override, until that key's press arrives.
QPointer<QWidget>& PopupAtShortcutOverride() {
    // A QPointer is used so that a pop-up destroyed in the meantime reads as null rather than
    // dangling.
    static QPointer<QWidget> popup;
    return popup;
}

// A combo box's list closes on Enter as the key's shortcut override, before the key press
// arrives: the press that follows was the list's, not a key for the window.
void NoteShortcutOverride(QObject* receiver) {
    // Only a visible pop-up is remembered. Any other receiver clears the entry, so only the latest
    // shortcut override counts.
    QWidget* window = receiver->isWidgetType() ? static_cast<QWidget*>(receiver)->window() : nullptr;
    PopupAtShortcutOverride() =
        window && window->windowType() == Qt::Popup && window->isVisible() ? window : nullptr;
}

// Counts the live TUserInputDrop objects. Nested drops stack, and input stays dropped until the
// last one ends.
int gInputDrops = 0;

// These are the event kinds dropped while input drops are active. Posted messages, paint and timer
// events still pass.
bool IsUserInput(const QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

bool ClosedOnThisKey(const QWidget* receiver) {
    // The entry is taken and cleared, so it serves one key press only. The press is swallowed only
    // when it reaches that same pop-up and the pop-up has already closed.
    QPointer<QWidget> popup = std::exchange(PopupAtShortcutOverride(), nullptr);
    return popup && receiver->window() == popup && !popup->isVisible();
}

// The child window's button an Alt+letter's shortcut override found: the frame's menu does not
// get the letter, and the button is pressed when that key's press arrives instead of the focused
// control getting it.
struct TPendingMnemonic {
    // receiver and key identify the press that must follow the override for the button to be
    // clicked.
    QPointer<QObject> receiver;
    QPointer<QAbstractButton> button;
    int key = 0;
};

TPendingMnemonic& PendingMnemonic() {
    static TPendingMnemonic pending;
    return pending;
}

// Every shortcut override replaces the pending entry, even with a null button, so a stale button
// cannot be clicked by a later key. Accepting the override and returning true stops Qt from using
// the key as a shortcut.
bool NoteChildMnemonic(QObject* receiver, QKeyEvent& key) {
    QAbstractButton* button =
        receiver->isWidgetType() ? ChildMnemonicButton(static_cast<QWidget*>(receiver), key) : nullptr;
    PendingMnemonic() = {receiver, button, key.key()};
    if (!button)
        return false;
    key.accept();
    return true;
}

QAbstractButton* TakeChildMnemonic(QObject* receiver, const QKeyEvent& key) {
    // The entry is cleared whether or not it matches. A press to another receiver or with another
    // key code clicks nothing.
    TPendingMnemonic pending = std::exchange(PendingMnemonic(), {});
    return pending.receiver == receiver && pending.key == key.key() ? pending.button.data() : nullptr;
}

// The choice under a wheel that it would change although the user did not click into it: a combo
// box or a spin box without the focus. The date edit and the lookup combo are text boxes, which
// leave the wheel to the window anyway.
QWidget* UnfocusedChoiceUnder(QWidget* widget) {
    // The first combo box or spin box met on the way up to the window decides the result. It is
    // null when the focus is on it or inside it.
    for (QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget())
        if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w)) {
            const QWidget* focus = QApplication::focusWidget();
            return focus && (focus == w || w->isAncestorOf(focus)) ? nullptr : w;
        }
    return nullptr;
}

// Hands a wheel over such a choice to the widget under it, which may scroll, before Qt would give
// the choice the focus for it.
bool PassWheelOver(QWidget* choice, QWheelEvent& wheel) {
    // With no parent to take the wheel, the event is left ignored and reported unhandled.
    QWidget* under = choice->parentWidget();
    if (!under) {
        wheel.ignore();
        return false;
    }
    // The copy keeps every wheel property and only maps the position into the parent's
    // coordinates.
    QWheelEvent passed(under->mapFromGlobal(wheel.globalPosition()), wheel.globalPosition(),
                       wheel.pixelDelta(), wheel.angleDelta(), wheel.buttons(), wheel.modifiers(),
                       wheel.phase(), wheel.inverted(), wheel.source());
    const bool handled = QCoreApplication::sendEvent(under, &passed);
    // The acceptance is copied back so that the original wheel event reports what the parent did.
    wheel.setAccepted(passed.isAccepted());
    return handled;
}

// Kept in creation order: constructors append and destructors remove, and dispatch walks the list
// backwards.
std::vector<TApplicationEvents*>& Components() {
    static std::vector<TApplicationEvents*> list;
    return list;
}

// Carries a copy of the message to its window. Its type number comes from PostedMessageEventType.
class TPostedMessageEvent : public QEvent {
public:
    explicit TPostedMessageEvent(const TMsg& msg)
        : QEvent(static_cast<QEvent::Type>(PostedMessageEventType())), msg_(msg) {}
    const TMsg& Msg() const { return msg_; }

private:
    TMsg msg_;
};

// Posted messages and hints; key presses are looked at in TQtApplication::notify, which sees
// each once, before it propagates from the focused widget to its parents.
class TMessageHook : public QObject {
public:
    // Installed on qApp, this filter sees events for every object, posted messages included.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Enter:
            if (auto* w = qobject_cast<QWidget*>(watched)) {
                // The status tip is preferred over the tool tip. Leave clears the hint only for
                // widgets that would have set one on Enter.
                QString hint = w->statusTip().isEmpty() ? w->toolTip() : w->statusTip();
                if (!hint.isEmpty())
                    Application().SetHint(hint.toStdString());
            }
            break;
        case QEvent::Leave:
            if (auto* w = qobject_cast<QWidget*>(watched))
                if (!w->statusTip().isEmpty() || !w->toolTip().isEmpty())
                    Application().SetHint("");
            break;
        default:
            if (event->type() == PostedMessageEventType()) {
                TMsg msg = static_cast<TPostedMessageEvent*>(event)->Msg();
                // Returning true consumes the message only when a component marked it handled.
                // Otherwise it goes on to the window.
                if (TApplicationEvents::DispatchMessage(msg))
                    return true;
            }
        }
        return false;
    }

};

} // namespace

// ---- application-events components

TApplicationEvents::TApplicationEvents() { Components().push_back(this); }

TApplicationEvents::~TApplicationEvents() {
    auto& list = Components();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// One handled flag is passed through all handlers. Each checks that its component still exists, so
// a component freed by an earlier handler is skipped.
bool TApplicationEvents::DispatchMessage(TMsg& msg) {
    bool handled = false;
    // A copy: a handler may create or free components while it runs.
    std::vector<TApplicationEvents*> list = Components();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        auto& live = Components();
        if (std::find(live.begin(), live.end(), *it) == live.end())
            continue;
        if ((*it)->OnMessage)
            (*it)->OnMessage(msg, handled);
    }
    return handled;
}

void TApplicationEvents::DispatchHint() {
    std::vector<TApplicationEvents*> list = Components();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        auto& live = Components();
        if (std::find(live.begin(), live.end(), *it) != live.end() && (*it)->OnHint)
            (*it)->OnHint();
    }
}

void TApplicationEvents::DispatchIdle() {
    std::vector<TApplicationEvents*> list = Components();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        auto& live = Components();
        if (std::find(live.begin(), live.end(), *it) != live.end() && (*it)->OnIdle)
            (*it)->OnIdle();
    }
}

// ---- Qt application

TQtApplication::TQtApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TQtApplication::notify(QObject* receiver, QEvent* event) {
    // Qt keeps input away from other windows while a modal dialog stands; that one takes it.
    if (gInputDrops > 0 && IsUserInput(event) && !QApplication::activeModalWidget())
        return true;
    try {
        // Qt sends the ShortcutOverride for a key before its KeyPress, and both notes here are
        // read back when the press arrives.
        if (event->type() == QEvent::ShortcutOverride) {
            NoteShortcutOverride(receiver);
            if (NoteChildMnemonic(receiver, *static_cast<QKeyEvent*>(event)))
                return true;
        }
        // Returning straight away bypasses QApplication::notify, so the choice never sees the
        // wheel.
        if (event->type() == QEvent::Wheel && receiver->isWidgetType())
            if (QWidget* choice = UnfocusedChoiceUnder(static_cast<QWidget*>(receiver)))
                return PassWheelOver(choice, *static_cast<QWheelEvent*>(event));
        // Key presses that closed a pop-up's list, or that reach a window in its own message loop,
        // skip the message, mnemonic and MDI handling.
        if (event->type() == QEvent::KeyPress && receiver->isWidgetType() &&
            !ClosedOnThisKey(static_cast<QWidget*>(receiver)) &&
            !InOwnMessageLoop(static_cast<QWidget*>(receiver))) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Keys without a virtual key (0) send no message, but they are still checked for a
            // mnemonic and MDI handling.
            if (uint32_t vk = VirtualKeyFromQt(key->key())) {
                const Qt::KeyboardModifiers mods = key->modifiers();
                // For example, Alt+F gives WM_SYSKEYDOWN with WParam 'F', LParam KF_ALTCONTEXT and
                // KeyState KS_ALT. F10 is a system key even without Alt.
                const bool systemKey =
                    ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier)) || vk == VK_F10;
                TMsg msg;
                msg.Window = static_cast<QWidget*>(receiver)->window();
                msg.Message = systemKey ? WM_SYSKEYDOWN : WM_KEYDOWN;
                msg.WParam = static_cast<intptr_t>(vk);
                msg.LParam = (key->modifiers() & Qt::AltModifier) ? KF_ALTCONTEXT : 0;
                msg.KeyState = ((key->modifiers() & Qt::ShiftModifier) ? KS_SHIFT : 0) |
                               ((key->modifiers() & Qt::ControlModifier) ? KS_CONTROL : 0) |
                               ((key->modifiers() & Qt::AltModifier) ? KS_ALT : 0);
                if (TApplicationEvents::DispatchMessage(msg))
                    return true;
            }
            if (QAbstractButton* button = TakeChildMnemonic(receiver, *key)) {
                button->click();
                return true;
            }
            if (HandleMDIKey(static_cast<QWidget*>(receiver), *key))
                return true;
        }
        // Any exception from a handler reached through here is reported. The event then counts as
        // unhandled.
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        Application().HandleException(e);
    } catch (...) {
        Application().HandleUnknownException();
    }
    return false;
}

TUserInputDrop::TUserInputDrop() {
    // Every TUserInputDrop raises the counter on construction and lowers it on destruction, so it
    // must be destroyed on the thread that created it.
    ++gInputDrops;
}

TUserInputDrop::~TUserInputDrop() {
    --gInputDrops;
}

void SetOwnMessageLoop(QWidget* window) {
    window->setProperty(OwnMessageLoopProperty, true);
}

// ---- application object

TApplication& TApplication::Instance() {
    // Built on first use and lives until the program exits.
    static TApplication app;
    return app;
}

void TApplication::Initialize() {
    // A call made before qApp exists does nothing and leaves the object uninitialized, so a later
    // call still installs the hook. Repeat calls do nothing.
    if (initialized_ || !qApp)
        return;
    initialized_ = true;
    auto* hook = new TMessageHook(); // owned by qApp through its parent
    hook->setParent(qApp);
    qApp->installEventFilter(hook);
    // aboutToBlock fires each time the event loop is about to wait for events, which is when idle
    // handlers run.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, hook,
                         [] { TApplicationEvents::DispatchIdle(); });
}

void TApplication::SetTitle(const std::string& title) {
    // Kept here only: as Qt's display name it would be appended to every window's caption.
    title_ = title;
}

void TApplication::Terminate() {
    // The flag also makes a later Run return 0 at once, so Terminate takes effect even before the
    // loop starts.
    terminated_ = true;
    if (qApp)
        QCoreApplication::exit(0);
}

int TApplication::Run() {
    if (terminated_)
        return 0;
    return QApplication::exec();
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TApplication::SetHint(const std::string& hint) {
    // An unchanged hint is not dispatched, so repeated Enter events over one widget notify no one.
    if (hint == hint_)
        return;
    hint_ = hint;
    TApplicationEvents::DispatchHint();
}

void TApplication::HandleException(const std::exception& e) {
    // The silent exception ends an operation without a message.
    if (std::string(e.what()).empty())
        return;
    ShowError(e.what());
}

void TApplication::HandleUnknownException() { ShowError("Unknown error"); }

bool TApplication::PostMessage(QWidget* window, TMsgNumber message, intptr_t wParam, intptr_t lParam) {
    // Returns false without a window or an application. Otherwise Qt owns the event and delivers
    // it later, where TMessageHook offers it to the components first.
    if (!window || !qApp)
        return false;
    TMsg msg{window, message, wParam, lParam};
    QCoreApplication::postEvent(window, new TPostedMessageEvent(msg));
    return true;
}

int PostedMessageEventType() {
    // Registered once, on the first call, so the number stays the same for the program's life.
    static const int type = QEvent::registerEventType();
    return type;
}

bool PostedMessageOf(const QEvent* event, TMsg& msg) {
    if (event->type() != PostedMessageEventType())
        return false;
    // The message is copied out, so msg stays valid after the event is deleted.
    msg = static_cast<const TPostedMessageEvent*>(event)->Msg();
    return true;
}

// ---- keys

uint32_t VirtualKeyFromQt(int k) {
    // Letters, digits and function keys are consecutive in both numberings. For example,
    // Qt::Key_F3 gives VK_F1 + 2.
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return static_cast<uint32_t>('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return static_cast<uint32_t>('0' + (k - Qt::Key_0));
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return static_cast<uint32_t>(VK_F1 + (k - Qt::Key_F1));
    switch (k) {
    // The shifted and unshifted symbols of one physical key map to the same virtual key.
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return VK_OEM_PLUS;
    case Qt::Key_Comma:
    case Qt::Key_Less: return VK_OEM_COMMA;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return VK_OEM_MINUS;
    case Qt::Key_Period:
    case Qt::Key_Greater: return VK_OEM_PERIOD;
    case Qt::Key_Slash:
    case Qt::Key_Question: return VK_OEM_2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return VK_OEM_7;
    default: return 0;
    }
}

uint32_t MapVirtualKeyToChar(uint32_t vk) {
    // Gives the unshifted character. Letters come back in upper case, and any key not listed gives
    // 0.
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9') || vk == VK_SPACE)
        return vk;
    switch (vk) {
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_RETURN: return 13;
    case VK_ESCAPE: return 27;
    case VK_OEM_1: return ';';
    case VK_OEM_PLUS: return '=';
    case VK_OEM_COMMA: return ',';
    case VK_OEM_MINUS: return '-';
    case VK_OEM_PERIOD: return '.';
    case VK_OEM_2: return '/';
    case VK_OEM_3: return '`';
    case VK_OEM_4: return '[';
    case VK_OEM_5: return '\\';
    case VK_OEM_6: return ']';
    case VK_OEM_7: return '\'';
    default: return 0;
    }
}

bool IsKeyDown(uint32_t vk) {
    if (!qApp)
        return false;
    // Only Control, Shift and Alt can be asked about; any other key reads as up. The state is
    // queried now, not taken from any event.
    Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
    switch (vk) {
    case VK_CONTROL: return m & Qt::ControlModifier;
    case VK_SHIFT: return m & Qt::ShiftModifier;
    case VK_MENU: return m & Qt::AltModifier;
    default: return false;
    }
}


namespace {

int QtKeyFromVirtualKey(uint32_t vk) {
    // Letters and digits share their codes between the two numberings. Function keys past F12, and
    // keys not listed, give 0 and are not injected.
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return static_cast<int>(vk);
    if (vk >= VK_F1 && vk <= VK_F12)
        return Qt::Key_F1 + static_cast<int>(vk - VK_F1);
    switch (vk) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_SHIFT: return Qt::Key_Shift;
    case VK_CONTROL: return Qt::Key_Control;
    case VK_MENU: return Qt::Key_Alt;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_SPACE: return Qt::Key_Space;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_HOME: return Qt::Key_Home;
    case VK_END: return Qt::Key_End;
    case VK_DELETE: return Qt::Key_Delete;
    default: return 0;
    }
}

Qt::KeyboardModifiers& InjectedModifiers() {
    // Holds the modifiers pressed by injected keys between calls, apart from the real keyboard
    // state.
    static Qt::KeyboardModifiers modifiers;
    return modifiers;
}

} // namespace

void InjectKeyEvent(uint32_t vk, bool keyUp) {
    int key = QtKeyFromVirtualKey(vk);
    if (!key || !qApp)
        return;
    Qt::KeyboardModifiers& mods = InjectedModifiers();
    Qt::KeyboardModifier own = vk == VK_SHIFT ? Qt::ShiftModifier
                               : vk == VK_CONTROL ? Qt::ControlModifier
                               : vk == VK_MENU    ? Qt::AltModifier
                                                  : Qt::NoModifier;
    // A modifier key sets its flag on press and clears it on release, and its own key event is
    // still posted.
    if (own != Qt::NoModifier)
        mods.setFlag(own, !keyUp);
    // Shift+Tab arrives in Qt as its own key.
    if (key == Qt::Key_Tab && (mods & Qt::ShiftModifier))
        key = Qt::Key_Backtab;
    // The event goes to the focus widget, else to the active window. With neither, it is dropped.
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    if (!target)
        return;
    // Only Tab carries text. Every other injected key has a key code but no text.
    QString text;
    if (key == Qt::Key_Tab)
        text = "\t";
    // The posted event later passes through TQtApplication::notify like real input, so it is
    // dropped while input drops are active.
    QCoreApplication::postEvent(target, new QKeyEvent(keyUp ? QEvent::KeyRelease : QEvent::KeyPress, key, mods, text));
}
