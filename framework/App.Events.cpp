/*
 * Keeps one process-wide dispatcher that turns application messages and hint changes into text
 * keys and looks them up in a catalog of command objects. Instance creates the dispatcher lazily,
 * and its constructor wires the application-events component to AppMessage and AppHint.
 * RegisterKey and Unregister go through Instance, so the first registration creates the
 * dispatcher. ExecuteKey builds the key from the message and WParam and lets a found command
 * decide whether the message counts as handled. FinalizeAppEvents drops the shared instance.
 */
#include "framework/App.Events.h"

#include "platform/ui/AppEvents.h"

namespace {

IPtr<IAppEvents>& TheInstance() {
    static IPtr<IAppEvents> instance;
    return instance;
}

} // namespace

TAppEvents::TAppEvents() : appEvents_(std::make_unique<TApplicationEvents>()) {
    // The component outlives neither this object nor its handlers: it is freed in the destructor.
    appEvents_->OnMessage = [this](TMsg& msg, bool& handled) { AppMessage(msg, handled); };
    appEvents_->OnHint = [this] { AppHint(); };
}

// The component is freed before any member is released, so its handlers, which capture this,
// cannot fire during destruction.
TAppEvents::~TAppEvents() { appEvents_.reset(); }

IPtr<IAppEvents> TAppEvents::Instance() {
    if (!TheInstance())
        TheInstance() = MakeAs<IAppEvents, TAppEvents>();
    return TheInstance();
}

void TAppEvents::RegisterKey(const IPtr<IAppCommand>& command, const std::string& key) {
    Instance()->GetCatalog()->Add(key, command);
}

void TAppEvents::Unregister(const IPtr<IAppCommand>& command) { Instance()->GetCatalog()->Remove(command); }

IPtr<ICatalog_Intf> TAppEvents::GetCatalog() {
    // The catalog is made on first use, whether that comes through registration or through a
    // message lookup.
    if (!catalog_)
        catalog_ = MakeAs<ICatalog_Intf, TCatalog_Intf>("", false, false);
    return catalog_;
}

void TAppEvents::AppMessage(TMsg& msg, bool& handled) {
    if (msg.Message == WM_KEYDOWN) {
        // The mapped character serves only to detect printable keys below.
        uint32_t ch = MapVirtualKeyToChar(static_cast<uint32_t>(msg.WParam));
        if (msg.KeyState & KS_CONTROL) {
            // Example: Ctrl+Alt+A, virtual key 65, is looked up as "OnMessage.256.Ctrl.Alt.65".
            if (msg.LParam & KF_ALTCONTEXT)
                ExecuteKey("OnMessage.%d.Ctrl.Alt.%d", msg, handled);
            else
                ExecuteKey("OnMessage.%d.Ctrl.%d", msg, handled);
        } else if (ch >= 32 && ch <= 127) {
            // handled keeps the value the caller passed in.
            return; // a printable key is left to the program unseen
        } else {
            ExecuteKey("OnMessage.%d.%d", msg, handled);
        }
    } else if (msg.Message == WM_SYSCOMMAND) {
        ExecuteKey("OnMessage.%d.%d", msg, handled);
    }
}

void TAppEvents::ExecuteKey(std::string_view keyFmt, const TMsg& msg, bool& handled) {
    // Example: WM_SYSCOMMAND with WParam 20011 gives "OnMessage.274.20011", the key TShowAbout is
    // registered under.
    std::string key = Format(keyFmt, static_cast<int64_t>(msg.Message), static_cast<int64_t>(msg.WParam));
    IInterfacePtr found = GetCatalog()->Find(key);
    // With no command under the key, handled is left as it came in.
    if (found)
        handled = IntfCast<IAppCommand>(found)->Execute();
}

void TAppEvents::AppHint() {
    IInterfacePtr found = GetCatalog()->Find("OnHint");
    // The command's result is ignored, since a hint change has nothing to swallow.
    if (found)
        IntfCast<IAppCommand>(found)->Execute();
}

void FinalizeAppEvents() { TheInstance() = nullptr; }
