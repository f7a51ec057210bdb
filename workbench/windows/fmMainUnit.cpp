/*
 * Builds the MDI main window that hosts the export windows. A registry maps each export window
 * kind to a factory. Each menu command stores the child's caption and module code, checks the host
 * build gate where needed and opens its window through that registry. A command whose kind has no
 * factory is disabled by its OnUpdate. On creation the window connects to the host application's
 * OLE object and ends the program when it cannot or when no user is logged in; otherwise it reads
 * the company profile into its caption. A timer blinks the backup warning, and closing is refused
 * while any export runs.
 */
#include "workbench/windows/fmMainUnit.h"

#include "platform/data/DBClient.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Scope.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/AppEvents.h"
#include "platform/ui/Application.h"
#include "platform/ui/Bars.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/version/VersionBlock.h"
#include "workbench/Workbench.Definitions.h"
#include "workbench/Workbench.Helpers.h"
#include "workbench/export/Export.Pipeline.h"
#include "workbench/windows/fmAboutUnit.h"
#include "workbench/windows/fmExportBaseUnit.h"

#include <QLabel>
#include <QMdiArea>
#include <QVBoxLayout>

#include <filesystem>
#include <map>

namespace {

// The host application's OLE programmatic identifier; creating it is FormCreate's first step.
inline constexpr const char* HostProgIDName = "Quorvel.BizApp";
inline constexpr const char* LoginMessage = "Please Login the Quorvel First";
// Joined to the executable's folder to form the path handed to the options editor.
inline constexpr const char* OptionsStoreName = "Common/QuorvelExportOptions";
inline constexpr const char* kCloseWhileExporting =
    "An export is running. Please wait until it has finished.";

// Created on first use, so window units can register before the main window exists.
std::map<TExportWindowKind, TExportWindowFactory>& ExportWindows() {
    static std::map<TExportWindowKind, TExportWindowFactory> map;
    return map;
}

// Empty until RegisterOptionsEditor is called, and actOptions stays disabled while it is.
TOptionsEditor& OptionsEditor() {
    static TOptionsEditor editor;
    return editor;
}

// The constructor sets it, and the destructor clears it only while it still points to that window.
// fmMain() returns it.
TfmMain* instance = nullptr;

std::string ProgramFolder() {
    return std::filesystem::path(CurrentExecutableFileName()).parent_path().string();
}

} // namespace

void RegisterExportWindow(TExportWindowKind kind, TExportWindowFactory factory) {
    // Registering a kind again replaces its earlier factory.
    ExportWindows()[kind] = std::move(factory);
}
void UnregisterExportWindow(TExportWindowKind kind) {
    ExportWindows().erase(kind);
}
bool IsExportWindowRegistered(TExportWindowKind kind) {
    return ExportWindows().count(kind) != 0;
}
void RegisterOptionsEditor(TOptionsEditor editor) {
    OptionsEditor() = std::move(editor);
}

TfmMain* fmMain() {
    return instance;
}

std::string TfmMain::CurrentEdition() {
    // Read from the executable's version resource, not from the host.
    return GetVersionInfoString("InternalName");
}

TfmMain::TfmMain(TComponent* owner, const std::string& edition)
    : TForm(owner, TFormStyle::fsMDIForm), edition_(edition) {
    // Set before any control or FormCreate runs, so code they reach through fmMain() already finds
    // this window.
    instance = this;
    setObjectName("fmMain");
    SetCaption("Quorvel Export V2 - ");
    resize(1024, 720);
    setWindowState(windowState() | Qt::WindowMaximized);
    CreateControls();
    OnCloseQuery = [this] { return FormCloseQuery(); };
    // An error of the creation step is shown and leaves the window as far as it got.
    try {
        FormCreate();
    } catch (const std::exception& e) {
        Application().HandleException(e);
    }
}

TfmMain::~TfmMain() {
    // The export windows go first, while the main window they read is still whole.
    for (TForm* child : MDIChildren())
        FreeAndNil(child);
    // A newer main window may already have replaced the pointer, and it must stay.
    if (instance == this)
        instance = nullptr;
}

TAction* TfmMain::MakeAction(const char* name, const std::string& caption, const std::string& category,
                             void (TfmMain::*handler)()) {
    auto* a = NewComponent<TAction>(this);
    a->SetName(name);
    a->SetCaption(caption);
    a->SetCategory(category);
    a->SetActionList(ActionList1);
    // With a null handler, OnExecute stays unset, so the action does nothing when run.
    if (handler)
        a->OnExecute = [this, handler](TAction&) { (this->*handler)(); };
    return a;
}

void TfmMain::CreateControls() {
    ActionList1 = NewComponent<TActionList>(this);
    ActionList1->SetName("ActionList1");

    // The warning sits on the MDI client's background, behind the export windows.
    QWidget* background = MDIArea()->viewport();
    // The layout centres the two labels vertically between two equal stretches.
    auto* warningLayout = new QVBoxLayout(background);
    lbWarning = new QLabel("!!! WARNING !!!", background);
    lbWarning->setObjectName("lbWarning");
    lbWarning->setAlignment(Qt::AlignCenter);
    lbWarning->setStyleSheet("color: red; font-weight: bold; font-size: 20pt;");
    // Blinking must not move the text below it.
    QSizePolicy keep = lbWarning->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    lbWarning->setSizePolicy(keep);
    Label1 = new QLabel("Please Backup Before Run this Application", background);
    Label1->setObjectName("Label1");
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setStyleSheet("font-size: 14pt;");
    warningLayout->addStretch(1);
    warningLayout->addWidget(lbWarning);
    warningLayout->addWidget(Label1);
    warningLayout->addStretch(1);

    // The timer is disabled until FormCreate holds the host object, so no blink runs when creating
    // it fails.
    Timer = NewComponent<TTimer>(this);
    Timer->SetName("Timer");
    Timer->SetEnabled(false);
    Timer->SetInterval(500);
    Timer->OnTimer = [this](TTimer&) { TimerTimer(); };

    AppEvent = std::make_unique<TApplicationEvents>();
    AppEvent->OnIdle = [this] { AppEventIdle(); };
    AppEvent->OnHint = [this] { AppEventHint(); };

    dxBarManager1 = NewComponent<TBarManager>(this);
    dxBarManager1->SetName("dxBarManager1");
    for (const char* c :
         {"File", "Sales", "Purchase", "Window", "Help", "Menus", "StatusBar", "GL", "Stock", "Tools"})
        dxBarManager1->AddCategory(c);

    actCloseAll = MakeAction("actCloseAll", "&Close All...", "File", &TfmMain::actCloseAllExecute);
    actExit = MakeAction("actExit", "E&xit...", "File", &TfmMain::actExitExecute);
    actGL = MakeAction("actGL", "&GL", "GL", &TfmMain::actGLExecute);
    actARMaintain =
        MakeAction("actARMaintain", "Maintain &Customer", "Sales", &TfmMain::actARMaintainExecute);
    actARDoc = MakeAction("actARDoc", "Customer &Documents", "Sales", &TfmMain::actARDocExecute);
    actAPMaintain =
        MakeAction("actAPMaintain", "Maintain S&upplier", "Purchase", &TfmMain::actAPMaintainExecute);
    actAPDoc = MakeAction("actAPDoc", "Supplier &Documents", "Purchase", &TfmMain::actAPDocExecute);
    actSL = MakeAction("actSL", "&Sales", "Sales", &TfmMain::actSLExecute);
    actPH = MakeAction("actPH", "&Purchase", "Purchase", &TfmMain::actPHExecute);
    actSTMaintain =
        MakeAction("actSTMaintain", "St&ock Maintainance", "Stock", &TfmMain::actSTMaintainExecute);
    actSTItem = MakeAction("actSTItem", "&Maintainance Stock Item", "Stock", &TfmMain::dxbb_STItemClick);
    actSTDoc = MakeAction("actSTDoc", "Stock &Documents", "Stock", &TfmMain::actSTDocExecute);
    actSTBOM = MakeAction("actSTBOM", "Stock &BOM Document", "Stock", &TfmMain::actSTBOMExecute);
    actMaintain = MakeAction("actMaintain", "&Maintainance", "Tools", &TfmMain::actMaintainExecute);
    actOptions = MakeAction("actOptions", "&Options", "Tools", &TfmMain::actOptionsExecute);
    actFastExport = MakeAction("actFastExport", "Fast &Export...", "Tools", &TfmMain::actFastExportExecute);
    actAbout = MakeAction("actAbout", "&About...", "Help", &TfmMain::actAboutExecute);

    // A command whose window is not part of the program yet stays disabled.
    auto gateOn = [](TExportWindowKind kind) {
        // The check repeats on every action update, so a window registered later enables its
        // command.
        return [kind](TAction& a) { a.SetEnabled(IsExportWindowRegistered(kind)); };
    };
    actGL->OnUpdate = gateOn(TExportWindowKind::GL);
    actARMaintain->OnUpdate = gateOn(TExportWindowKind::CustomerSupplierMasters);
    actAPMaintain->OnUpdate = gateOn(TExportWindowKind::CustomerSupplierMasters);
    actARDoc->OnUpdate = gateOn(TExportWindowKind::Documents);
    actAPDoc->OnUpdate = gateOn(TExportWindowKind::Documents);
    actSL->OnUpdate = gateOn(TExportWindowKind::Documents);
    actPH->OnUpdate = gateOn(TExportWindowKind::Documents);
    actSTMaintain->OnUpdate = gateOn(TExportWindowKind::MasterFiles);
    actSTDoc->OnUpdate = gateOn(TExportWindowKind::MasterFiles);
    actMaintain->OnUpdate = gateOn(TExportWindowKind::MasterFiles);
    actSTItem->OnUpdate = gateOn(TExportWindowKind::StockItemMasters);
    actSTBOM->OnUpdate = gateOn(TExportWindowKind::StockBOM);
    actFastExport->OnUpdate = gateOn(TExportWindowKind::FastExport);
    actOptions->OnUpdate = [](TAction& a) { a.SetEnabled(static_cast<bool>(OptionsEditor())); };
    // Runs the OnUpdate handlers once now, so the menus start with the right commands enabled.
    ActionList1->UpdateActions();

    TBarManager& bm = *dxBarManager1;
    auto button = [&bm](TAction* a) { return bm.AddButton(a, a->Category()); };
    TBar& mainMenu = bm.AddBar("Main Menu", TBarKind::MainMenu, TBarDock::Top, true);
    bm.AddBar("Custom 1", TBarKind::ToolBar, TBarDock::Top, true);

    TBarSubItem* file = bm.AddSubItem("&File", "Menus");
    file->AddItem(button(actCloseAll));
    file->AddItem(button(actExit));
    TBarSubItem* customer = bm.AddSubItem("&Customer", "Menus");
    customer->AddItem(button(actARMaintain));
    customer->AddItem(button(actARDoc));
    TBarSubItem* supplier = bm.AddSubItem("S&upplier", "Menus");
    supplier->AddItem(button(actAPMaintain));
    supplier->AddItem(button(actAPDoc));
    TBarSubItem* stock = bm.AddSubItem("St&ock", "Menus");
    stock->AddItem(button(actSTMaintain));
    stock->AddItem(button(actSTItem));
    stock->AddItem(button(actSTDoc));
    // One button serves both the Tools menu and the main menu bar, and both follow actFastExport.
    TBarButton* fastExport = button(actFastExport);
    TBarSubItem* tools = bm.AddSubItem("&Tools", "Menus");
    tools->AddItem(button(actMaintain));
    tools->AddItem(button(actOptions));
    tools->AddItem(fastExport, true);
    // Stands in its category on no menu; a user places it on a bar by customising.
    button(actSTBOM);

    TBarSubItem* window = bm.AddSubItem("&Window", "Menus");
    const std::pair<TWindowCommand, const char*> windowCommands[] = {
        {TWindowCommand::Arrange, "&Arrange"},
        {TWindowCommand::Cascade, "&Cascade"},
        {TWindowCommand::MinimizeAll, "&Minimize All"},
        {TWindowCommand::TileHorizontal, "Tile &Horizontally"},
        {TWindowCommand::TileVertical, "&Tile Vertically"},
    };
    for (const auto& [command, caption] : windowCommands) {
        // Each window command is its own action acting on this form, added to the same action list
        // as the menu commands.
        auto* a = NewComponent<TWindowAction>(this, command, this);
        a->SetCaption(caption);
        a->SetCategory("Window");
        a->SetActionList(ActionList1);
        window->AddItem(button(a));
    }
    dxBarListWindows = bm.AddListItem("List of Windows", "Window");
    dxBarListWindows->SetName("dxBarListWindows");
    // The list is filled from the MDI children when it opens; clicking an entry shows that window.
    dxBarListWindows->OnGetData = [this](TBarListItem&) { dxBarListWindowsGetData(); };
    dxBarListWindows->OnClick = [this](TBarListItem&) { actWindowListExecute(); };
    window->AddItem(dxBarListWindows, true);
    TBarSubItem* help = bm.AddSubItem("&Help", "Menus");
    help->AddItem(button(actAbout));

    mainMenu.AddItem(file);
    mainMenu.AddItem(button(actGL));
    mainMenu.AddItem(customer);
    mainMenu.AddItem(supplier);
    mainMenu.AddItem(button(actSL));
    mainMenu.AddItem(button(actPH));
    mainMenu.AddItem(stock);
    mainMenu.AddItem(tools);
    mainMenu.AddItem(fastExport);
    mainMenu.AddItem(window);
    mainMenu.AddItem(help);

    TBar& status = bm.AddBar("Status", TBarKind::ToolBar, TBarDock::Bottom, false);
    edApplicationMessage = bm.AddStatic("", "StatusBar", 250, TTextAlignment::taLeftJustify);
    edApplicationMessage->SetName("edApplicationMessage");
    dxbdcWoringDate = bm.AddDateCombo("Working Date :", "StatusBar");
    dxbdcWoringDate->SetName("dxbdcWoringDate");
    // Each edit of the date combo is parsed into workingDate_.
    dxbdcWoringDate->OnChange = [this](TBarDateCombo&) { WorkingDateChange(); };
    dxbs_CapsLock = bm.AddStatic("CAPS", "StatusBar", 0, TTextAlignment::taCenter);
    dxbs_CapsLock->SetName("dxbs_CapsLock");
    dxbs_NumLock = bm.AddStatic("NUM", "StatusBar", 0, TTextAlignment::taCenter);
    dxbs_NumLock->SetName("dxbs_NumLock");
    status.AddItem(edApplicationMessage, true);
    status.AddItem(dxbdcWoringDate, true);
    status.AddItem(dxbs_CapsLock, true);
    status.AddItem(dxbs_NumLock, true);
}

void TfmMain::FormCreate() {
    // The unique_ptr frees the dataset on each early return; reset() frees it as soon as the
    // caption is built.
    std::unique_ptr<TClientDataSet> profile = std::make_unique<TClientDataSet>();
    const std::string& title = Application().Title();
    // Without a host object or an answer to IsLogin nothing can be checked: the program ends as
    // when no user is logged in.
    bool loggedIn = false;
    // Terminate only requests the end, so the return is needed to skip the rest of the setup.
    try {
        host_ = CreateOleObject(HostProgIDName);
    } catch (const std::exception& e) {
        Application().HandleException(e);
        Application().Terminate();
        return;
    }
    actAbout->SetCaption(Format("&About %s...", title.c_str()));
    edApplicationMessage->SetCaption(title);
    workingDate_ = Date();
    dxbdcWoringDate->SetDate(workingDate_);
    // 60 ticks at the 500 ms interval blink the warning for about 30 seconds.
    blinkLimit_ = 60;
    Timer->SetEnabled(true);
    // Tag carries the tick count between timer calls and starts from zero.
    Timer->Tag = 0;
    try {
        loggedIn = host_.Get("IsLogin").AsBoolean();
    } catch (const std::exception& e) {
        Application().HandleException(e);
        Application().Terminate();
        return;
    }
    if (!loggedIn) {
        ShowInformation(LoginMessage);
        Application().Terminate();
        return;
    }
    // The host runs the edition's profile query and answers with an XML data packet, which the
    // dataset loads.
    std::string packet = host_.Get("DBManager").Call("Execute", {ProfileQuery(edition_)}).AsString();
    profile->SetXMLData(packet);
    TCompanyProfile company = TCompanyProfile::FromDataSet(*profile);
    profileLine_ = ::BuildProfileLine(company);
    SetCaption(BuildMainCaption(title, company));
    profile.reset();
    // The build number is kept as the host's variant, and the gate message is built once here for
    // PassesGate.
    buildNo_ = host_.Get("BuildNo").Value();
    gateMessage_ = BuildGateMessage(buildNo_);
}

void TfmMain::TimerTimer() {
    TWarningBlink blink;
    blink.Limit = blinkLimit_;
    // Ticks and Running live in the timer, and Visible lives in the label, so the blink keeps no
    // state of its own.
    blink.Ticks = static_cast<int>(Timer->Tag);
    blink.Running = Timer->Enabled();
    blink.Visible = !lbWarning->isHidden();
    blink.Tick();
    Timer->Tag = blink.Ticks;
    if (!blink.Running)
        Timer->SetEnabled(false);
    lbWarning->setVisible(blink.Visible);
}

void TfmMain::WorkingDateChange() {
    // The result is ignored: text that does not read as a date keeps the previous working date.
    ParseWorkingDate(dxbdcWoringDate->Text(), workingDate_);
}

void TfmMain::AppEventIdle() {
    // Runs whenever the application goes idle, so the indicators follow key toggles without a
    // timer.
    UpdateLockIndicators();
}

void TfmMain::UpdateLockIndicators() {
    dxbs_NumLock->SetEnabled(IsKeyToggled(VK_NUMLOCK));
    dxbs_CapsLock->SetEnabled(IsKeyToggled(VK_CAPITAL));
}

void TfmMain::AppEventHint() {
    const std::string& hint = Application().Hint();
    // An empty hint falls back to the application title, so the status text never stays blank.
    edApplicationMessage->SetCaption(hint.empty() ? Application().Title() : hint);
}

void TfmMain::dxBarListWindowsGetData() {
    TForm* active = ActiveMDIChild();
    // With no active child, the item index becomes -1 and no entry is marked.
    dxBarListWindows->SetItemIndex(active ? dxBarListWindows->Items().IndexOfObject(active) : -1);
}

void TfmMain::actWindowListExecute() {
    int index = dxBarListWindows->ItemIndex();
    // No selected entry means there is nothing to show.
    if (index < 0)
        return;
    if (auto* form = dynamic_cast<TForm*>(dxBarListWindows->Items().Objects(index)))
        form->Show();
}

void TfmMain::actCloseAllExecute() {
    std::vector<TForm*> children = MDIChildren();
    // Closes from a copy taken first, so closing a child cannot disturb the walk.
    for (size_t i = children.size(); i-- > 0;)
        children[i]->Close();
}

bool TfmMain::ExportRunning() const {
    // True when any child export window reports a run, or when any export run is still going
    // anywhere.
    for (TForm* child : MDIChildren())
        if (auto* window = dynamic_cast<TfmExportBase*>(child); window && window->ExportRunning())
            return true;
    return TExportRun::AnyRunning();
}

bool TfmMain::FormCloseQuery() {
    if (!ExportRunning())
        return true;
    // The click came in while the export let messages through: waiting for the OK would hold it up.
    ModalService().ShowNotice(TMsgDlgType::mtInformation, kCloseWhileExporting);
    return false;
}

void TfmMain::actExitExecute() {
    Application().Terminate();
}

void TfmMain::actAboutExecute() {
    ShowAboutBox(edition_ == EditionV5 ? "HistoryV5.rtf" : "History.rtf");
}

void TfmMain::actOptionsExecute() {
    // Does nothing without a registered editor, matching actOptions' disabled state.
    if (OptionsEditor())
        OptionsEditor()((std::filesystem::path(ProgramFolder()) / OptionsStoreName).string());
}

void TfmMain::StoreChild(const std::string& caption, const char* moduleCode) {
    childCaption_ = caption;
    // A null module code keeps the previous one. Opening GL after Customer Documents keeps "AR".
    if (moduleCode)
        moduleCode_ = moduleCode;
}

bool TfmMain::PassesGate() {
    // Below GatedBuildNo the user gets the message built in FormCreate, and no window opens.
    if (BuildNoAtLeast(buildNo_, GatedBuildNo))
        return true;
    ShowInformation(gateMessage_);
    return false;
}

void TfmMain::OpenExportWindow(TExportWindowKind kind) {
    auto it = ExportWindows().find(kind);
    // An unregistered kind opens nothing, which matches its disabled command.
    if (it == ExportWindows().end())
        return;
    // The factory may return null, and then nothing is shown.
    if (TForm* child = it->second(this))
        child->Show();
}

void TfmMain::actGLExecute() {
    StoreChild("GL Documents...", nullptr);
    // Of the commands, only GL and Purchase check the host build gate.
    if (PassesGate())
        OpenExportWindow(TExportWindowKind::GL);
}

void TfmMain::actARMaintainExecute() {
    StoreChild("Customer Maintainance...", "AR_Customer");
    OpenExportWindow(TExportWindowKind::CustomerSupplierMasters);
}

void TfmMain::actARDocExecute() {
    StoreChild("Customer Documents...", "AR");
    OpenExportWindow(TExportWindowKind::Documents);
}

void TfmMain::actAPMaintainExecute() {
    StoreChild("Creditor Maintainance...", "AP_Supplier");
    OpenExportWindow(TExportWindowKind::CustomerSupplierMasters);
}

void TfmMain::actAPDocExecute() {
    StoreChild("Supplier Documents...", "AP");
    OpenExportWindow(TExportWindowKind::Documents);
}

void TfmMain::actSLExecute() {
    StoreChild("Sales Documents...", "SL");
    OpenExportWindow(TExportWindowKind::Documents);
}

void TfmMain::actPHExecute() {
    StoreChild("Purchase Documents...", "PH");
    if (PassesGate())
        OpenExportWindow(TExportWindowKind::Documents);
}

void TfmMain::actSTMaintainExecute() {
    StoreChild("Maintainance Stock Item...", "ST");
    OpenExportWindow(TExportWindowKind::MasterFiles);
}

void TfmMain::dxbb_STItemClick() {
    // Takes the same caption and module code as actSTMaintainExecute, but opens the stock item
    // window.
    StoreChild("Maintainance Stock Item...", "ST");
    OpenExportWindow(TExportWindowKind::StockItemMasters);
}

void TfmMain::actSTDocExecute() {
    StoreChild("Stock Documents...", "STDoc");
    OpenExportWindow(TExportWindowKind::MasterFiles);
}

void TfmMain::actSTBOMExecute() {
    StoreChild("Stock BOM Documents...", "ST");
    OpenExportWindow(TExportWindowKind::StockBOM);
}

void TfmMain::actMaintainExecute() {
    StoreChild("Others Maintainance...", "Tools");
    OpenExportWindow(TExportWindowKind::MasterFiles);
}

void TfmMain::actFastExportExecute() {
    StoreChild("Fast Export...", nullptr);
    OpenExportWindow(TExportWindowKind::FastExport);
}

void TfmMain::RunWithSQLWaitCursor(const std::function<void()>& proc) {
    const bool wasDefault = Screen().Cursor() == crDefault;
    Screen().SetCursor(crSQLWait);
    TScopeExit restore([wasDefault] {
        // The cursor is restored only when it was the default before and is still the wait cursor.
        // An outer caller's cursor, or one that proc set, is left alone, and TScopeExit restores
        // it even when proc throws.
        if (wasDefault && Screen().Cursor() == crSQLWait)
            Screen().SetCursor(crDefault);
    });
    proc();
}
