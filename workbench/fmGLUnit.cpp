/*
 * Builds the GL export window, whose behaviour follows the document-type combo. A change of type
 * runs edDocTypePropertiesEditValueChanged and then edDocTypePropertiesChange. That pair reads the
 * entry into the report and business object names and shows the frames that type needs. It swaps
 * the two document-number frames and reloads the document-number list. The Export button runs the
 * report with the current frame choices through ReportInput, then hands the listing to a
 * TListingExport built from GLExportOptions. The chosen type, the stored object names and
 * tabOrder_ are the state these steps share.
 */
#include "workbench/fmGLUnit.h"

#include "framework/StrUtilsEx.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TabOrder.h"
#include "workbench/SqlComLookupUnit.h"
#include "workbench/Workbench.Definitions.h"
#include "workbench/Workbench.Helpers.h"
#include "workbench/dmSQLUnit.h"
#include "workbench/fmGLState.h"
#include "workbench/fmMainUnit.h"
#include "workbench/frCurrencySelectorUnit.h"
#include "workbench/frDateSelectorUnit.h"
#include "workbench/frDocNoSelectorUnit.h"
#include "workbench/frGLJEDocNoSelectorUnit.h"
#include "workbench/frPaymentMethodSelectorUnit.h"
#include "workbench/frProjectSelectorUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>

#include <algorithm>

namespace {

// $DCFFDC, a pale green; the same bytes in either colour order.
constexpr uint32_t GLWindowColor = 14483420u;

} // namespace

// Each frame is placed at a fixed client position. The journal frame shares the DocNo frame's
// place and starts hidden, which matches the tab order set with false.
TfmGL::TfmGL(TComponent* owner) : TfmExportBase(owner) {
    setObjectName("fmGL");
    QWidget* client = Client();
    const TDocTypeHeader header = MakeDocTypeHeader(client);
    Label1 = header.Label;
    edDocType = header.DocType;
    frDateSelector = header.Dates;

    frRSDocNo = PlaceSelector(NewComponent<TfrDocNoSelector>(this, client), "frRSDocNo", "DocNo", 8, 92);
    frRSGLJEDocNo =
        PlaceSelector(NewComponent<TfrGLJEDocNoSelector>(this, client), "frRSGLJEDocNo", "DocNo", 8, 92);
    frRSGLJEDocNo->hide();
    frRSCurrency =
        PlaceSelector(NewComponent<TfrCurrencySelector>(this, client), "frRSCurrency", "Currency", 8, 122);
    frRSDocProject = PlaceSelector(NewComponent<TfrProjectSelector>(this, client), "frRSDocProject",
                                   "Doc Project", 310, 10);
    frRSPaymentMethod = PlaceSelector(NewComponent<TfrPaymentMethodSelector>(this, client),
                                      "frRSPaymentMethod", "Payment Method", 310, 40);

    cxCBStatus = new QCheckBox(" With Export Status", client);
    cxCBStatus->setObjectName("cxCBStatus");
    cxCBStatus->setGeometry(310, 152, 180, 23);
    btnExportFile = new QPushButton("&Export", client);
    btnExportFile->setObjectName("btnExportFile");
    btnExportFile->setCursor(Qt::PointingHandCursor);
    btnExportFile->setEnabled(false);
    btnExportFile->setGeometry(500, 150, 96, 27);
    SetClientSize(604, 186);
    SetColor(GLWindowColor);
    SetTabOrder(false);

    // The value handler runs before the enable check, so the frames and lists are set before the
    // button state follows the new text.
    QObject::connect(edDocType, &QComboBox::currentIndexChanged, edDocType, [this] {
        edDocTypePropertiesEditValueChanged();
        edDocTypePropertiesChange();
    });
    QObject::connect(btnExportFile, &QPushButton::clicked, btnExportFile, [this] { btnExportFileClick(); });

    // Set-up errors are shown in a message rather than thrown, so the window still opens with
    // whatever was set before the failure.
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
        // Runs after the lookups are bound, so any load triggered by filling the combo finds the
        // frames ready.
        FillDocTypes();
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

// Does nothing when the SQL module is absent; otherwise loads the GL and Tools data the lookups
// read.
void TfmGL::DoSetupLookups() {
    if (dmSQL) {
        dmSQL->GetData("GL");
        dmSQL->GetData("Tools");
    }
}

// With no lookup, each frame is bound to no grid instead of failing.
void TfmGL::SetupLookups() {
    TSqlComLookup* lookup = GetSqlComLookup();
    BindSelector(*frRSDocNo, lookup ? lookup->gvGLCB : nullptr, "DocNo");
    BindSelector(*frRSGLJEDocNo, lookup ? lookup->gvGLJE : nullptr, "DocNo");
    BindSelector(*frRSPaymentMethod, lookup ? lookup->gvPaymentMethod : nullptr, "Code");
    BindSelector(*frRSCurrency, lookup ? lookup->gvCurrency : nullptr, "Code");
    BindSelector(*frRSDocProject, lookup ? lookup->gvProject : nullptr, "Code");
}

// Fills the combo, then sets the button's enabled state from the combo text.
void TfmGL::FillDocTypes() {
    FillDocTypeCombo(*edDocType, GLDocTypes());
    edDocTypePropertiesChange();
}

std::string TfmGL::GetDocTypeEntry() const {
    return GetGLDocTypeEntry(edDocType->currentIndex());
}

std::string TfmGL::GetSelectionText(TfrRecordSelector& frame) const {
    return SelectionTextOf(frame, edition_);
}

// Kept in tabOrder_ so TabOrderOf can report places. With journalDocNo true, frRSGLJEDocNo is at
// place 2 and frRSDocNo at place 8.
void TfmGL::SetTabOrder(bool journalDocNo) {
    TfrRecordSelector* shown = journalDocNo ? frRSGLJEDocNo : frRSDocNo;
    TfrRecordSelector* hidden = journalDocNo ? frRSDocNo : frRSGLJEDocNo;
    // The shown document-number frame comes third, the hidden one last.
    tabOrder_ = {edDocType,         frDateSelector, shown,      frRSCurrency, frRSDocProject,
                 frRSPaymentMethod, btnExportFile,  cxCBStatus, hidden};
    ::SetTabOrder(tabOrder_);
}

int TfmGL::TabOrderOf(const QWidget* control) const {
    auto it = std::find(tabOrder_.begin(), tabOrder_.end(), control);
    return it == tabOrder_.end() ? -1 : static_cast<int>(it - tabOrder_.begin());
}

// Order of steps: parse the entry, apply the layout, build the filter from the date frame, swap
// the frames, then load. A blank business object or a missing SQL module skips the load, and the
// lookups keep their old list.
void TfmGL::edDocTypePropertiesEditValueChanged() {
    try {
        const int index = edDocType->currentIndex();
        std::string entry = GetDocTypeEntry();
        reportObject_ = GetSemicolonItem(entry, 0);
        bizObject_ = GetSemicolonItem(entry, 1);
        TGLFrameLayout layout = GLFrameLayout(index);
        frRSPaymentMethod->setVisible(layout.PaymentMethod);
        frRSDocProject->setVisible(layout.DocProject);
        frRSCurrency->setVisible(layout.Currency);
        // Stored for GLDocType; this is the same two-character code that the cash book filter
        // quotes.
        glDocType_ = GLDocTypeOf(bizObject_);
        std::string filter = GLDocNoFilter(index, frDateSelector->IsDateSelected(),
                                           TfrDateSelector::EditDate(*frDateSelector->edDateFrom()),
                                           TfrDateSelector::EditDate(*frDateSelector->edDateTo()));
        // The frames are swapped before the list loads, so that a failed load never leaves the
        // report reading a hidden frame.
        if (layout.JournalDocNo) {
            bool journal = *layout.JournalDocNo;
            TfrRecordSelector* shown = journal ? frRSGLJEDocNo : frRSDocNo;
            TfrRecordSelector* hidden = journal ? frRSDocNo : frRSGLJEDocNo;
            shown->show();
            // The newly shown frame starts unticked, so a selection made under another type is not
            // carried over.
            shown->edSelect()->setChecked(false);
            hidden->hide();
            SetTabOrder(journal);
        }
        if (!Trim(bizObject_).empty() && dmSQL) {
            dmSQL->GetData("GL", bizObject_, filter);
            // Both frames point at the one loaded dataset, whichever of them is shown.
            frRSDocNo->SetLookupDataSet(&dmSQL->cdsDocNo);
            frRSGLJEDocNo->SetLookupDataSet(&dmSQL->cdsDocNo);
        }
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

// The button stays disabled while the combo text is blank.
void TfmGL::edDocTypePropertiesChange() {
    btnExportFile->setEnabled(!Trim(edDocType->currentText().toStdString()).empty());
}

// For a cash book type the document choice comes from frRSDocNo, otherwise from frRSGLJEDocNo. An
// index of -1 counts as not cash book.
TGLReportInput TfmGL::ReportInput() const {
    TGLReportInput in;
    in.TypeIndex = edDocType->currentIndex();
    in.Edition = edition_;
    in.SelectDate = frDateSelector->IsDateSelected();
    in.DateFrom = TfrDateSelector::EditDate(*frDateSelector->edDateFrom());
    in.DateTo = TfrDateSelector::EditDate(*frDateSelector->edDateTo());
    auto choice = [this](TfrRecordSelector* f) {
        return TFrameChoice{f->IsSelected(), GetSelectionText(*f)};
    };
    in.Currency = choice(frRSCurrency);
    in.DocNo = choice(IsCashBookType(in.TypeIndex) ? frRSDocNo : frRSGLJEDocNo);
    in.DocProject = choice(frRSDocProject);
    in.PaymentMethod = choice(frRSPaymentMethod);
    return in;
}

// Runs the chosen report object, keeps the run in report_ for ReportObject, and returns the
// listing.
std::string TfmGL::RunReport() {
    return CalculateReportListing(BizApp(), reportObject_, BuildGLReportParams(ReportInput()), &report_);
}

// The report runs first, so the export covers exactly the rows the current frames select. The
// export edition comes from the build's InternalName version string, not from edition_.
std::unique_ptr<TExportRun> TfmGL::ExportRecords() {
    std::string listing = RunReport();
    TListingExport::TOptions options =
        GLExportOptions(edDocType->currentIndex(), bizObject_, edDocType->currentText().toStdString(),
                        GetVersionInfoString("InternalName"), cxCBStatus->isChecked());
    return std::make_unique<TListingExport>(BizApp(), std::move(listing), std::move(options));
}

void TfmGL::btnExportFileClick() {
    RunExport([this] { return ExportRecords(); });
}

// The factory makes a new window for each open, owned by the given component.
void RegisterGLWindow() {
    RegisterExportWindow(TExportWindowKind::GL,
                         [](TComponent* owner) -> TForm* { return NewComponent<TfmGL>(owner); });
}
