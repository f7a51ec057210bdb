#pragma once
// Keyboard navigation: Enter and Down move the focus to the next control of the active form, Up to
// the previous one, as Tab and Shift+Tab do. Controls that need those keys themselves keep them:
// a key handler registered under the class name of the focused control, or of its nearest ancestor
// class that has one, says so.

#include "framework/App.Events.h"
#include "framework/Catalog.h"
#include "platform/rtl/System.h"

class QWidget;

// Class-level operations of key handlers; a handler class is used as a class reference only.
class TVK_HandlerMeta : public TMetaClass {
public:
    using TMetaClass::TMetaClass;
    // The class name of the control class served (the Qt class or one of ours): the handler's key.
    virtual const char* ControlClass() const = 0;
    // Sets skip when the focused control must receive the key itself.
    virtual void ControlWantsKey(QWidget* control, bool& skip) const = 0;
};

template <class Self> class TVK_HandlerMetaOf : public TMetaClassOf<Self, TVK_HandlerMeta> {
public:
    using TMetaClassOf<Self, TVK_HandlerMeta>::TMetaClassOf;
    const char* ControlClass() const override { return Self::ControlClass(); }
    void ControlWantsKey(QWidget* control, bool& skip) const override { Self::ControlWantsKey(control, skip); }
};

class TVK_Handler : public TObject {
    QX_CLASS(TVK_Handler, TObject)
public:
    template <class S> using MetaOf = TVK_HandlerMetaOf<S>;
    static const char* ControlClass() { RaiseAbstractError(); }
    static void ControlWantsKey(QWidget*, bool&) { RaiseAbstractError(); }
};
using TVK_HandlerClass = const TVK_HandlerMeta*;

// Whether control is of the class named (itself or a descendant).
bool IsControlOf(const QWidget* control, const char* className);

// Enter on a button presses it. A push button that is not a dialog's presses itself (its own
// Enter handling is on only in dialogs); this presses the others.
void PressButtonOnEnter(QWidget* control);

// A handler that always leaves the key to controls of its class.
#define QX_VK_ALWAYS_HANDLER(Name, ControlClassName)                                                  \
    class Name : public TVK_Handler {                                                                 \
        QX_CLASS(Name, TVK_Handler)                                                                   \
    public:                                                                                           \
        static const char* ControlClass() { return ControlClassName; }                                \
        static void ControlWantsKey(QWidget* control, bool& skip) {                                   \
            skip = IsControlOf(control, ControlClassName);                                            \
        }                                                                                             \
    };

class TVK_Controller {
public:
    static void AddController(const std::string& key, const IPtr<IAppCommand>& controller);
    static IPtr<ICatalog_Intf> ControllerCatalog();
};

class TVK_RETURN_Controller : public TInterfacedObject, public IAppCommand {
    QX_CLASS(TVK_RETURN_Controller, TInterfacedObject, IAppCommand)
public:
    bool Execute() override;
    static void RegisterHandler(TClass handler);
    static IPtr<ICatalog_Class> HandlerCatalog();
};

class TVK_Arrow_Controller : public TInterfacedObject, public IAppCommand {
    QX_CLASS(TVK_Arrow_Controller, TInterfacedObject, IAppCommand)
public:
    bool Execute() override { return Move(); }
    static void RegisterHandler(TClass handler);
    static IPtr<ICatalog_Class> HandlerCatalog();

protected:
    virtual bool Move() = 0;
};

class TVK_DOWN_Controller : public TVK_Arrow_Controller {
    QX_CLASS(TVK_DOWN_Controller, TVK_Arrow_Controller)
protected:
    bool Move() override;
};

class TVK_UP_Controller : public TVK_Arrow_Controller {
    QX_CLASS(TVK_UP_Controller, TVK_Arrow_Controller)
protected:
    bool Move() override;
};

// The program-wide switch; off until an export window's unit turns it on.
void SetVirtualKeysEnabled(bool value);
bool VirtualKeysEnabled();

// Whether a control is an editor inside a grid or tree cell (an item view's in-place editor).
bool IsInplaceEditor(const QWidget* control);

void InitializeVirtualKey();
void FinalizeVirtualKey();
