#include "framework/VirtualKey.h"

#include "platform/ui/Application.h"
#include "platform/ui/Forms.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace {

struct TCatalogs {
    IPtr<ICatalog_Intf> controllers;
    IPtr<ICatalog_Class> enterHandlers;
    IPtr<ICatalog_Class> arrowHandlers;
    bool enabled = false;
};

TCatalogs& Catalogs() {
    static TCatalogs catalogs;
    return catalogs;
}

// The handler of control's class or of its nearest ancestor class that has one. A spin box holds
// the focus for its inner line edit; with no handler of its own the edit's speaks for it.
TClass FindHandler(const IPtr<ICatalog_Class>& handlers, QWidget*& control) {
    for (const QMetaObject* m = control->metaObject(); m; m = m->superClass())
        if (TClass handler = handlers->Find(m->className()))
            return handler;
    if (qobject_cast<QAbstractSpinBox*>(control))
        if (auto* edit = control->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly)) {
            QWidget* inner = edit;
            if (TClass handler = FindHandler(handlers, inner)) {
                control = inner;
                return handler;
            }
        }
    return nullptr;
}

// Steps 1 to 6 of every controller: find the handler of the focused control, let it keep the key,
// otherwise post the next-control message to the active form.
bool MoveFocus(const IPtr<ICatalog_Class>& handlers, bool forward) {
    QWidget* focused = Screen().ActiveControl();
    if (!focused)
        return false;
    // An open combo list has the focus in its popup; the key belongs to the combo box, as when the
    // list drops down under an edit that keeps the focus.
    QWidget* popup = focused->window();
    if (popup && (popup->windowFlags() & Qt::Popup) == Qt::Popup && qobject_cast<QComboBox*>(popup->parentWidget()))
        focused = popup->parentWidget();
    bool skip = false;
    if (TClass handler = FindHandler(handlers, focused))
        static_cast<TVK_HandlerClass>(handler)->ControlWantsKey(focused, skip);
    if (skip)
        return false;
    TForm* form = Screen().ActiveForm();
    if (!form)
        return false;
    return TApplication::PostMessage(form, WM_NEXTDLGCTL, forward ? 0 : 1, 0);
}

void RegisterIn(const IPtr<ICatalog_Class>& catalog, TClass handler) {
    auto meta = dynamic_cast<TVK_HandlerClass>(handler);
    if (!meta)
        RaiseInvalidCast();
    catalog->Add(meta->ControlClass(), handler);
}

} // namespace

void TVK_Controller::AddController(const std::string& key, const IPtr<IAppCommand>& controller) {
    ControllerCatalog()->Add(key, controller);
}

IPtr<ICatalog_Intf> TVK_Controller::ControllerCatalog() {
    if (!Catalogs().controllers)
        Catalogs().controllers = MakeAs<ICatalog_Intf, TCatalog_Intf>("", false, false);
    return Catalogs().controllers;
}

bool TVK_RETURN_Controller::Execute() { return MoveFocus(HandlerCatalog(), true); }

void TVK_RETURN_Controller::RegisterHandler(TClass handler) { RegisterIn(HandlerCatalog(), handler); }

IPtr<ICatalog_Class> TVK_RETURN_Controller::HandlerCatalog() {
    if (!Catalogs().enterHandlers)
        Catalogs().enterHandlers = MakeAs<ICatalog_Class, TCatalog_Class>();
    return Catalogs().enterHandlers;
}

void TVK_Arrow_Controller::RegisterHandler(TClass handler) { RegisterIn(HandlerCatalog(), handler); }

IPtr<ICatalog_Class> TVK_Arrow_Controller::HandlerCatalog() {
    if (!Catalogs().arrowHandlers)
        Catalogs().arrowHandlers = MakeAs<ICatalog_Class, TCatalog_Class>();
    return Catalogs().arrowHandlers;
}

bool TVK_DOWN_Controller::Move() { return MoveFocus(HandlerCatalog(), true); }
bool TVK_UP_Controller::Move() { return MoveFocus(HandlerCatalog(), false); }

void SetVirtualKeysEnabled(bool value) {
    if (value == Catalogs().enabled)
        return;
    Catalogs().enabled = value;
    auto it = TVK_Controller::ControllerCatalog()->GetIterator();
    while (it->MoveNext()) {
        IPtr<IIntfItem> item = it->Current();
        IPtr<IAppCommand> controller = IntfCast<IAppCommand>(item->GetIntf());
        if (value)
            TAppEvents::RegisterKey(controller, item->GetID());
        else
            TAppEvents::Unregister(controller);
    }
}

bool VirtualKeysEnabled() { return Catalogs().enabled; }

bool IsControlOf(const QWidget* control, const char* className) {
    return control && control->inherits(className);
}

void PressButtonOnEnter(QWidget* control) {
    auto* button = qobject_cast<QAbstractButton*>(control);
    if (!button || !button->isEnabled())
        return;
    if (auto* push = qobject_cast<QPushButton*>(button); push && (push->autoDefault() || push->isDefault()))
        return;
    button->click();
}

bool IsInplaceEditor(const QWidget* control) {
    // Cell editors stand on the viewport of their item view.
    for (const QWidget* w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* view = qobject_cast<const QAbstractItemView*>(w))
            return view->viewport()->isAncestorOf(control);
    return false;
}

void InitializeVirtualKey() {
    TVK_Controller::AddController(Format("OnMessage.%d.%d", 256, 13), MakeAs<IAppCommand, TVK_RETURN_Controller>());
    TVK_Controller::AddController(Format("OnMessage.%d.%d", 256, 40), MakeAs<IAppCommand, TVK_DOWN_Controller>());
    TVK_Controller::AddController(Format("OnMessage.%d.%d", 256, 38), MakeAs<IAppCommand, TVK_UP_Controller>());
    SetVirtualKeysEnabled(false);
}

void FinalizeVirtualKey() {
    if (Catalogs().enabled)
        SetVirtualKeysEnabled(false);
    Catalogs() = TCatalogs{};
}
