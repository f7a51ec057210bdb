#pragma once
// The main window: the MDI frame whose menu opens the export windows. At creation it checks that
// the host has a user logged in, loads the company profile into its caption and reads the host's
// build number; the export windows read what it stored (child caption, module code, working
// date, build number, edition, profile line) when they are created.

#include "platform/automation/Automation.h"
#include "platform/ui/Forms.h"
#include "workbench/windows/fmMainState.h"

#include <functional>
#include <memory>
#include <string>

class QLabel;
class TAction;
class TActionList;
class TApplicationEvents;
class TBarDateCombo;
class TBarListItem;
class TBarManager;
class TBarStatic;
class TTimer;

// The export windows the menu opens. Each registers how it is made once its unit is part of the
// program; the commands of windows not registered stay disabled.
enum class TExportWindowKind {
    GL,                      // GL documents
    Documents,               // customer, supplier, sales and purchase documents
    CustomerSupplierMasters, // customer and supplier masters
    MasterFiles,             // stock maintenance, stock documents, other masters
    StockItemMasters,        // stock item masters
    StockBOM,                // stock BOM documents
    FastExport,
};
// Makes the window as an MDI child owned by the main window; the main window shows it.
using TExportWindowFactory = std::function<TForm*(TComponent* owner)>;
void RegisterExportWindow(TExportWindowKind kind, TExportWindowFactory factory);
void UnregisterExportWindow(TExportWindowKind kind);
bool IsExportWindowRegistered(TExportWindowKind kind);
// The options editor, modal on the options store file it is given.
using TOptionsEditor = std::function<void(const std::string& optionsFile)>;
void RegisterOptionsEditor(TOptionsEditor editor);

class TfmMain : public TForm {
    QX_CLASS(TfmMain, TForm)
public:
    // edition: the version block's InternalName of the running program unless a caller says.
    explicit TfmMain(TComponent* owner = nullptr, const std::string& edition = CurrentEdition());
    ~TfmMain() override;

    static std::string CurrentEdition();

    // What the export windows read.
    const std::string& ChildCaption() const { return childCaption_; }
    const std::string& ModuleCode() const { return moduleCode_; }
    TDateTime WorkingDate() const { return workingDate_; }
    const Variant& BuildNo() const { return buildNo_; }
    const std::string& Edition() const { return edition_; }
    const std::string& ProfileLine() const { return profileLine_; }
    const std::string& GateMessage() const { return gateMessage_; }
    TBarListItem* dxBarListWindows = nullptr;

    // Handlers, as the menu and the application events call them.
    void FormCreate();
    void TimerTimer();
    void WorkingDateChange();
    void AppEventIdle();
    void AppEventHint();
    void dxBarListWindowsGetData();
    void actWindowListExecute();
    void actCloseAllExecute();
    void actExitExecute();
    void actAboutExecute();
    void actOptionsExecute();
    void actGLExecute();
    void actARDocExecute();
    void actARMaintainExecute();
    void actAPDocExecute();
    void actAPMaintainExecute();
    void actSLExecute();
    void actPHExecute();
    void actSTMaintainExecute();
    void actSTDocExecute();
    void actSTBOMExecute();
    void actMaintainExecute();
    void actFastExportExecute();
    void dxbb_STItemClick();

    // Closing would take the export windows with it: refused, with a notice, while one exports.
    bool FormCloseQuery();
    // True while an export window's export road or any export run is going.
    bool ExportRunning() const;

    std::string BuildProfileLine() const { return profileLine_; }
    void UpdateLockIndicators();
    // Runs proc under the SQL-wait cursor and puts the default cursor back afterwards, unless the
    // cursor was not the default before or someone else changed it meanwhile.
    void RunWithSQLWaitCursor(const std::function<void()>& proc);

    // Controls, found by tests and by the export windows.
    QLabel* lbWarning = nullptr;
    QLabel* Label1 = nullptr;
    TTimer* Timer = nullptr;
    TBarManager* dxBarManager1 = nullptr;
    TActionList* ActionList1 = nullptr;
    TBarStatic* edApplicationMessage = nullptr;
    TBarDateCombo* dxbdcWoringDate = nullptr;
    TBarStatic* dxbs_CapsLock = nullptr;
    TBarStatic* dxbs_NumLock = nullptr;
    TAction* actCloseAll = nullptr;
    TAction* actExit = nullptr;
    TAction* actGL = nullptr;
    TAction* actARMaintain = nullptr;
    TAction* actARDoc = nullptr;
    TAction* actAPMaintain = nullptr;
    TAction* actAPDoc = nullptr;
    TAction* actSL = nullptr;
    TAction* actPH = nullptr;
    TAction* actSTMaintain = nullptr;
    TAction* actSTItem = nullptr; // the command of dxbb_STItem
    TAction* actSTDoc = nullptr;
    TAction* actSTBOM = nullptr;
    TAction* actMaintain = nullptr;
    TAction* actFastExport = nullptr;
    TAction* actOptions = nullptr;
    TAction* actAbout = nullptr;

    // The host automation object of the main window.
    const TAutoObject& Host() const { return host_; }

private:
    void CreateControls();
    TAction* MakeAction(const char* name, const std::string& caption, const std::string& category,
                        void (TfmMain::*handler)());
    void StoreChild(const std::string& caption, const char* moduleCode);
    bool PassesGate();
    void OpenExportWindow(TExportWindowKind kind);

    int blinkLimit_ = 60;
    TDateTime workingDate_ = 0;
    TAutoObject host_;
    Variant buildNo_;
    std::string moduleCode_;
    std::string childCaption_;
    std::string gateMessage_;
    std::string profileLine_;
    std::string edition_;
    std::unique_ptr<TApplicationEvents> AppEvent;
};

// The main window while it exists (the export windows reach it so); null otherwise.
TfmMain* fmMain();
