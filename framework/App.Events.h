#pragma once
// Application-event dispatch: queued key presses, system-menu commands and hint changes become
// text keys ("OnMessage.256.13", "OnMessage.274.20011", "OnHint") under which features register
// command objects. A command that answers True swallows the message.

#include "framework/Catalog.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"
#include "platform/ui/Messages.h"

#include <memory>
#include <string>
#include <string_view>

class TApplicationEvents;

struct IAppCommand : virtual IInterface {
    QX_INTERFACE_ID("{AF197CC3-C4C7-4D4E-A96D-3291BD04ACC7}")
    // True when the message was handled and must go no further.
    virtual bool Execute() = 0;
};

struct IAppEvents : virtual IInterface {
    QX_INTERFACE_ID("{D130502A-C84A-4E0B-8521-CD4FC9124CAB}")
    virtual IPtr<ICatalog_Intf> GetCatalog() = 0;
};

class TAppEvents : public TInterfacedObject, public IAppEvents {
    QX_CLASS(TAppEvents, TInterfacedObject, IAppEvents)
public:
    TAppEvents();
    ~TAppEvents() override;

    // The single instance, created on the first call.
    static IPtr<IAppEvents> Instance();
    // Formats keyFmt with args ("%d" for integers) and registers command under the result.
    template <class... Args>
    static void Register(const IPtr<IAppCommand>& command, std::string_view keyFmt, Args&&... args) {
        RegisterKey(command, Format(keyFmt, std::forward<Args>(args)...));
    }
    static void RegisterKey(const IPtr<IAppCommand>& command, const std::string& key);
    // Removes the first entry holding this very command; nothing when there is none.
    static void Unregister(const IPtr<IAppCommand>& command);

    IPtr<ICatalog_Intf> GetCatalog() override;

    // The application's notifications.
    void AppMessage(TMsg& msg, bool& handled);
    void AppHint();
    void ExecuteKey(std::string_view keyFmt, const TMsg& msg, bool& handled);

private:
    IPtr<ICatalog_Intf> catalog_;
    std::unique_ptr<TApplicationEvents> appEvents_;
};

// Releases the instance at program end (the unit's finalisation).
void FinalizeAppEvents();
