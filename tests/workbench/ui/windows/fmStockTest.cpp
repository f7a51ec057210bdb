// The stock BOM documents window on the real main window over a small demo company.

#include "workbench/windows/fmStockUnit.h"

#include "framework/FileCtrlEx.h"
#include "platform/ui/Bars.h"
#include "tests/workbench/ui/windows/DocumentWindowTestSupport.h"
#include "tests/workbench/windows/ReportParamsTestSupport.h"
#include "workbench/export/Workbench.Popups.h"
#include "workbench/windows/fmStockState.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// The options store asks for export status: this window must not take it.
const std::string StoreWithStatus = OptionsStore(true);

// What the progress pop-up showed while an export let messages through.
class TPopupWatch {
public:
    TPopupWatch() {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* box = ProgressPopupBox()) {
                titles.insert(box->windowTitle().toStdString());
                if (QProgressBar* bar = ProgressPopupBar())
                    maximum = std::max(maximum, bar->maximum());
            }
        });
        timer_.start();
    }
    std::set<std::string> titles;
    int maximum = 0;

private:
    QTimer timer_;
};

class StockBOMWindow : public TDocumentWindowFixture {
protected:
    // Twelve documents of every family, so that both export states have several of each type.
    StockBOMWindow()
        : TDocumentWindowFixture(
              {.Kind = TExportWindowKind::StockBOM, .RegisterWindow = RegisterStockBOMWindow}) {
        company_.documents = 37 * 12;
    }
    void PrepareCompany() override {
        for (const char* table : {"ST_AS", "ST_DS"}) {
            Exec(std::string("UPDATE ") + table + " SET UDF_Exported = CASE WHEN DocKey % 3 = 0 THEN 'T' " +
                 "WHEN DocKey % 3 = 1 THEN 'F' ELSE '' END");
        }
    }
    void SetUp() override {
        TDocumentWindowFixture::SetUp();
        WriteStore(StoreWithStatus);
    }
    // The archive names of the documents the query's DocNo column lists.
    std::set<std::string> Expected(const std::string& biz, const std::string& docNoSql) {
        std::set<std::string> names = {"Profile.txt"};
        for (const std::string& docNo : Rows(docNoSql))
            names.insert(RemoveInvalidFileNameChars(StockFileName(biz, docNo)));
        return names;
    }
    // Opens the window through the main window's stock BOM command.
    TfmStock* Open() { return OpenWindow<TfmStock>(&TfmMain::actSTBOMExecute); }
};

TEST_F(StockBOMWindow, OpensWithItsTypesFramesAndLookups) {
    TfmStock* fm = Open();
    EXPECT_EQ(fm->Caption(), "Stock BOM Documents...");
    EXPECT_EQ(fm->ModuleCode(), "ST");
    ASSERT_EQ(fm->edDocType->count(), 2);
    EXPECT_EQ(fm->edDocType->itemText(0).toStdString(), "Stock Assembly");
    EXPECT_EQ(fm->edDocType->itemText(1).toStdString(), "Stock DisAssembly");
    ExpectOpenedWithoutAType(fm);
    // The store asks for export status; this window starts unticked all the same.
    EXPECT_FALSE(fm->cxCBStatus->isChecked());
    EXPECT_EQ(fm->cxCBStatus->text().toStdString(), " W&ith Export Status");
    EXPECT_EQ(fm->palette().color(QPalette::Window).rgb() & 0xFFFFFF, 0xECE1BDu);
    EXPECT_EQ(fm->size(), QSize(610, 220));

    const std::vector<TFrameBinding> frames = {
        {fm->frRSDocNo, "DocNo", &dm_->cdsDocNo, "DocNo"},
        {fm->frRSDocProject, "Doc Project", &dm_->cdsProject, "Code"},
        {fm->frRSSTGroup, "Stock Group", &dm_->cdsSTGroup, "Code"},
        {fm->frRSLocation, "Location", &dm_->cdsLocation, "Code"},
        {fm->frRSBOMItem, "Stock Item", &dm_->cdsBOMItem, "Code"},
    };
    ExpectFramesBound(frames);
    for (const TFrameBinding& f : frames) {
        EXPECT_TRUE(f.frame->isVisibleTo(fm)) << f.caption;
        EXPECT_FALSE(f.frame->IsSelected()) << f.caption;
    }
    // The general and stock lists are loaded at creation; the BOM items are the assemblies only.
    EXPECT_GT(dm_->cdsProject.RecordCount(), 0);
    EXPECT_EQ(dm_->cdsLocation.RecordCount(), Count("SELECT COUNT(*) FROM ST_Location WHERE IsActive='T'"));
    EXPECT_EQ(dm_->cdsSTGroup.RecordCount(), Count("SELECT COUNT(*) FROM ST_Group"));
    EXPECT_EQ(dm_->cdsBOMItem.RecordCount(),
              Count("SELECT COUNT(*) FROM ST_Item WHERE ItemType='B' AND IsActive='T'"));
    EXPECT_GE(main_->dxBarListWindows->Items().IndexOfObject(fm), 0);
    ExpectNoMessages();

    // Closing neither reads nor writes the store's export status, and takes the window off the list.
    fm->cxCBStatus->setChecked(true);
    const int listed = main_->dxBarListWindows->Items().Count();
    QPointer<TfmStock> watch(fm);
    EXPECT_TRUE(fm->Close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(ReadFileBytes(StorePath()), StoreWithStatus);
    EXPECT_EQ(main_->dxBarListWindows->Items().Count(), listed - 1);
}

TEST_F(StockBOMWindow, ChoosingATypeLoadsItsDocumentNumbers) {
    TfmStock* fm = Open();
    fm->frDateSelector->SetDateSelected(false);
    struct TCase {
        int index;
        const char* report;
        const char* biz;
    } cases[] = {{1, "Stock.DS.RO", "ST_DS"}, {0, "Stock.AS.RO", "ST_AS"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        fm->frRSLocation->State().SetText("KEPT");
        fm->edDocType->setCurrentIndex(c.index);
        EXPECT_EQ(fm->ReportObjectName(), c.report);
        EXPECT_EQ(fm->BizObjectName(), c.biz);
        EXPECT_TRUE(fm->btnExportFile->isEnabled());
        EXPECT_EQ(dm_->cdsDocNo.RecordCount(), Count(std::string("SELECT COUNT(*) FROM ") + c.biz));
        EXPECT_EQ(fm->frRSDocNo->LookupDataSet(), &dm_->cdsDocNo);
        // A change of type leaves the other frames as they are.
        EXPECT_TRUE(fm->frRSLocation->IsSelected());
    }

    // A ticked range narrows the list to the documents dated in it.
    ExpectTheRangeNarrowsTheList(fm, 1, EncodeDate(2026, 1, 1), EncodeDate(2026, 6, 30), "ST_DS");
    ExpectNoMessages();
}

TEST_F(StockBOMWindow, ExportRunsTheTypesReportAndMarksOnlyWithStatus) {
    TfmStock* fm = Open();
    fm->frDateSelector->SetDateSelected(false);
    struct TCase {
        int index;
        bool status;
        const char* exported;
        const char* markedAfter;
    } cases[] = {
        {0, true, "SELECT DocNo FROM ST_AS WHERE UDF_Exported='F'",
         "SELECT DocNo FROM ST_AS WHERE UDF_Exported IN ('T','F')"},
        {1, false, "SELECT DocNo FROM ST_DS", "SELECT DocNo FROM ST_DS WHERE UDF_Exported='T'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        fm->edDocType->setCurrentIndex(c.index);
        fm->cxCBStatus->setChecked(c.status);
        const std::string biz = fm->BizObjectName();
        const std::set<std::string> expected = Expected(biz, c.exported);
        const std::set<std::string> marked = Rows(c.markedAfter);
        ASSERT_GT(expected.size(), 2u);
        const std::string first = *Rows(std::string(c.exported) + " ORDER BY DocNo LIMIT 1").begin();
        const std::string archive = dir_ + "/bom" + std::to_string(c.index) + ".zip";
        TPopupWatch popup;
        ExportInto(fm, archive);

        EXPECT_EQ(ReportParamNames(), StockBOMParamsV5);
        EXPECT_TRUE(fm->ReportObject().IsObject());
        EXPECT_EQ(ArchiveNames(archive), expected);
        EXPECT_EQ(Rows("SELECT DocNo FROM " + biz + " WHERE UDF_Exported='T'"), marked);
        // Each document's key was found through its number; none was closed after its file.
        EXPECT_EQ(THostDiagnostics::Instance().CallsOf("BizObject.FindKeyByRef").size(), expected.size() - 1);
        EXPECT_TRUE(THostDiagnostics::Instance().CallsOf("BizObject.Close").empty());
        // The marking shows in the progress pop-up, which is gone once the export ends.
        EXPECT_EQ(ProgressPopupBox(), nullptr);
        if (c.status) {
            EXPECT_TRUE(popup.titles.count("Update Status Stock Assembly No : " + first)) << first;
            EXPECT_EQ(popup.maximum, static_cast<int>(expected.size() - 1));
        } else {
            EXPECT_TRUE(popup.titles.empty());
        }
        ExpectZipDialogAndSuccess();
    }
    EXPECT_EQ(script_->Unexpected(), 0);
}

// A failure while marking: the archive is complete, the error says so, and the pop-up is gone.
TEST_F(StockBOMWindow, AFailureWhileMarkingKeepsTheArchiveAndSaysSo) {
    TfmStock* fm = Open();
    fm->edDocType->setCurrentIndex(1);
    fm->frDateSelector->SetDateSelected(false);
    fm->cxCBStatus->setChecked(true);
    const std::string archive = dir_ + "/failed.zip";
    script_->AnswerFileDialog(archive);
    THostDiagnostics::Instance().FailOn("BizObject.Save", 2, "locked by another user");
    fm->btnExportFileClick();
    EXPECT_TRUE(std::filesystem::exists(archive));
    EXPECT_EQ(ProgressPopupBox(), nullptr);
    ASSERT_EQ(script_->Shown().size(), 1u);
    EXPECT_EQ(script_->Shown()[0].Type, TMsgDlgType::mtError);
    EXPECT_NE(script_->Shown()[0].Text.find("locked by another user"), std::string::npos);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ST_DS WHERE UDF_Exported='T'"),
              Count("SELECT COUNT(*) FROM ST_DS WHERE DocKey % 3 = 0") + 1);
    EXPECT_EQ(script_->Unexpected(), 0);
    EXPECT_FALSE(TExportRun::AnyRunning());
}

} // namespace
