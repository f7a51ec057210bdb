/*
 * Builds the stock assembly and disassembly export window. A change in the document-type combo
 * reads the entry into the report and business object names. It reloads the document-number list
 * with the date filter, then sets the Export button's state from the combo text. Export runs the
 * report with the frames' choices from ReportInput and writes the listing through a TListingExport
 * built from StockExportOptions. Progress for that export is reported through the shared progress
 * popup.
 */
#include "workbench/fmStockUnit.h"

#include "framework/StrUtilsEx.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TabOrder.h"
#include "workbench/SqlComLookupUnit.h"
#include "workbench/Workbench.Definitions.h"
#include "workbench/Workbench.Helpers.h"
#include "workbench/Workbench.Popups.h"
#include "workbench/dmSQLUnit.h"
#include "workbench/fmMainUnit.h"
#include "workbench/fmStockState.h"
#include "workbench/frDateSelectorUnit.h"
#include "workbench/frDocNoSelectorUnit.h"
#include "workbench/frProjectSelectorUnit.h"
#include "workbench/frSTGroupSelectorUnit.h"
#include "workbench/frSTItemBOMSelectorUnit.h"
#include "workbench/frSTLocationSelectorUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>

// Frames sit at fixed client positions, with document number and project on the left and group,
// location and item on the right.
TfmStock::TfmStock(TComponent* owner) : TfmExportBase(owner) {
    setObjectName("fmStock");
    QWidget* client = Client();
    const TDocTypeHeader header = MakeDocTypeHeader(client);
    Label1 = header.Label;
    edDocType = header.DocType;
    frDateSelector = header.Dates;

    frRSDocNo = PlaceSelector(NewComponent<TfrDocNoSelector>(this, client), "frRSDocNo", "DocNo", 8, 92);
    frRSDocProject = PlaceSelector(NewComponent<TfrProjectSelector>(this, client), "frRSDocProject",
                                   "Doc Project", 8, 122);
    frRSSTGroup =
        PlaceSelector(NewComponent<TfrSTGroupSelector>(this, client), "frRSSTGroup", "Stock Group", 310, 10);
    frRSLocation =
        PlaceSelector(NewComponent<TfrSTLocationSelector>(this, client), "frRSLocation", "Location", 310, 40);
    frRSBOMItem =
        PlaceSelector(NewComponent<TfrSTItemBOMSelector>(this, client), "frRSBOMItem", "Stock Item", 310, 70);

    cxCBStatus = new QCheckBox(" W&ith Export Status", client);
    cxCBStatus->setObjectName("cxCBStatus");
    cxCBStatus->setGeometry(310, 154, 180, 23);
    btnExportFile = new QPushButton("&Export", client);
    btnExportFile->setObjectName("btnExportFile");
    btnExportFile->setCursor(Qt::PointingHandCursor);
    btnExportFile->setEnabled(false);
    btnExportFile->setGeometry(500, 152, 96, 27);
    SetClientSize(604, 186);
    SetDesignColor(StockWindowColor);

    // The value handler runs before the enable check, so the list is reloaded before the button
    // follows the new text.
    QObject::connect(edDocType, &QComboBox::currentIndexChanged, edDocType, [this] {
        edDocTypePropertiesEditValueChanged();
        edDocTypePropertiesChange();
    });
    QObject::connect(btnExportFile, &QPushButton::clicked, btnExportFile, [this] { btnExportFileClick(); });

    // Set-up errors are shown rather than thrown, so the window still opens.
    FormCreate();
    try {
        TfmMain* main = fmMain();
        workingDate_ = WorkingDate();
        edition_ = main ? main->Edition() : std::string();
        frDateSelector->SetDateSelected(true);
        // The default range is the whole month of the working date.
        frDateSelector->SetDateFrom(FirstDayOfMonth(workingDate_));
        frDateSelector->SetDateTo(LastDayOfMonth(workingDate_));
        SetupLookups();
        if (SubWindow())
            SubWindow()->resize(610, 220);
        else
            resize(610, 220);
        FillDocTypes();
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
    // Placed after the try block so the tab order is set even when set-up fails part-way.
    SetTabOrder({edDocType, frDateSelector, frRSDocNo, frRSDocProject, frRSSTGroup, frRSLocation, frRSBOMItem,
                 cxCBStatus, btnExportFile});
}

// Loads the Tools and ST data the lookups read; without the SQL module nothing is loaded.
void TfmStock::DoSetupLookups() {
    if (!dmSQL)
        return;
    dmSQL->GetData("Tools");
    dmSQL->GetData("ST");
}

// With no lookup, each frame is bound to no grid.
void TfmStock::SetupLookups() {
    TSqlComLookup* lookup = GetSqlComLookup();
    BindSelector(*frRSDocNo, lookup ? lookup->gvSTASDS : nullptr, "DocNo");
    BindSelector(*frRSLocation, lookup ? lookup->gvSTLocation : nullptr, "Code");
    BindSelector(*frRSSTGroup, lookup ? lookup->gvSTGroup : nullptr, "Code");
    BindSelector(*frRSBOMItem, lookup ? lookup->gvSTBOMItem : nullptr, "Code");
    BindSelector(*frRSDocProject, lookup ? lookup->gvProject : nullptr, "Code");
}

// Fills the combo, then sets the button state from its text.
void TfmStock::FillDocTypes() {
    FillDocTypeCombo(*edDocType, StockDocTypes());
    edDocTypePropertiesChange();
}

std::string TfmStock::GetDocTypeEntry() const {
    return GetStockDocTypeEntry(edDocType->currentIndex());
}

std::string TfmStock::GetSelectionText(TfrRecordSelector& frame) const {
    return SelectionTextOf(frame, edition_);
}

// The filter is built from the date frame before the entry is read. A blank business object or a
// missing SQL module leaves the document-number list as it was.
void TfmStock::edDocTypePropertiesEditValueChanged() {
    try {
        std::string filter = DocNoFilter(frDateSelector->IsDateSelected(),
                                         TfrDateSelector::EditDate(*frDateSelector->edDateFrom()),
                                         TfrDateSelector::EditDate(*frDateSelector->edDateTo()));
        std::string entry = GetDocTypeEntry();
        reportObject_ = GetSemicolonItem(entry, 0);
        bizObject_ = GetSemicolonItem(entry, 1);
        if (!Trim(bizObject_).empty() && dmSQL) {
            // Loads under this window's module code, then points the document-number frame at the
            // loaded dataset.
            dmSQL->GetData(ModuleCode(), bizObject_, filter);
            frRSDocNo->SetLookupDataSet(&dmSQL->cdsDocNo);
        }
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

// The button stays disabled while the combo text is blank.
void TfmStock::edDocTypePropertiesChange() {
    btnExportFile->setEnabled(!Trim(edDocType->currentText().toStdString()).empty());
}

// Takes each frame's tick and its edition-dependent selection text; there is one document-number
// frame for both types.
TStockReportInput TfmStock::ReportInput() const {
    TStockReportInput in;
    in.Edition = edition_;
    in.SelectDate = frDateSelector->IsDateSelected();
    in.DateFrom = TfrDateSelector::EditDate(*frDateSelector->edDateFrom());
    in.DateTo = TfrDateSelector::EditDate(*frDateSelector->edDateTo());
    auto choice = [this](TfrRecordSelector* f) {
        return TFrameChoice{f->IsSelected(), GetSelectionText(*f)};
    };
    in.DocNo = choice(frRSDocNo);
    in.BOMItem = choice(frRSBOMItem);
    in.Location = choice(frRSLocation);
    in.DocProject = choice(frRSDocProject);
    in.STGroup = choice(frRSSTGroup);
    return in;
}

// Runs the chosen report object, keeps the run in report_ for later reading, and returns the
// listing.
std::string TfmStock::RunReport() {
    return CalculateReportListing(BizApp(), reportObject_, BuildStockReportParams(ReportInput()), &report_);
}

// The report runs first so the export covers the rows the frames select. The export edition comes
// from the build's InternalName version string.
std::unique_ptr<TExportRun> TfmStock::ExportRecords() {
    std::string listing = RunReport();
    TListingExport::TOptions options =
        StockExportOptions(bizObject_, edDocType->currentText().toStdString(),
                           GetVersionInfoString("InternalName"), cxCBStatus->isChecked());
    // Status progress goes to the shared progress popup, which is freed when the status pass is
    // done.
    options.StatusProgress = [](const std::string& caption, int maximum, int position) {
        ShowProgressPopup(caption, maximum, position);
    };
    options.StatusDone = [] { FreeProgressPopup(); };
    return std::make_unique<TListingExport>(BizApp(), std::move(listing), std::move(options));
}

void TfmStock::btnExportFileClick() {
    RunExport([this] { return ExportRecords(); });
}

// The factory makes a new window for each open, owned by the given component.
void RegisterStockBOMWindow() {
    RegisterExportWindow(TExportWindowKind::StockBOM,
                         [](TComponent* owner) -> TForm* { return NewComponent<TfmStock>(owner); });
}
