/*
 * Builds one export window for four ledgers and takes its frames, colour and types from the module
 * code. Construction places the frames, wires the type combo and the Export button, then loads
 * defaults and lookups inside one try, so a failure is shown and construction goes on. Choosing a
 * type splits its entry into report and business object and reloads the document-number list.
 * Export runs the report with parameters read from the frames and hands the listing to a listing
 * export, remapped for the SE edition. The export status choice is read from the options store at
 * creation and written back at destruction.
 */
#include "workbench/fmARAPSLPHUnit.h"

#include "framework/StrUtilsEx.h"
#include "framework/VirtualKey.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TabOrder.h"
#include "workbench/SqlComLookupUnit.h"
#include "workbench/Workbench.Definitions.h"
#include "workbench/Workbench.Helpers.h"
#include "workbench/Workbench.Options.h"
#include "workbench/dmSQLUnit.h"
#include "workbench/fmARAPSLPHState.h"
#include "workbench/fmMainUnit.h"
#include "workbench/frAPSupplierSelectorUnit.h"
#include "workbench/frARCustomerSelectorUnit.h"
#include "workbench/frAgentSelectorUnit.h"
#include "workbench/frAreaSelectorUnit.h"
#include "workbench/frCoCategorySelectorUnit.h"
#include "workbench/frCurrencySelectorUnit.h"
#include "workbench/frDateSelectorUnit.h"
#include "workbench/frDocNoSelectorUnit.h"
#include "workbench/frProjectSelectorUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>

TfmARAPSLPH::TfmARAPSLPH(TComponent* owner) : TfmExportBase(owner) {
    setObjectName("fmARAPSLPH");
    QWidget* client = Client();
    const TDocTypeHeader header = MakeDocTypeHeader(client);
    Label1 = header.Label;
    edDocType = header.DocType;
    frDateSelector = header.Dates;

    frRSDocNo = PlaceSelector(NewComponent<TfrDocNoSelector>(this, client), "frRSDocNo", "DocNo", 8, 92);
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

    btnExportFile = new QPushButton("&Export", client);
    btnExportFile->setObjectName("btnExportFile");
    btnExportFile->setCursor(Qt::PointingHandCursor);
    // Export stays disabled until a type with non-blank text is chosen, through
    // edDocTypePropertiesChange.
    btnExportFile->setEnabled(false);
    btnExportFile->setGeometry(500, 180, 96, 27);
    cxCBStatus = new QCheckBox(" With Export Status", client);
    cxCBStatus->setObjectName("cxCBStatus");
    cxCBStatus->setGeometry(310, 182, 180, 23);
    SetClientSize(604, 215);

    // On each type change the document-number list is reloaded first, then Export is enabled or
    // disabled from the new text.
    QObject::connect(edDocType, &QComboBox::currentIndexChanged, edDocType, [this] {
        edDocTypePropertiesEditValueChanged();
        edDocTypePropertiesChange();
    });
    QObject::connect(btnExportFile, &QPushButton::clicked, btnExportFile, [this] { btnExportFileClick(); });

    FormCreate();
    // The two company frames share one place: only the ledger's own shows, also when a creation step
    // below fails.
    ShowLedgerFrame();
    try {
        TfmMain* main = fmMain();
        // The working date sets the default range to its whole month: a working date inside March
        // gives the first to the last day of March.
        workingDate_ = WorkingDate();
        buildNo_ = main ? main->BuildNo() : Variant();
        edition_ = main ? main->Edition() : std::string();
        frDateSelector->SetDateSelected(true);
        frDateSelector->SetDateFrom(FirstDayOfMonth(workingDate_));
        frDateSelector->SetDateTo(LastDayOfMonth(workingDate_));
        cxCBStatus->setChecked(ReadOptionBool("Common\\QuorvelExportOptions", "WithStatus"));
        SetupLookups();
        if (SubWindow())
            SubWindow()->resize(610, 250);
        else
            resize(610, 250);
        // Types are filled last, once the build number, edition and lookups are in place.
        FillDocTypes();
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
    // The order the user tabs through: type, dates, frames, Export, status, then the hidden
    // company frame of the other ledger.
    bool customers = IsCustomerModule(ModuleCode());
    // The ledger frame that is not shown is placed at the end of the tab chain.
    SetTabOrder({edDocType, frDateSelector, frRSDocNo, customers ? frRSARCustomer : frRSAPSupplier, frRSAgent,
                 frRSArea, frRSCompanyCategory, frRSCurrency, frRSDocProject, btnExportFile, cxCBStatus,
                 customers ? frRSAPSupplier : frRSARCustomer});
}

TfmARAPSLPH::~TfmARAPSLPH() {
    // Before the frame's destructor takes the window out of the window list.
    FormDestroy();
}

void TfmARAPSLPH::FormDestroy() noexcept {
    try {
        // Both layers of errors are caught because the method is noexcept: an exception leaving it
        // would end the program.
        WriteOption("Common\\QuorvelExportOptions", "WithStatus", Variant(cxCBStatus->isChecked()));
    } catch (const std::exception& e) {
        try {
            ShowError(e.what());
        } catch (...) {
            // Nowhere left to tell it; the window goes all the same.
        }
    }
}

void TfmARAPSLPH::DoSetupLookups() {
    // With no data module nothing is loaded; the same check guards every GetData call in this
    // window.
    if (dmSQL)
        dmSQL->GetData("Tools");
}

void TfmARAPSLPH::SetupLookups() {
    TSqlComLookup* lookup = GetSqlComLookup();
    bool customers = IsCustomerModule(ModuleCode());
    if (dmSQL)
        dmSQL->GetData(customers ? "AR" : "AP");
    // With no lookup, each frame is bound to null with its key field.
    BindSelector(customers ? *frRSARCustomer : *frRSAPSupplier,
                 lookup ? (customers ? lookup->gvARCustomer : lookup->gvAPSupplier) : nullptr, "Code");
    ShowLedgerFrame();
    BindSelector(*frRSDocNo, lookup ? lookup->gvARIV : nullptr, "DocNo");
    BindSelector(*frRSAgent, lookup ? lookup->gvAgent : nullptr, "Code");
    BindSelector(*frRSArea, lookup ? lookup->gvArea : nullptr, "Code");
    BindSelector(*frRSCurrency, lookup ? lookup->gvCurrency : nullptr, "Code");
    BindSelector(*frRSDocProject, lookup ? lookup->gvProject : nullptr, "Code");
    // Below build 449 the company-category frame is neither shown nor bound here.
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

void TfmARAPSLPH::FillDocTypes() {
    SetDesignColor(DocWindowColor(ModuleCode()));
    // Both the colour and the combo follow the module code; an unknown code gives an empty combo,
    // and so a disabled Export.
    FillDocTypeCombo(*edDocType, DocTypesOf(ModuleCode()));
    edDocTypePropertiesChange();
}

std::string TfmARAPSLPH::GetDocTypeEntry() const {
    // Reads the combo's current index, so the combo's order must match DocTypesOf's table.
    return ::GetDocTypeEntry(ModuleCode(), edDocType->currentIndex());
}

std::string TfmARAPSLPH::GetSelectionText(TfrRecordSelector& frame) const {
    return SelectionTextOf(frame, edition_);
}

void TfmARAPSLPH::edDocTypePropertiesEditValueChanged() {
    try {
        // The filter uses the raw editor values; DocNoFilter turns cleared ends into open ones.
        std::string filter = DocNoFilter(frDateSelector->IsDateSelected(),
                                         TfrDateSelector::EditDate(*frDateSelector->edDateFrom()),
                                         TfrDateSelector::EditDate(*frDateSelector->edDateTo()));
        std::string entry = GetDocTypeEntry();
        // For example, SL with Sales Order chosen gives the entry Sales.SO.RO;SL_SO;, so
        // reportObject_ is Sales.SO.RO and bizObject_ is SL_SO. With nothing chosen the entry is
        // empty and so are both names.
        reportObject_ = GetSemicolonItem(entry, 0);
        bizObject_ = GetSemicolonItem(entry, 1);
        // The unmapped copy keeps the entry's own name for the export status, even when an SE
        // remap changes the name the export writes.
        unmappedBizObject_ = bizObject_;
        // A blank business object loads nothing and leaves the document-number frame on its
        // earlier data set.
        if (!Trim(bizObject_).empty() && dmSQL) {
            dmSQL->GetData(ModuleCode(), bizObject_, filter);
            frRSDocNo->SetLookupDataSet(&dmSQL->cdsDocNo);
        }
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

void TfmARAPSLPH::edDocTypePropertiesChange() {
    btnExportFile->setEnabled(!Trim(edDocType->currentText().toStdString()).empty());
}

TDocReportInput TfmARAPSLPH::ReportInput() const {
    TDocReportInput in;
    in.ModuleCode = ModuleCode();
    in.Edition = edition_;
    in.BuildNo = buildNo_;
    in.SelectDate = frDateSelector->IsDateSelected();
    in.DateFrom = TfrDateSelector::EditDate(*frDateSelector->edDateFrom());
    in.DateTo = TfrDateSelector::EditDate(*frDateSelector->edDateTo());
    // Each frame gives its tick and its selection text in this window's edition form.
    auto choice = [this](TfrRecordSelector* f) {
        return TFrameChoice{f->IsSelected(), GetSelectionText(*f)};
    };
    in.Agent = choice(frRSAgent);
    in.Area = choice(frRSArea);
    // Company comes from whichever ledger frame the module shows.
    in.Company = choice(IsCustomerModule(ModuleCode()) ? frRSARCustomer : frRSAPSupplier);
    in.Currency = choice(frRSCurrency);
    in.DocProject = choice(frRSDocProject);
    in.CompanyCategory = choice(frRSCompanyCategory);
    in.DocNo = choice(frRSDocNo);
    return in;
}

std::string TfmARAPSLPH::RunReport() {
    // The parameters are built anew from the frames on every run, and report_ receives the run's
    // report object.
    return CalculateReportListing(BizApp(), reportObject_, BuildDocReportParams(ReportInput()), &report_);
}

std::unique_ptr<TExportRun> TfmARAPSLPH::ExportRecords() {
    // The report runs first, so the listing and report_ exist before the SE message can show.
    std::string listing = RunReport();
    TListingExport::TOptions options;
    options.Edition = GetVersionInfoString("InternalName");
    options.BizObject = bizObject_;
    // StatusBizObject keeps the name from the type's entry, while BizObject may be remapped below.
    options.StatusBizObject = unmappedBizObject_;
    options.DocTypeText = edDocType->currentText().toStdString();
    options.WithStatus = cxCBStatus->isChecked();
    // For example, SE with SL Debit Note sends AR_DN, while SE with SL Sales Order shows the
    // not-supported message and keeps SL_SO.
    if (options.Edition == EditionSE) {
        TSERemap remap = RemapSEBizObject(ModuleCode(), edDocType->currentIndex(), bizObject_);
        if (!remap.Supported)
            ShowInformation(SSENotSupported);
        options.BizObject = remap.BizObject;
    }
    return std::make_unique<TListingExport>(BizApp(), std::move(listing), std::move(options));
}

void TfmARAPSLPH::btnExportFileClick() {
    RunExport([this] { return ExportRecords(); });
}

void RegisterDocumentsWindow() {
    RegisterExportWindow(TExportWindowKind::Documents,
                         [](TComponent* owner) -> TForm* { return NewComponent<TfmARAPSLPH>(owner); });
    // Keyboard navigation is on for the whole run from here; the framework's start-up has made its
    // controllers already, which a static initialiser could not rely on.
    SetVirtualKeysEnabled(true);
}
