/*
 * Builds the GL documents window on top of the document export base. The constructor adds the
 * journal document-number, currency, project and payment-method selectors. The base calls the Do*
 * overrides, which pass the combo index to the fmGLState functions. Choosing a type runs
 * DoTypeChosen, which shows or hides frames, swaps the cash book and journal document-number
 * selectors and rebuilds the tab order. ReportInput then reads whichever document-number selector
 * the type index picks. tabOrder_ keeps the current order so that TabOrderOf can answer from it.
 */
#include "workbench/windows/fmGLUnit.h"

#include "platform/ui/TabOrder.h"
#include "workbench/Workbench.Definitions.h"
#include "workbench/lookups/SqlComLookupUnit.h"
#include "workbench/lookups/dmSQLUnit.h"
#include "workbench/selectors/frCurrencySelectorUnit.h"
#include "workbench/selectors/frDateSelectorUnit.h"
#include "workbench/selectors/frGLJEDocNoSelectorUnit.h"
#include "workbench/selectors/frPaymentMethodSelectorUnit.h"
#include "workbench/selectors/frProjectSelectorUnit.h"
#include "workbench/windows/fmGLState.h"
#include "workbench/windows/fmMainUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <algorithm>

TfmGL::TfmGL(TComponent* owner)
    : TfmDocumentExportBase(
          owner, {.StatusTop = 152, .ClientHeight = 186, .Height = 220, .DesignColor = GLWindowColor}) {
    setObjectName("fmGL");
    QWidget* client = Client();
    // The journal frame takes the cash book frame's place, so it starts hidden, and the tab order
    // starts with the cash book frame ahead of it.
    frRSGLJEDocNo =
        PlaceSelector(NewComponent<TfrGLJEDocNoSelector>(this, client), "frRSGLJEDocNo", "DocNo", 8, 92);
    frRSGLJEDocNo->hide();
    frRSCurrency =
        PlaceSelector(NewComponent<TfrCurrencySelector>(this, client), "frRSCurrency", "Currency", 8, 122);
    frRSDocProject = PlaceSelector(NewComponent<TfrProjectSelector>(this, client), "frRSDocProject",
                                   "Doc Project", 310, 10);
    frRSPaymentMethod = PlaceSelector(NewComponent<TfrPaymentMethodSelector>(this, client),
                                      "frRSPaymentMethod", "Payment Method", 310, 40);
    SetTabOrder(false);

    // FormCreate runs last, once every selector has been placed and the first tab order is set.
    FormCreate();
}

void TfmGL::DoSetupLookups() {
    // Lookup data is fetched only when the SQL data module exists. Without it the window still
    // opens.
    if (dmSQL) {
        dmSQL->GetData("GL");
        dmSQL->GetData("Tools");
    }
}

void TfmGL::SetupLookups() {
    TSqlComLookup* lookup = GetSqlComLookup();
    // Without a lookup form each frame is bound to a null grid rather than skipped.
    BindSelector(*frRSDocNo, lookup ? lookup->gvGLCB : nullptr, "DocNo");
    BindSelector(*frRSGLJEDocNo, lookup ? lookup->gvGLJE : nullptr, "DocNo");
    BindSelector(*frRSPaymentMethod, lookup ? lookup->gvPaymentMethod : nullptr, "Code");
    BindSelector(*frRSCurrency, lookup ? lookup->gvCurrency : nullptr, "Code");
    BindSelector(*frRSDocProject, lookup ? lookup->gvProject : nullptr, "Code");
}

const std::vector<TDocType>& TfmGL::DoDocTypes() const {
    return GLDocTypes();
}

void TfmGL::SetTabOrder(bool journalDocNo) {
    // For example, with journalDocNo true, frRSGLJEDocNo takes third place and frRSDocNo goes to
    // the end of the order.
    TfrRecordSelector* shown = journalDocNo ? frRSGLJEDocNo : frRSDocNo;
    TfrRecordSelector* hidden = journalDocNo ? frRSDocNo : frRSGLJEDocNo;
    // The shown document-number frame comes third, the hidden one last.
    tabOrder_ = {edDocType,         frDateSelector, shown,      frRSCurrency, frRSDocProject,
                 frRSPaymentMethod, btnExportFile,  cxCBStatus, hidden};
    ::SetTabOrder(tabOrder_);
}

// Found by pointer in the order SetTabOrder last built. Before a type swaps the frames, the
// journal frame answers 8.
int TfmGL::TabOrderOf(const QWidget* control) const {
    auto it = std::find(tabOrder_.begin(), tabOrder_.end(), control);
    return it == tabOrder_.end() ? -1 : static_cast<int>(it - tabOrder_.begin());
}

void TfmGL::DoTypeChosen() {
    TGLFrameLayout layout = GLFrameLayout(edDocType->currentIndex());
    frRSPaymentMethod->setVisible(layout.PaymentMethod);
    frRSDocProject->setVisible(layout.DocProject);
    frRSCurrency->setVisible(layout.Currency);
    // Taken from the business object name, e.g. "JE" for a journal voucher; GLDocType() returns
    // it.
    glDocType_ = GLDocTypeOf(BizObjectName());
    // The frames are swapped before the list loads, so that a failed load never leaves the report
    // reading a hidden frame.
    if (layout.JournalDocNo) {
        // Only types 0..3 reach this branch, so index -1 keeps whichever frame was last shown.
        bool journal = *layout.JournalDocNo;
        TfrRecordSelector* shown = journal ? frRSGLJEDocNo : frRSDocNo;
        TfrRecordSelector* hidden = journal ? frRSDocNo : frRSGLJEDocNo;
        shown->show();
        // The newly shown frame starts unticked, which the report reads as AllDocument true, so a
        // selection left in it earlier cannot narrow the report.
        shown->edSelect()->setChecked(false);
        hidden->hide();
        SetTabOrder(journal);
    }
}

std::string TfmGL::DoDocNoFilter() const {
    return GLDocNoFilter(edDocType->currentIndex(), frDateSelector->IsDateSelected(),
                         TfrDateSelector::EditDate(*frDateSelector->edDateFrom()),
                         TfrDateSelector::EditDate(*frDateSelector->edDateTo()));
}

TGLReportInput TfmGL::ReportInput() const {
    TGLReportInput in;
    ReadWindowInput(in);
    in.TypeIndex = edDocType->currentIndex();
    in.Currency = ChoiceOf(*frRSCurrency);
    // Chosen by the type index, not by the frame that is visible; index -1 reads the journal
    // frame.
    in.DocNo = ChoiceOf(IsCashBookType(in.TypeIndex) ? *frRSDocNo : *frRSGLJEDocNo);
    in.DocProject = ChoiceOf(*frRSDocProject);
    in.PaymentMethod = ChoiceOf(*frRSPaymentMethod);
    return in;
}

std::vector<TReportParam> TfmGL::DoReportParams() const {
    return BuildGLReportParams(ReportInput());
}

TListingExport::TOptions TfmGL::DoListingOptions(const std::string& edition) {
    // The status checkbox decides whether journals are filtered on export status; receipts and
    // payments ignore it.
    return GLExportOptions(edDocType->currentIndex(), BizObjectName(), edDocType->currentText().toStdString(),
                           edition, cxCBStatus->isChecked());
}

void RegisterGLWindow() {
    // The factory creates a new window on each call, and the main window shows it.
    RegisterExportWindow(TExportWindowKind::GL,
                         [](TComponent* owner) -> TForm* { return NewComponent<TfmGL>(owner); });
}
