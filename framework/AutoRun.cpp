/*
 * Adds a checkable "Auto Run" system-menu item to active forms that carry an "AutoRun" marker, and
 * flips the marker ID's "Run" registry value when the item is chosen. The controller hooks the
 * screen's active-form event to add the item, and the registered command toggles the value and the
 * check mark together.
 */
#include "framework/AutoRun.h"

#include "framework/App.Registry.h"
#include "framework/ClassesEx.h"
#include "platform/ui/Forms.h"

namespace {

// Holds the controller for the program's life; clearing it in FinalizeAutoRun runs the destructor
// that releases the screen event.
IPtr<IInterface>& Controller() {
    static IPtr<IInterface> controller;
    return controller;
}

const char* const kRunKey = "Run";

} // namespace

TIDComponent* TAutoRun::FindMarker(TForm* form) {
    TComponent* found = form ? form->FindComponent("AutoRun") : nullptr;
    if (!found)
        return nullptr;
    auto* marker = dynamic_cast<TIDComponent*>(found);
    if (!marker)
        RaiseInvalidCast();
    return marker;
}

// An empty id falls back to the marker's ID, and with neither nothing changes. A marker is made
// only when the form has none. The item is appended once per form and starts checked when the
// registry already holds the value.
void TAutoRun::AddSystemMenuItem(TForm* form, const std::string& givenId) {
    std::string id = givenId;
    if (id.empty())
        if (TIDComponent* marker = FindMarker(form))
            id = marker->ID();
    if (id.empty())
        return;
    if (!form->FindComponent("AutoRun")) {
        auto* marker = NewComponent<TIDComponent>(form);
        marker->SetID(id);
        marker->SetName("AutoRun");
    }
    bool flag = TAppRegistry::GetRegistry()->ValueExists(id, kRunKey);
    TSystemMenu& menu = form->SystemMenu();
    if (!menu.HasCommand(SC_AUTORUN)) {
        menu.AppendSeparator();
        menu.AppendItem(SC_AUTORUN, "Auto Run", flag);
    }
}

TAutoRunController::TAutoRunController() {
    // The event takes one handler only, so constructing a second controller trips this.
    Assert(!Screen().OnActiveFormChange, "The screen's active-form-change event is taken");
    Screen().OnActiveFormChange = [this] { ActiveFormChanged(); };
}

TAutoRunController::~TAutoRunController() { Screen().OnActiveFormChange = nullptr; }

void TAutoRunController::ActiveFormChanged() {
    TForm* form = Screen().ActiveForm();
    if (form && TAutoRun::FindMarker(form))
        TAutoRun::AddSystemMenuItem(form, "");
}

// Returns false and does nothing when the active form carries no marker.
bool TToggleAutoRun::Execute() {
    TForm* form = Screen().ActiveForm();
    TIDComponent* marker = TAutoRun::FindMarker(form);
    if (!marker)
        return false;
    IPtr<IRegistry> registry = TAppRegistry::GetRegistry();
    TSystemMenu& menu = form->SystemMenu();
    // The check mark follows only a registry change that succeeded.
    if (registry->ValueExists(marker->ID(), kRunKey)) {
        registry->DeleteValue(marker->ID(), kRunKey);
        menu.SetChecked(SC_AUTORUN, false);
    } else {
        registry->WriteString(marker->ID(), "", kRunKey);
        menu.SetChecked(SC_AUTORUN, true);
    }
    return true;
}

void CreateAutoRunController() { Controller() = MakeAs<IInterface, TAutoRunController>(); }

void InitializeAutoRun() {
    CreateAutoRunController();
    TAppEvents::Register(MakeAs<IAppCommand, TToggleAutoRun>(), "OnMessage.%d.%d", 274, SC_AUTORUN);
}

void FinalizeAutoRun() { Controller() = nullptr; }
