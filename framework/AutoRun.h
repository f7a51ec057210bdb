#pragma once
// Auto-run: a form that carries an "AutoRun" marker gets the checkable system-menu item
// "Auto Run" (command 20012), which switches a flag in the application registry's "Run" key.

#include "framework/App.Events.h"
#include "platform/rtl/System.h"

#include <string>

class TForm;
class TIDComponent;

inline constexpr int SC_AUTORUN = 20012;

class TAutoRun {
public:
    TAutoRun() = delete;
    static void AddSystemMenuItem(TForm* form, const std::string& id);
    // The form's "AutoRun" marker, or null; a component of another class under that name raises
    // the invalid-cast error.
    static TIDComponent* FindMarker(TForm* form);
};

// Watches the screen's active form and puts the item on the menus of forms that carry a marker.
class TAutoRunController : public TInterfacedObject {
    QX_CLASS(TAutoRunController, TInterfacedObject)
public:
    TAutoRunController();
    ~TAutoRunController() override;
    void ActiveFormChanged();
};

class TToggleAutoRun : public TInterfacedObject, public IAppCommand {
    QX_CLASS(TToggleAutoRun, TInterfacedObject, IAppCommand)
public:
    bool Execute() override;
};

void CreateAutoRunController();
void InitializeAutoRun();
void FinalizeAutoRun();
