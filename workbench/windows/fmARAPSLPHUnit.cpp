/*
 * Builds one documents window that serves all four ledgers. The constructor places the selector
 * frames and then runs the base's creation. SetupLookups binds each frame to its lookup view, and
 * the module code decides which company frame shows. At export time, ReportInput collects the
 * frames' choices for BuildDocReportParams, and DoListingOptions applies the SE remap. The export
 * status check box is restored in DoCreate and written back when the window is destroyed.
 */
#include "workbench/windows/fmARAPSLPHUnit.h"

#include "framework/VirtualKey.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TabOrder.h"
#include "workbench/Workbench.Definitions.h"
#include "workbench/lookups/SqlComLookupUnit.h"
#include "workbench/lookups/dmSQLUnit.h"
#include "workbench/options/Workbench.Options.h"
#include "workbench/selectors/frAPSupplierSelectorUnit.h"
#include "workbench/selectors/frARCustomerSelectorUnit.h"
#include "workbench/selectors/frAgentSelectorUnit.h"
#include "workbench/selectors/frAreaSelectorUnit.h"
#include "workbench/selectors/frCoCategorySelectorUnit.h"
#include "workbench/selectors/frCurrencySelectorUnit.h"
#include "workbench/selectors/frDateSelectorUnit.h"
#include "workbench/selectors/frProjectSelectorUnit.h"
#include "workbench/windows/fmARAPSLPHState.h"
#include "workbench/windows/fmMainUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

// The base takes the window's layout sizes; the status area sits at 182 inside a 215-high client.
TfmARAPSLPH::TfmARAPSLPH(TComponent* owner)
    : TfmDocumentExportBase(owner, {.StatusTop = 182, .ClientHeight = 215, .Height = 250}) {
    setObjectName("fmARAPSLPH");
    QWidget* client = Client();
    // The customer and supplier frames get the same place (8, 122), so only one may be visible at
    // a time.
    frRSARCustomer = PlaceSelector(NewComponent<TfrARCustomerSelector>(this, client), "frRSARCustomer",
                                   "Customer", 8, 122);
    frRSAPSupplier = PlaceSelector(NewComponent<TfrAPSupplierSelector>(this, client), "frRSAPSupplier",
                                   "Supplier", 8, 122);
    frRSAgent = PlaceSelector(NewComponent<TfrAgentSelector>(this, client), "frRSAgent", "Agent", 8, 152);
    frRSArea = PlaceSelector(NewComponent<TfrAreaSelector>(this, client), "frRSArea", "Area", 310, 10);
    frRSCompanyCategory = PlaceSelector(NewComponent<TfrCoCategorySelector>(this, client),
                                        "frRSCompanyCategory", "Comp. Category", 310, 40);
    frRSCurrency =
        PlaceSelector(NewComponent<TfrCurrencySelector>(this, client), "frRSCurrency", "Currency", 310, 70);
    frRSDocProject = PlaceSelector(NewComponent<TfrProjectSelector>(this, client), "frRSDocProject",
                                   "Doc Project", 310, 100);

    // Runs after every frame exists, because the base's creation steps may reach these members.
    FormCreate();
    // The two company frames share one place: only the ledger's own shows, also when a creation step
    // failed.
    ShowLedgerFrame();
    // The order the user tabs through: type, dates, frames, Export, status, then the hidden
    // company frame of the other ledger.
    bool customers = IsCustomerModule(ModuleCode());
    // The company frame that belongs to this ledger comes after the document number, and the other
    // one is placed last, behind the status box.
    SetTabOrder({edDocType, frDateSelector, frRSDocNo, customers ? frRSARCustomer : frRSAPSupplier, frRSAgent,
                 frRSArea, frRSCompanyCategory, frRSCurrency, frRSDocProject, btnExportFile, cxCBStatus,
                 customers ? frRSAPSupplier : frRSARCustomer});
}

// Runs while the window is still complete, so the status box can still be read.
TfmARAPSLPH::~TfmARAPSLPH() {
    // Before the frame's destructor takes the window out of the window list.
    FormDestroy();
}

// Neither exception may leave, because this runs inside a destructor.
void TfmARAPSLPH::FormDestroy() noexcept {
    try {
        WriteOption("Common\\QuorvelExportOptions", "WithStatus", Variant(cxCBStatus->isChecked()));
    } catch (const std::exception& e) {
        try {
            ShowError(e.what());
        } catch (...) {
            // Nowhere left to tell it; the window goes all the same.
        }
    }
}

// The Tools data loads only when the SQL module exists; otherwise this does nothing.
void TfmARAPSLPH::DoSetupLookups() {
    if (dmSQL)
        dmSQL->GetData("Tools");
}

// With no main window the build number stays an empty Variant, and every BuildNoAtLeast check is
// then made against it.
void TfmARAPSLPH::DoCreate() {
    TfmMain* main = fmMain();
    buildNo_ = main ? main->BuildNo() : Variant();
    // Restores the status choice that FormDestroy saved under the same key and name.
    cxCBStatus->setChecked(ReadOptionBool("Common\\QuorvelExportOptions", "WithStatus"));
}

// A missing lookup form binds every frame to a null view, which leaves the dialogs with the check
// box and the list's fields only.
void TfmARAPSLPH::SetupLookups() {
    TSqlComLookup* lookup = GetSqlComLookup();
    bool customers = IsCustomerModule(ModuleCode());
    if (dmSQL)
        dmSQL->GetData(customers ? "AR" : "AP");
    // Only the ledger's own company frame is bound; the hidden frame keeps no view.
    BindSelector(customers ? *frRSARCustomer : *frRSAPSupplier,
                 lookup ? (customers ? lookup->gvARCustomer : lookup->gvAPSupplier) : nullptr, "Code");
    // Reapplies the visibility rule after the ledger's data and frame have been set up.
    ShowLedgerFrame();
    // The document number frame is keyed on DocNo rather than Code.
    BindSelector(*frRSDocNo, lookup ? lookup->gvARIV : nullptr, "DocNo");
    BindSelector(*frRSAgent, lookup ? lookup->gvAgent : nullptr, "Code");
    BindSelector(*frRSArea, lookup ? lookup->gvArea : nullptr, "Code");
    BindSelector(*frRSCurrency, lookup ? lookup->gvCurrency : nullptr, "Code");
    BindSelector(*frRSDocProject, lookup ? lookup->gvProject : nullptr, "Code");
    // On older builds this frame is neither shown nor bound here.
    if (BuildNoAtLeast(buildNo_, CompanyCategoryBuildNo)) {
        frRSCompanyCategory->show();
        BindSelector(*frRSCompanyCategory, lookup ? lookup->gvCompanyCategory : nullptr, "Code");
    }
}

void TfmARAPSLPH::ShowLedgerFrame() {
    const bool customers = IsCustomerModule(ModuleCode());
    frRSARCustomer->setVisible(customers);
    frRSAPSupplier->setVisible(!customers);
}

// The colour depends on the module code alone, so it can be set before the base fills the combo.
void TfmARAPSLPH::FillDocTypes() {
    SetDesignColor(DocWindowColor(ModuleCode()));
    TfmDocumentExportBase::FillDocTypes();
}

const std::vector<TDocType>& TfmARAPSLPH::DoDocTypes() const {
    return DocTypesOf(ModuleCode());
}

// Stored on each type choice so that the SE remap in DoListingOptions leaves the status pass with
// the original name.
void TfmARAPSLPH::DoTypeChosen() {
    unmappedBizObject_ = BizObjectName();
}

// The base's fields come first, then each frame's choice. The company choice comes from the
// ledger's visible frame.
TDocReportInput TfmARAPSLPH::ReportInput() const {
    TDocReportInput in;
    ReadWindowInput(in);
    in.ModuleCode = ModuleCode();
    in.BuildNo = buildNo_;
    in.Agent = ChoiceOf(*frRSAgent);
    in.Area = ChoiceOf(*frRSArea);
    in.Company = ChoiceOf(IsCustomerModule(ModuleCode()) ? *frRSARCustomer : *frRSAPSupplier);
    in.Currency = ChoiceOf(*frRSCurrency);
    in.DocProject = ChoiceOf(*frRSDocProject);
    // Read even on builds that hide the frame; BuildDocReportParams drops it there.
    in.CompanyCategory = ChoiceOf(*frRSCompanyCategory);
    in.DocNo = ChoiceOf(*frRSDocNo);
    return in;
}

std::vector<TReportParam> TfmARAPSLPH::DoReportParams() const {
    return BuildDocReportParams(ReportInput());
}

// By default the export and the status pass use the same business object; only the SE edition
// separates them.
TListingExport::TOptions TfmARAPSLPH::DoListingOptions(const std::string& edition) {
    TListingExport::TOptions options;
    options.Edition = edition;
    options.BizObject = BizObjectName();
    options.StatusBizObject = unmappedBizObject_;
    options.DocTypeText = edDocType->currentText().toStdString();
    options.WithStatus = cxCBStatus->isChecked();
    // For example, SL with Cash Sales (index 4) exports as AR_IV, while Extra Delivery Order
    // (index 5) shows the notice and keeps its own name.
    if (options.Edition == EditionSE) {
        TSERemap remap = RemapSEBizObject(ModuleCode(), edDocType->currentIndex(), BizObjectName());
        if (!remap.Supported)
            ShowInformation(SSENotSupported);
        options.BizObject = remap.BizObject;
    }
    return options;
}

// Every documents command creates a new TfmARAPSLPH owned by the given component.
void RegisterDocumentsWindow() {
    RegisterExportWindow(TExportWindowKind::Documents,
                         [](TComponent* owner) -> TForm* { return NewComponent<TfmARAPSLPH>(owner); });
    // Keyboard navigation is on for the whole run from here; the framework's start-up has made its
    // controllers already, which a static initialiser could not rely on.
    SetVirtualKeysEnabled(true);
}
