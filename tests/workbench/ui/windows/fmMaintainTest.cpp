// The master files window on the real main window over a small demo company.

#include "workbench/windows/fmMaintainUnit.h"

#include "framework/FileCtrlEx.h"
#include "platform/rtl/DateUtils.h"
#include "tests/workbench/ui/WindowTestSupport.h"
#include "workbench/Workbench.Definitions.h"
#include "workbench/selectors/frDateSelectorUnit.h"

#include <QCheckBox>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

// Tests the master files export window, opened from the real main window through one of three main
// window commands, over a small demo company. Most tests write the options store first, then open
// the window. The window reads the store when it opens: that is where the stock documents list
// gets its ticked status box, and a damaged store shows an error. Exports follow a fixed order:
// tick rows, queue the path the file dialog will answer, then click Export. `script_` records the
// messages and dialogs shown. Archive contents are compared with names built by SQL over the same
// company.
class MasterFilesWindow : public TWindowFixture {
protected:
    MasterFilesWindow()
        : TWindowFixture({.Kind = TExportWindowKind::MasterFiles,
                          .RegisterWindow = RegisterMasterFilesWindow,
                          .Lookups = false}) {}
    // Opens the window through the main window's command of the module.
    TfmMaintain* Open(const std::string& module) {
        // Any module other than "ST" or "STDoc" falls through to the general maintain command, so
        // "Tools" here, or any other string, opens the others list.
        return OpenBy<TfmMaintain>(module == "ST"      ? &TfmMain::actSTMaintainExecute
                                   : module == "STDoc" ? &TfmMain::actSTDocExecute
                                                       : &TfmMain::actMaintainExecute);
    }
    // Only ticks and never unticks, so rows ticked earlier stay ticked. Rows are 0-based list
    // positions, which the export test maps to tables by that order.
    static void Tick(TfmMaintain& fm, std::initializer_list<int> rows) {
        for (int row : rows)
            fm.ExportFilesListBox->item(row)->setCheckState(Qt::Checked);
    }
};

TEST_F(MasterFilesWindow, EachCommandOpensItsList) {
    // The store must exist before any `Open`, because the STDoc case expects its status box
    // checked, and that comes from the store (compare the test with no store, where it opens
    // unticked).
    WriteStore();
    // One row per command: the list's row count and first text, whether the stock document
    // controls show, the background colour, the designed sub-window size, the Export button's
    // position at that size, and the list height.
    struct TCase {
        const char* module;
        const char* caption;
        int entries;
        const char* first;
        bool stockDocs;
        uint32_t rgb;
        QSize size;
        QPoint button;
        int listHeight;
    } cases[] = {
        {"ST",
         "Maintainance Stock Item...",
         5,
         "Maintain Stock Group",
         false,
         0xECE1BDu,
         {200, 220},
         {52, 152},
         145},
        {"STDoc", "Stock Documents...", 4, "Stock Received", true, 0xECE1BDu, {285, 247}, {87, 181}, 118},
        // The host answers build 776, so company categories are offered.
        {"Tools",
         "Others Maintainance...",
         7,
         "Maintain Agent",
         false,
         0xECF8FDu,
         {200, 220},
         {52, 152},
         145},
    };
    // All three windows are opened in turn within one fixture, so the message checks at the end
    // cover every open.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        TfmMaintain* fm = Open(c.module);
        ASSERT_NE(fm, nullptr);
        EXPECT_EQ(fm->Caption(), c.caption);
        EXPECT_EQ(fm->ModuleCode(), c.module);
        ASSERT_EQ(fm->ExportFilesListBox->count(), c.entries);
        EXPECT_EQ(fm->ExportFilesListBox->item(0)->text().toStdString(), c.first);
        for (int i = 0; i < c.entries; ++i)
            EXPECT_EQ(fm->ExportFilesListBox->item(i)->checkState(), Qt::Unchecked);
        // The date selector and status box are shown and set only for stock documents, while the
        // box's caption is the same in every case.
        EXPECT_EQ(fm->frDateSelector->isVisibleTo(fm), c.stockDocs);
        EXPECT_EQ(fm->cxCBStatus->isVisibleTo(fm), c.stockDocs);
        EXPECT_EQ(fm->cxCBStatus->isChecked(), c.stockDocs);
        EXPECT_EQ(fm->cxCBStatus->text().toStdString(), " With Export Status");
        EXPECT_EQ(fm->frDateSelector->IsDateSelected(), c.stockDocs);
        if (c.stockDocs) {
            // The default range is the working date's month, e.g. a working date of 2026-03-15
            // gives 2026-03-01 to 2026-03-31.
            EXPECT_EQ(fm->frDateSelector->GetDateFrom(), FirstDayOfMonth(main_->WorkingDate()));
            EXPECT_EQ(fm->frDateSelector->GetDateTo(), LastDayOfMonth(main_->WorkingDate()));
        }
        EXPECT_EQ(fm->btnGetFile->text().toStdString(), "&Export");
        EXPECT_EQ(fm->ExportFilesListBox->height(), c.listHeight);
        ASSERT_NE(fm->SubWindow(), nullptr);
        // The designed size, wider where the list's entries need it, with Export in the middle.
        const QSize size = fm->SubWindow()->size();
        EXPECT_EQ(size.height(), c.size.height());
        EXPECT_GE(size.width(), c.size.width());
        // The button moves right by half of any extra width, e.g. STDoc designed 285 wide but
        // shown 305 wide moves the button from (87,181) to (97,181).
        EXPECT_EQ(fm->btnGetFile->pos(), c.button + QPoint((size.width() - c.size.width()) / 2, 0));
        // `rgb()` carries alpha in its top byte, so only the low 24 bits are compared.
        EXPECT_EQ(fm->palette().color(QPalette::Window).rgb() & 0xFFFFFF, c.rgb);
        // Only the stock documents list has a condition: the working month, unexported only.
        EXPECT_EQ(fm->ListingCondition(), c.stockDocs
                                              ? StockDocCondition(true, FirstDayOfMonth(main_->WorkingDate()),
                                                                  LastDayOfMonth(main_->WorkingDate()), true)
                                              : "");
    }
    EXPECT_EQ(script_->Unexpected(), 0);
    EXPECT_TRUE(script_->Shown().empty());
}

// The host build is lowered before `MakeMain` rebuilds the main window, so the new settings are in
// force when the window is made.
TEST_F(MasterFilesWindow, CompanyCategoryOnlyAbove448) {
    THostSettings s = CurrentHostSettings();
    s.buildNo = 448;
    SetHostSettings(s);
    MakeMain(EditionV5);
    TfmMaintain* fm = Open("Tools");
    ASSERT_NE(fm, nullptr);
    // At build 448 the others list has 6 entries rather than the 7 seen in the first test, and the
    // last one is Tax.
    ASSERT_EQ(fm->ExportFilesListBox->count(), 6);
    EXPECT_EQ(fm->ExportFilesListBox->item(5)->text().toStdString(), "Maintain Tax");
    // The entry behind a row sits at the same index as the row, so list position maps directly to
    // business object.
    EXPECT_EQ(fm->Entries()[5].BizObject, "Tax");
}

TEST_F(MasterFilesWindow, StockDocumentsWithoutOptionsStoreOpenUnticked) {
    // The test relies on no store file at `StorePath()` and writes none itself, so an existing
    // file would change what the window opens with.
    if (std::filesystem::exists(StorePath()))
        GTEST_SKIP() << "an options store stands beside the test program";
    TfmMaintain* fm = Open("STDoc");
    ASSERT_NE(fm, nullptr);
    EXPECT_TRUE(fm->cxCBStatus->isVisibleTo(fm));
    EXPECT_FALSE(fm->cxCBStatus->isChecked());
    EXPECT_EQ(fm->ExportFilesListBox->count(), 4);
    EXPECT_TRUE(script_->Shown().empty());
}

TEST_F(MasterFilesWindow, DamagedOptionsStoreIsToldAndTheWindowStillOpens) {
    WriteStore("<DATAPACKET broken");
    TfmMaintain* fm = Open("STDoc");
    ASSERT_NE(fm, nullptr);
    // Exactly one error is shown at opening, yet the window still opens with defaults: status
    // unticked, 4 entries, and the same list height as a normal STDoc window.
    ASSERT_EQ(script_->Shown().size(), 1u);
    EXPECT_EQ(script_->Shown()[0].Type, TMsgDlgType::mtError);
    EXPECT_TRUE(fm->cxCBStatus->isVisibleTo(fm));
    EXPECT_FALSE(fm->cxCBStatus->isChecked());
    EXPECT_EQ(fm->ExportFilesListBox->count(), 4);
    EXPECT_EQ(fm->ExportFilesListBox->height(), 118);

    // On Export the damaged store ends the click before the dialog.
    script_->Clear();
    Tick(*fm, {0});
    fm->btnGetFileClick();
    ASSERT_EQ(script_->Shown().size(), 1u);
    EXPECT_EQ(script_->Shown()[0].Type, TMsgDlgType::mtError);
    EXPECT_TRUE(script_->FileDialogs().empty());
}

TEST_F(MasterFilesWindow, NothingTickedIsToldBeforeTheDialog) {
    WriteStore();
    TfmMaintain* fm = Open("Tools");
    ASSERT_NE(fm, nullptr);
    fm->btnGetFileClick();
    ASSERT_EQ(script_->Shown().size(), 1u);
    EXPECT_EQ(script_->Shown()[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(script_->Shown()[0].Text, SNoTableTicked);
    EXPECT_TRUE(script_->FileDialogs().empty());
}

TEST_F(MasterFilesWindow, ExportWritesTheTickedTablesByPosition) {
    WriteStore();
    TfmMaintain* fm = Open("Tools");
    ASSERT_NE(fm, nullptr);
    // Rows 0, 2 and 6 of the Tools list are Agent, Terms and CompanyCategory, which is the order
    // the expected query lists them in.
    Tick(*fm, {0, 2, 6});
    const std::string archive = dir_ + "/tools.zip";
    // The queued answer must be set before the click, since the click opens the file dialog and
    // takes the next queued path.
    script_->AnswerFileDialog(archive);
    fm->btnGetFileClick();
    EXPECT_EQ(ArchiveNames(archive),
              ArchiveOf("SELECT 'Agent.' || CODE || '.xml' FROM Agent UNION ALL "
                        "SELECT 'Terms.' || CODE || '.xml' FROM Terms UNION ALL "
                        "SELECT 'CompanyCategory.' || CODE || '.xml' FROM CompanyCategory"));
    ASSERT_FALSE(script_->Texts().empty());
    EXPECT_EQ(script_->Texts().back(), SExportSucceeded);
    // Ticks stay for the next export.
    EXPECT_EQ(fm->TickedEntries().size(), 3u);
}

TEST_F(MasterFilesWindow, StockDocumentExportMarksOnlyWhatTheArchiveHolds) {
    WriteStore();
    // Even DocKeys become exported and odd ones not; DocKeys 1 and 2 are dated in February 2026
    // and the rest in August.
    Exec("UPDATE ST_RC SET UDF_Exported = CASE WHEN DocKey % 2 = 0 THEN 'T' ELSE 'F' END, "
         "DocDate = CASE WHEN DocKey <= 2 THEN '2026-02-10' ELSE '2026-08-10' END");
    TfmMaintain* fm = Open("STDoc");
    ASSERT_NE(fm, nullptr);
    // The ticked status box, read from the store, limits the export to unexported documents.
    ASSERT_TRUE(fm->cxCBStatus->isChecked());
    fm->frDateSelector->SetDateFrom(EncodeDate(2026, 2, 1));
    fm->frDateSelector->SetDateTo(EncodeDate(2026, 2, 28));
    Tick(*fm, {0});
    const std::string archive = dir_ + "/stock.zip";
    script_->AnswerFileDialog(archive);
    fm->btnGetFileClick();
    // February with status on leaves only DocKey 1: DocKey 2 is in range but already exported, and
    // the rest are out of range.
    EXPECT_EQ(ArchiveNames(archive),
              ArchiveOf("SELECT 'ST_RC.' || DocNo || '.xml' FROM ST_RC WHERE DocKey = 1"));
    // Afterwards the exported count is the even keys plus one, because DocKey 1 is newly marked
    // and nothing outside the archive is.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ST_RC WHERE UDF_Exported = 'T'"),
              Count("SELECT COUNT(*) FROM ST_RC WHERE DocKey % 2 = 0") + 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ST_RC WHERE DocKey = 1 AND UDF_Exported = 'T'"), 1);
    ASSERT_FALSE(script_->Texts().empty());
    EXPECT_EQ(script_->Texts().back(), SExportSucceeded);
}

} // namespace
