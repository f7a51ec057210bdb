// The GL documents window on the real main window over a small demo company.

#include "workbench/windows/fmGLUnit.h"

#include "framework/FileCtrlEx.h"
#include "platform/ui/Bars.h"
#include "tests/workbench/ui/windows/DocumentWindowTestSupport.h"
#include "workbench/windows/fmGLState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// The options store asks for export status: the GL window must not take it.
const std::string StoreWithStatus = OptionsStore(true);

// Fixture for the GL documents window. It runs on a company prepared by PrepareCompany, with a
// store that asks for export status.
class GLWindow : public TDocumentWindowFixture {
protected:
    // Twelve documents of every family; the first receipt and payment come from other documents.
    GLWindow() : TDocumentWindowFixture({.Kind = TExportWindowKind::GL, .RegisterWindow = RegisterGLWindow}) {
        company_.documents = 37 * 12;
    }
    // First every FromDocType is cleared and every document is marked unexported. Then the lowest
    // DocKey of each DocType is given FromDocType 'PM', which keeps it out of the FromDocType IS
    // NULL lists. Finally the highest DocKey of each DocType is marked as exported.
    void PrepareCompany() override {
        Exec("UPDATE GL_CB SET FromDocType = NULL, UDF_Exported = 'F'");
        Exec("UPDATE GL_CB SET FromDocType = 'PM' WHERE DocKey IN (SELECT MIN(DocKey) FROM GL_CB GROUP BY "
             "DocType)");
        Exec("UPDATE GL_CB SET UDF_Exported = 'T' WHERE DocKey IN (SELECT MAX(DocKey) FROM GL_CB GROUP BY "
             "DocType)");
    }
    // The store is written after the base SetUp, so the window finds a store that asks for export
    // status.
    void SetUp() override {
        TDocumentWindowFixture::SetUp();
        WriteStore(StoreWithStatus);
    }
    // Opens the window through the main window's GL command.
    TfmGL* Open() { return OpenWindow<TfmGL>(&TfmMain::actGLExecute); }
};

TEST_F(GLWindow, OpensWithItsTypesFramesAndLookups) {
    TfmGL* fm = Open();
    EXPECT_EQ(fm->Caption(), "GL Documents...");
    EXPECT_EQ(fm->ModuleCode(), "");
    // The window offers four types, in the order Receipt, Payment, Journal and Foreign Bank
    // Adjustment.
    ASSERT_EQ(fm->edDocType->count(), 4);
    const char* names[] = {"Receipt Voucher", "Payment Voucher", "Journal Voucher",
                           "Foreign Bank Adjustment"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(fm->edDocType->itemText(i).toStdString(), names[i]);
    ExpectOpenedWithoutAType(fm);
    // The store asks for export status; this window starts unticked all the same.
    EXPECT_FALSE(fm->cxCBStatus->isChecked());
    EXPECT_EQ(fm->cxCBStatus->text().toStdString(), " With Export Status");
    // The alpha byte is masked off, so only the RGB bits of the background colour are compared.
    EXPECT_EQ(fm->palette().color(QPalette::Window).rgb() & 0xFFFFFF, 0xDCFFDCu);
    EXPECT_EQ(fm->size(), QSize(610, 220));
    EXPECT_TRUE(fm->frRSDocNo->isVisibleTo(fm));
    EXPECT_FALSE(fm->frRSGLJEDocNo->isVisibleTo(fm));
    // The two document-number frames share one geometry, so swapping them keeps the field in the
    // same place.
    EXPECT_EQ(fm->frRSDocNo->geometry(), fm->frRSGLJEDocNo->geometry());

    // Each frame is checked for its caption, its lookup dataset and the field it uses.
    ExpectFramesBound({
        {fm->frRSDocNo, "DocNo", &dm_->cdsDocNo, "DocNo"},
        {fm->frRSGLJEDocNo, "DocNo", &dm_->cdsDocNo, "DocNo"},
        {fm->frRSCurrency, "Currency", &dm_->cdsCurrency, "Code"},
        {fm->frRSDocProject, "Doc Project", &dm_->cdsProject, "Code"},
        {fm->frRSPaymentMethod, "Payment Method", &dm_->cdsPMMethod, "Code"},
    });
    // The GL and general lists are loaded at creation.
    EXPECT_GT(dm_->cdsPMMethod.RecordCount(), 0);
    EXPECT_GT(dm_->cdsCurrency.RecordCount(), 0);
    EXPECT_GT(dm_->cdsProject.RecordCount(), 0);
    EXPECT_GE(main_->dxBarListWindows->Items().IndexOfObject(fm), 0);
    ExpectNoMessages();

    // Closing neither reads nor writes the store's export status.
    fm->Close();
    QApplication::processEvents();
    EXPECT_EQ(ReadFileBytes(StorePath()), StoreWithStatus);
}

TEST_F(GLWindow, ChoosingTypesSwapsTheDocumentNumberFramesAndLoadsTheirList) {
    TfmGL* fm = Open();
    // The range is switched off, so each document-number list holds every matching document.
    fm->frDateSelector->SetDateSelected(false);
    struct TCase {
        int index;
        const char* report;
        const char* biz;
        const char* glType;
        const char* count; // what the document-number list holds
    } cases[] = {
        {2, "GL.JE.RO", "GL_JE", "JE", "SELECT COUNT(*) FROM GL_JE"},
        {0, "GL.CB.RO", "GL_OR", "OR",
         "SELECT COUNT(*) FROM GL_CB WHERE DocType='OR' AND FromDocType IS NULL"},
        {3, "GL.BA.RO", "GL_BA", "BA", "SELECT COUNT(*) FROM GL_BA"},
        {1, "GL.CB.RO", "GL_PV", "PV",
         "SELECT COUNT(*) FROM GL_CB WHERE DocType='PV' AND FromDocType IS NULL"},
        {2, "GL.JE.RO", "GL_JE", "JE", "SELECT COUNT(*) FROM GL_JE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // Whatever was picked in the frame on show goes with the switch.
        TfrRecordSelector* before = fm->frRSDocNo->isVisibleTo(fm) ? fm->frRSDocNo : fm->frRSGLJEDocNo;
        before->State().SetText("PICKED");
        ASSERT_TRUE(before->IsSelected());
        fm->edDocType->setCurrentIndex(c.index);
        // Indices 0 and 1 are the cash types, which use frRSDocNo, the payment method and the
        // project. Indices 2 and 3 use the GL JE frame instead. The last case switches back to JE
        // to check the swap in reverse.
        bool cash = c.index < 2;
        TfrRecordSelector* shown = cash ? fm->frRSDocNo : fm->frRSGLJEDocNo;
        TfrRecordSelector* hidden = cash ? fm->frRSGLJEDocNo : fm->frRSDocNo;
        EXPECT_TRUE(shown->isVisibleTo(fm));
        EXPECT_FALSE(hidden->isVisibleTo(fm));
        EXPECT_FALSE(shown->IsSelected());
        // The shown frame takes tab position 2 and the hidden one moves to 8.
        EXPECT_EQ(fm->TabOrderOf(shown), 2);
        EXPECT_EQ(fm->TabOrderOf(hidden), 8);
        EXPECT_EQ(fm->frRSPaymentMethod->isVisibleTo(fm), cash);
        EXPECT_EQ(fm->frRSDocProject->isVisibleTo(fm), cash);
        EXPECT_EQ(fm->frRSCurrency->isVisibleTo(fm), c.index != 3);
        EXPECT_EQ(fm->ReportObjectName(), c.report);
        EXPECT_EQ(fm->BizObjectName(), c.biz);
        EXPECT_EQ(fm->GLDocType(), c.glType);
        EXPECT_TRUE(fm->btnExportFile->isEnabled());
        // Counts come from SQL. The cash lists leave out the documents that came from other
        // documents.
        EXPECT_EQ(dm_->cdsDocNo.RecordCount(), Count(c.count));
        EXPECT_EQ(shown->LookupDataSet(), &dm_->cdsDocNo);
    }

    // A ticked range narrows the list to the vouchers dated in it.
    ExpectTheRangeNarrowsTheList(fm, 0, EncodeDate(2026, 1, 1), EncodeDate(2026, 6, 30), "GL_CB",
                                 "DocType='OR' AND FromDocType IS NULL");
    ExpectNoMessages();
}

TEST_F(GLWindow, ExportRunsTheReportOfTheChosenTypeAndMarksWhatItWrote) {
    TfmGL* fm = Open();
    fm->frDateSelector->SetDateSelected(false);
    struct TCase {
        int index;
        bool status;
        std::vector<std::string> params;
        const char* exported;
        const char* markedAfter;
    } cases[] = {
        {0,
         true,
         {"SelectDate", "DateFrom", "DateTo", "DocType", "AllCurrency", "CurrencyData", "DocumentData",
          "AllDocument", "AllItemProject", "AllDocProject", "DocProjectData", "AllPaymentMethod",
          "PaymentMethodData", "IncludeCancelled", "PrintDocumentStyle", "AllItemArea", "AllItemAgent",
          "AllDocArea", "AllDocAgent"},
         "SELECT 'GL_OR.' || DocNo || '.xml' FROM GL_CB WHERE DocType='OR' AND FromDocType IS NULL",
         "SELECT DocNo FROM GL_CB WHERE DocType='OR' AND FromDocType IS NULL"},
        {3,
         false,
         {"SelectDate", "DateFrom", "DateTo", "DocType", "DocumentData", "AllDocument", "AllItemProject",
          "IncludeCancelled", "PrintDocumentStyle", "AllItemArea", "AllItemAgent", "AllDocArea",
          "AllDocAgent"},
         "SELECT 'GL_BA.' || DocNo || '.xml' FROM GL_BA",
         "SELECT DocNo FROM GL_BA WHERE UDF_Exported='T'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        fm->edDocType->setCurrentIndex(c.index);
        fm->cxCBStatus->setChecked(c.status);
        std::set<std::string> expected = ArchiveOf(c.exported);
        // Captured before the export. With status ticked (case 0), every OR document with a null
        // FromDocType ends up marked. With status unticked (case 3), only the rows marked in
        // PrepareCompany remain.
        const std::set<std::string> marked = Rows(c.markedAfter);
        // For index 0 this builds "SELECT DocNo FROM GL_CB WHERE DocType='OR' AND
        // UDF_Exported='T'". For index 3 it builds "... FROM GL_BA WHERE UDF_Exported='T'".
        const std::string table = c.index < 2 ? "GL_CB" : fm->BizObjectName();
        const std::string scope = c.index < 2 ? " WHERE DocType='" + fm->GLDocType() + "' AND " : " WHERE ";
        const std::string archive = dir_ + "/gl" + std::to_string(c.index) + ".zip";
        ExportInto(fm, archive);

        // Both the names and their order must match exactly.
        EXPECT_EQ(ReportParamNames(), c.params);
        bool sentType = false;
        // Some Param.AsString call must end with the window's GL document type, for example "OR".
        for (const THostCall& call : THostDiagnostics::Instance().CallsOf("Param.AsString"))
            sentType = sentType || (!call.args.empty() && call.args.back() == fm->GLDocType());
        EXPECT_TRUE(sentType);
        EXPECT_TRUE(fm->ReportObject().IsObject());
        EXPECT_EQ(ArchiveNames(archive), expected);
        EXPECT_EQ(Rows("SELECT DocNo FROM " + table + scope + "UDF_Exported='T'"), marked);
        ExpectZipDialogAndSuccess();
    }
    EXPECT_EQ(script_->Unexpected(), 0);
}

} // namespace
