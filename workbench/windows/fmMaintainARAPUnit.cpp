/*
 * Builds the customer and supplier masters window from selector frames, a date range, status boxes
 * and an Export button, then fills the frames' lists and colours the window by module code. The
 * constructor's order matters: FormCreate runs before the main window's build number is copied,
 * and that number must be in place before SetupLookups decides on company categories. An export
 * reads the controls into a TMasterConditionInput, turns them into condition text and hands a
 * TMastersExport to the base class's RunExport. RegisterCustomerSupplierMastersWindow lets the
 * main window's command make this window.
 */
#include "workbench/windows/fmMaintainARAPUnit.h"

#include "framework/VirtualKey.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TabOrder.h"
#include "workbench/Workbench.Definitions.h"
#include "workbench/Workbench.Helpers.h"
#include "workbench/lookups/SqlComLookupUnit.h"
#include "workbench/lookups/dmSQLUnit.h"
#include "workbench/selectors/frAPSupplierSelectorUnit.h"
#include "workbench/selectors/frARCustomerSelectorUnit.h"
#include "workbench/selectors/frAgentSelectorUnit.h"
#include "workbench/selectors/frAreaSelectorUnit.h"
#include "workbench/selectors/frCoCategorySelectorUnit.h"
#include "workbench/selectors/frCurrencySelectorUnit.h"
#include "workbench/selectors/frDateSelectorUnit.h"
#include "workbench/selectors/frTermsSelectorUnit.h"
#include "workbench/windows/fmMainUnit.h"
#include "workbench/windows/fmMaintainARAPState.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>

namespace {

// Runs one creation step; its error is shown and the next steps still run, so the window opens
// with its size, colour and frames even when a lookup list could not be loaded.
template <typename F> void Step(F&& step) {
    // Only std::exception is caught; any other throw still leaves the constructor.
    try {
        step();
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

} // namespace

TfmMaintainARAP::TfmMaintainARAP(TComponent* owner) : TfmExportBase(owner) {
    setObjectName("fmMaintainARAP");
    QWidget* client = Client();
    // The two company frames share the first place; the hidden one takes no focus.
    auto frame = [&](TfrRecordSelector* f, const char* name, int y) {
        f->setObjectName(name);
        f->setGeometry(8, y, 290, 28);
        return f;
    };
    // Both company frames sit at y 8, and SetupLookups later shows one and hides the other. The
    // frames below step down 30 pixels each, from 38 to 158.
    frRSARCustomer = frame(NewComponent<TfrARCustomerSelector>(this, client), "frRSARCustomer", 8);
    frRSAPSupplier = frame(NewComponent<TfrAPSupplierSelector>(this, client), "frRSAPSupplier", 8);
    frRSAgent = frame(NewComponent<TfrAgentSelector>(this, client), "frRSAgent", 38);
    frRSArea = frame(NewComponent<TfrAreaSelector>(this, client), "frRSArea", 68);
    frRSCurrency = frame(NewComponent<TfrCurrencySelector>(this, client), "frRSCurrency", 98);
    frRSTerms = frame(NewComponent<TfrTermsSelector>(this, client), "frRSTerms", 128);
    frRSCompanyCategory =
        frame(NewComponent<TfrCoCategorySelector>(this, client), "frRSCompanyCategory", 158);

    frDateSelector = NewComponent<TfrDateSelector>(this, client);
    frDateSelector->setObjectName("frDateSelector");
    frDateSelector->setGeometry(8, 190, frDateSelector->width(), 50);
    // Both ends start cleared and the box unticked, so a first export gets no date fragment.
    TfrDateSelector::SetEditDate(*frDateSelector->edDateFrom(), NullDate);
    TfrDateSelector::SetEditDate(*frDateSelector->edDateTo(), NullDate);
    frDateSelector->SetDateSelected(false);

    lbStatus = new QLabel(client);
    lbStatus->setObjectName("lbStatus");
    lbStatus->setGeometry(306, 8, 116, 20);
    Shape2 = new QFrame(client);
    Shape2->setObjectName("Shape2");
    Shape2->setFrameShape(QFrame::Box);
    Shape2->setAutoFillBackground(true);
    Shape2->setGeometry(306, 30, 116, 136);
    // The boxes sit 25 pixels apart inside Shape2; index 4 puts Inactive at y 106.
    auto status = [&](const char* name, const char* caption, bool ticked, int index) {
        auto* box = new QCheckBox(caption, Shape2);
        box->setObjectName(name);
        box->setChecked(ticked);
        box->setGeometry(8, 6 + index * 25, 100, 23);
        return box;
    };
    // Only Active starts ticked, which matches the TMasterStatusTicks defaults.
    edActive = status("edActive", "Active", true, 0);
    edProspect = status("edProspect", "Prospect", false, 1);
    edPending = status("edPending", "Pending", false, 2);
    edSuspend = status("edSuspend", "Suspend", false, 3);
    edInactive = status("edInactive", "Inactive", false, 4);

    btnExportFile = new QPushButton("&Export", client);
    btnExportFile->setObjectName("btnExportFile");
    btnExportFile->setCursor(Qt::PointingHandCursor);
    btnExportFile->setGeometry(326, 236, 96, 27);
    QObject::connect(btnExportFile, &QPushButton::clicked, btnExportFile, [this] { btnExportFileClick(); });

    FormCreate();
    // Without a main window, buildNo_ keeps its default, and the category test in SetupLookups
    // runs against that.
    if (TfmMain* main = fmMain())
        buildNo_ = main->BuildNo();
    // This must come after the build number is copied, because SetupLookups reads buildNo_.
    Step([this] { SetupLookups(); });
    // Inside the MDI area the sub-window frame is resized, not the form itself.
    if (SubWindow())
        SubWindow()->resize(435, 310);
    else
        resize(435, 310);
    ApplyModuleLook();
    // The shown company frame first, the hidden one of the other ledger last.
    TfrRecordSelector* other = CompanyFrame() == frRSARCustomer ? frRSAPSupplier : frRSARCustomer;
    SetTabOrder({CompanyFrame(), frRSAgent, frRSArea, frRSCurrency, frRSTerms, frRSCompanyCategory,
                 frDateSelector, Shape2, btnExportFile, other});
}

void TfmMaintainARAP::DoSetupLookups() {
    // When dmSQL is null, nothing is loaded.
    if (dmSQL)
        dmSQL->GetData("Tools");
}

void TfmMaintainARAP::SetupLookups() {
    bool customers = IsCustomerMasters(ModuleCode());
    TfrRecordSelector* shown = customers ? frRSARCustomer : frRSAPSupplier;
    TfrRecordSelector* hidden = customers ? frRSAPSupplier : frRSARCustomer;
    shown->show();
    hidden->hide();
    // The category frame is only shown here, when the build is new enough, and its list is bound
    // only in that case; nothing here hides it otherwise.
    bool categories = BuildNoAtLeast(buildNo_, MastersCategoryBuildNo);
    if (categories)
        frRSCompanyCategory->show();
    TSqlComLookup* lookup = GetSqlComLookup();
    // These lists came with "Tools"; they stay bound when the company list fails to load.
    BindSelector(*frRSAgent, lookup->gvAgent);
    BindSelector(*frRSArea, lookup->gvArea);
    BindSelector(*frRSCurrency, lookup->gvCurrency);
    BindSelector(*frRSTerms, lookup->gvTerms);
    if (categories)
        BindSelector(*frRSCompanyCategory, lookup->gvCompanyCategory);
    // The company list loads last. If GetData throws, Step stops the rest of this method: the
    // shown company frame stays unbound, while the other frames keep their lists.
    if (dmSQL)
        dmSQL->GetData(customers ? "AR" : "AP");
    BindSelector(*shown, customers ? lookup->gvARCustomer : lookup->gvAPSupplier);
}

void TfmMaintainARAP::ApplyModuleLook() {
    // DesignColorToRgb converts the stored colour value before use. The status box gets the same
    // colour as the window, and the colour shows there because its background is auto-filled.
    uint32_t rgb = DesignColorToRgb(MastersWindowColor(ModuleCode()));
    SetColor(rgb);
    QPalette palette = Shape2->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(rgb));
    Shape2->setPalette(palette);
    lbStatus->setText(QString::fromStdString(MastersStatusCaption(ModuleCode())));
}

TMasterConditionInput TfmMaintainARAP::ConditionInput() const {
    TMasterConditionInput in;
    // Both ends are read even when the box is unticked; BuildMastersCondition then ignores them.
    in.SelectDate = frDateSelector->IsDateSelected();
    in.DateFrom = TfrDateSelector::EditDate(*frDateSelector->edDateFrom());
    in.DateTo = TfrDateSelector::EditDate(*frDateSelector->edDateTo());
    // Key lines in every edition: the condition needs the codes themselves.
    auto filter = [](TfrRecordSelector* f) {
        TCodeFilter c;
        c.Ticked = f->IsSelected();
        f->GetSelectedKeys(c.KeyLines);
        return c;
    };
    // CompanyFrame picks the frame of the module's ledger, so codes chosen in the hidden frame
    // never reach the condition.
    in.Company = filter(CompanyFrame());
    in.Agent = filter(frRSAgent);
    in.Area = filter(frRSArea);
    in.Currency = filter(frRSCurrency);
    in.Terms = filter(frRSTerms);
    in.CompanyCategory = filter(frRSCompanyCategory);
    in.Status = StatusTicks();
    return in;
}

TMasterStatusTicks TfmMaintainARAP::StatusTicks() const {
    TMasterStatusTicks ticks;
    ticks.Active = edActive->isChecked();
    ticks.Prospect = edProspect->isChecked();
    ticks.Pending = edPending->isChecked();
    ticks.Suspend = edSuspend->isChecked();
    ticks.Inactive = edInactive->isChecked();
    return ticks;
}

std::string TfmMaintainARAP::StatusList() const {
    // The leading :: reaches the free function, which this member's own name hides.
    return ::StatusList(StatusTicks());
}

std::string TfmMaintainARAP::Condition() const {
    return BuildMastersCondition(ConditionInput());
}

TfrRecordSelector* TfmMaintainARAP::CompanyFrame() const {
    return IsCustomerMasters(ModuleCode()) ? frRSARCustomer : frRSAPSupplier;
}

std::unique_ptr<TMastersExport> TfmMaintainARAP::ExportRecords() {
    TMastersExport::TOptions options;
    options.ModuleCode = ModuleCode();
    options.Condition = Condition();
    // The edition is read from the running program's version block at each export, not taken from
    // the main window.
    options.Edition = GetVersionInfoString("InternalName");
    return std::make_unique<TMastersExport>(BizApp(), std::move(options));
}

void TfmMaintainARAP::btnExportFileClick() {
    // The options, the condition among them, are built when the lambda runs, from the filters as
    // they stand then.
    RunExport([this]() -> std::unique_ptr<TExportRun> { return ExportRecords(); });
}

void RegisterCustomerSupplierMastersWindow() {
    RegisterExportWindow(TExportWindowKind::CustomerSupplierMasters,
                         [](TComponent* owner) -> TForm* { return NewComponent<TfmMaintainARAP>(owner); });
    SetVirtualKeysEnabled(true);
}
