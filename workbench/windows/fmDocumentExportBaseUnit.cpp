/*
 * Shared base of the document export windows: the type combo, the date frame, the document-number
 * frame, the status box and the Export button. Choosing a type splits its entry into the report
 * and business objects, lets the window react, and loads the document-number list into the frames
 * that offer it. FormCreate runs the base steps first, then the window's DoCreate, SetupLookups
 * and FillDocTypes. Export runs the chosen report, wraps the listing in a TListingExport with the
 * window's options, and hands it to RunExport.
 */
#include "workbench/windows/fmDocumentExportBaseUnit.h"

#include "framework/StrUtilsEx.h"
#include "platform/rtl/Scope.h"
#include "platform/ui/Dialogs.h"
#include "workbench/Workbench.Definitions.h"
#include "workbench/Workbench.Helpers.h"
#include "workbench/export/Workbench.Popups.h"
#include "workbench/lookups/dmSQLUnit.h"
#include "workbench/selectors/frDateSelectorUnit.h"
#include "workbench/selectors/frDocNoSelectorUnit.h"
#include "workbench/windows/fmDocumentExportBaseState.h"
#include "workbench/windows/fmMainUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalBlocker>

TfmDocumentExportBase::TfmDocumentExportBase(TComponent* owner, const TLayout& layout)
    : TfmExportBase(owner), height_(layout.Height) {
    QWidget* client = Client();
    Label1 = new QLabel("Documents :", client);
    Label1->setObjectName("Label1");
    Label1->setGeometry(8, 12, 80, 21);
    edDocType = new QComboBox(client);
    edDocType->setObjectName("edDocType");
    edDocType->setEditable(false);
    edDocType->setMaxVisibleItems(9);
    edDocType->setGeometry(90, 10, 214, 23);
    frDateSelector = NewComponent<TfrDateSelector>(this, client);
    frDateSelector->setObjectName("frDateSelector");
    // The date frame keeps its own width and gets only its place and height.
    frDateSelector->setGeometry(8, 38, frDateSelector->width(), 50);
    frRSDocNo = PlaceSelector(NewComponent<TfrDocNoSelector>(this, client), "frRSDocNo", "DocNo", 8, 92);

    cxCBStatus = new QCheckBox(layout.StatusCaption, client);
    cxCBStatus->setObjectName("cxCBStatus");
    cxCBStatus->setGeometry(310, layout.StatusTop, 180, 23);
    btnExportFile = new QPushButton("&Export", client);
    btnExportFile->setObjectName("btnExportFile");
    btnExportFile->setCursor(Qt::PointingHandCursor);
    // Export stays disabled until a type is chosen.
    btnExportFile->setEnabled(false);
    btnExportFile->setGeometry(500, layout.StatusTop - 2, 96, 27);
    SetClientSize(604, layout.ClientHeight);
    if (layout.DesignColor)
        SetDesignColor(*layout.DesignColor);

    // Each change first loads the type's objects and then updates the button.
    QObject::connect(edDocType, &QComboBox::currentIndexChanged, edDocType, [this] {
        edDocTypePropertiesEditValueChanged();
        edDocTypePropertiesChange();
    });
    QObject::connect(btnExportFile, &QPushButton::clicked, btnExportFile, [this] { btnExportFileClick(); });
}

void TfmDocumentExportBase::FormCreate() {
    // The base steps come first, because they read the working date that the month range below is
    // taken from.
    TfmExportBase::FormCreate();
    try {
        TfmMain* main = fmMain();
        // The edition is empty when there is no main window.
        edition_ = main ? main->Edition() : std::string();
        frDateSelector->SetDateSelected(true);
        frDateSelector->SetDateFrom(FirstDayOfMonth(WorkingDate()));
        frDateSelector->SetDateTo(LastDayOfMonth(WorkingDate()));
        DoCreate();
        SetupLookups();
        // When hosted in an MDI subwindow, the subwindow's frame is resized, not the inner form.
        if (SubWindow())
            SubWindow()->resize(610, height_);
        else
            resize(610, height_);
        FillDocTypes();
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

void TfmDocumentExportBase::FillDocTypes() {
    // With signals blocked, clearing and refilling the combo chooses no type and loads no list.
    QSignalBlocker block(edDocType);
    edDocType->clear();
    for (const TDocType& t : DoDocTypes())
        edDocType->addItem(QString::fromUtf8(t.Name));
    edDocType->setCurrentIndex(-1);
    block.unblock();
    // Called by hand, since the blocked signal did not run it, so Export is disabled with nothing
    // chosen.
    edDocTypePropertiesChange();
}

std::string TfmDocumentExportBase::GetDocTypeEntry() const {
    // The combo is filled from DoDocTypes in the same order, so its index matches the list.
    return DocTypeEntryAt(DoDocTypes(), edDocType->currentIndex());
}

std::string TfmDocumentExportBase::GetSelectionText(TfrRecordSelector& frame) const {
    return SelectionTextOf(frame, edition_);
}

TFrameChoice TfmDocumentExportBase::ChoiceOf(TfrRecordSelector& frame) const {
    return TFrameChoice{frame.IsSelected(), GetSelectionText(frame)};
}

void TfmDocumentExportBase::ReadWindowInput(TDocWindowInput& input) const {
    input.Edition = edition_;
    input.SelectDate = frDateSelector->IsDateSelected();
    // Both dates are read whether or not the date tick is set.
    input.DateFrom = TfrDateSelector::EditDate(*frDateSelector->edDateFrom());
    input.DateTo = TfrDateSelector::EditDate(*frDateSelector->edDateTo());
}

std::string TfmDocumentExportBase::DoDocNoFilter() const {
    return DocNoFilter(frDateSelector->IsDateSelected(),
                       TfrDateSelector::EditDate(*frDateSelector->edDateFrom()),
                       TfrDateSelector::EditDate(*frDateSelector->edDateTo()));
}

void TfmDocumentExportBase::edDocTypePropertiesEditValueChanged() {
    try {
        const std::string entry = GetDocTypeEntry();
        // The entry is a semicolon list: item 0 is the report object and item 1 the business
        // object. With nothing chosen both are empty.
        reportObject_ = GetSemicolonItem(entry, 0);
        bizObject_ = GetSemicolonItem(entry, 1);
        DoTypeChosen();
        // With a blank business object, or no lookup module, the objects are still stored but no
        // list is loaded.
        if (!Trim(bizObject_).empty() && dmSQL) {
            dmSQL->GetData(DoDocNoModule(), bizObject_, DoDocNoFilter());
            // Every frame from DoDocNoFrames gets the same cdsDocNo dataset.
            for (TfrRecordSelector* frame : DoDocNoFrames())
                frame->SetLookupDataSet(&dmSQL->cdsDocNo);
        }
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

void TfmDocumentExportBase::edDocTypePropertiesChange() {
    // With index -1 the combo's text is empty, so the button is disabled.
    btnExportFile->setEnabled(!Trim(edDocType->currentText().toStdString()).empty());
}

std::string TfmDocumentExportBase::RunReport() {
    // The wait ends with the report, also when it fails: what the export asks next (the SE
    // edition's notice) must not stand under the wait box.
    TScopeExit endWait([] { FreeWaitMessage(); });
    // report_ takes the report run, which ReportObject exposes afterwards.
    return CalculateReportListing(BizApp(), reportObject_, DoReportParams(), &report_);
}

std::unique_ptr<TExportRun> TfmDocumentExportBase::ExportRecords() {
    std::string listing = RunReport();
    // The edition comes from the program's version information, not from edition_.
    TListingExport::TOptions options = DoListingOptions(GetVersionInfoString("InternalName"));
    return std::make_unique<TListingExport>(BizApp(), std::move(listing), std::move(options));
}

void TfmDocumentExportBase::btnExportFileClick() {
    // The optional result of RunExport is not used here.
    RunExport([this] { return ExportRecords(); });
}
