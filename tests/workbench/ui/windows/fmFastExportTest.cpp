// The Fast Export window on the real main window over a small demo company.

#include "workbench/windows/fmFastExportUnit.h"

#include "framework/FileCtrlEx.h"
#include "framework/VirtualKey.h"
#include "platform/rtl/DateUtils.h"
#include "platform/ui/DBGrids.h"
#include "tests/support/RealFileDialogs.h"
#include "tests/support/TempFolder.h"
#include "tests/workbench/ui/WindowTestSupport.h"
#include "workbench/Workbench.Definitions.h"
#include "workbench/export/Export.Pipeline.h"
#include "workbench/options/Workbench.Options.h"
#include "workbench/selectors/frDateSelectorUnit.h"
#include "workbench/windows/fmFastExportState.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace {

// Fixture for the Fast Export window. It builds the window kind with lookups off and the edition
// name shown. The keyboard flag is passed through unchanged, so the keyboard-driven subclass can
// switch navigation on.
class FastExportWindow : public TWindowFixture {
protected:
    // Plain tests use the default of false; only FastExportWindowByKeyboard passes true.
    explicit FastExportWindow(bool keyboard = false)
        : TWindowFixture({.Kind = TExportWindowKind::FastExport,
                          .RegisterWindow = RegisterFastExportWindow,
                          .Edition = "QuorvelExport.exe",
                          .Lookups = false,
                          .Keyboard = keyboard}) {}
    // Opens the window through the main window's Fast Export action, as the menu would. Every test
    // asserts that the result is non-null before using it.
    TfmFastExport* Open() { return OpenBy<TfmFastExport>(&TfmMain::actFastExportExecute); }
    // The dataset row of a job.
    int RowOf(TfmFastExport& fm, const std::string& bizObject) {
        // Reads cells by record index instead of calling Locate, so the scan itself does not use
        // Locate to move the dataset cursor.
        TClientDataSet& ds = fm.cdsMain;
        TField* biz = ds.FieldByName("BIZOBJECT");
        // This is a linear scan in dataset order, and the first match wins. If a BIZOBJECT value
        // appeared twice, the later row could never be reached.
        for (int row = 0; row < ds.RecordCount(); ++row)
            if (biz->CellToText(ds.RecordCell(row, biz->Index())) == bizObject)
                return row;
        // An unknown job records a non-fatal failure and returns -1. The test goes on, and callers
        // pass that -1 straight to ShownRowOf or SelectRow.
        ADD_FAILURE() << bizObject;
        return -1;
    }
    // Clicks a job's description, as a user picks a row.
    void ClickJob(TfmFastExport& fm, const std::string& bizObject, Qt::KeyboardModifiers modifiers = {}) {
        QTableView* table = fm.gvGrid->Table();
        // The dataset row goes through ShownRowOf before it is used as a view row, because the
        // grid's row is looked up separately from the dataset's.
        const QModelIndex index = table->model()->index(fm.gvGrid->ShownRowOf(RowOf(fm, bizObject)),
                                                        fm.gvGrid->ColumnIndex("gvGridDESCRIPTION"));
        // Scrolls first, because the row must be brought into the viewport before its visualRect
        // is used as a click position.
        table->scrollTo(index);
        // The click lands on the centre of the read-only description cell, which highlights the
        // row. A ControlModifier toggles the row in or out of the multi-selection.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, table->visualRect(index).center());
    }
    TDateTime DateOf(TfmFastExport& fm, const std::string& bizObject, const char* field) {
        // Locate leaves the dataset cursor on the job. Because this is an EXPECT, a missing job
        // lets the field be read from whatever record is current.
        EXPECT_TRUE(fm.cdsMain.Locate("BIZOBJECT", bizObject));
        TField* f = fm.cdsMain.FieldByName(field);
        // A null field comes back as NullDate, so undated jobs can be compared with EXPECT_EQ
        // against NullDate.
        return f->IsNull() ? NullDate : f->AsDateTime();
    }
};

TEST_F(FastExportWindow, OpensWithEveryJobTickedAndTheRangeGreyed) {
    TfmFastExport* fm = Open();
    ASSERT_NE(fm, nullptr);
    EXPECT_EQ(fm->Caption(), "Fast Export...");
    EXPECT_EQ(fm->ModuleCode(), "");
    EXPECT_EQ(fm->cdsMain.RecordCount(), 52);
    EXPECT_EQ(fm->cdsMain.RecNo(), 1);
    EXPECT_EQ(fm->TickedJobs().size(), 52u);
    ASSERT_NE(fm->SubWindow(), nullptr);
    EXPECT_EQ(fm->size(), QSize(545, 390));

    // The default range is the whole month of the working date. For example, a working date of 14
    // March gives 1 March to 31 March.
    const TDateTime first = FirstDayOfMonth(main_->WorkingDate()),
                    last = LastDayOfMonth(main_->WorkingDate());
    // The selector starts unticked and its From edit is disabled, yet both edits still hold the
    // month range. AR_IV's own dates carry that same range.
    EXPECT_FALSE(fm->frDSDate->IsDateSelected());
    EXPECT_FALSE(fm->frDSDate->edDateFrom()->isEnabled());
    EXPECT_EQ(TfrDateSelector::EditDate(*fm->frDSDate->edDateFrom()), first);
    EXPECT_EQ(TfrDateSelector::EditDate(*fm->frDSDate->edDateTo()), last);
    EXPECT_DOUBLE_EQ(DateOf(*fm, "AR_IV", "DATEFROM"), first);
    EXPECT_DOUBLE_EQ(DateOf(*fm, "AR_IV", "DATETO"), last);

    // The grid: tick, description and the two dates shown; the name and kind hidden.
    TGridTableView& grid = *fm->gvGrid;
    // Multi-selection is turned on; the Mark Highlighted and Clear Highlighted commands act on the
    // highlighted rows.
    EXPECT_TRUE(grid.MultiSelect());
    for (const char* shown : {"gvGridCHECKED", "gvGridDESCRIPTION", "gvGridDATEFROM", "gvGridDATETO"}) {
        ASSERT_NE(grid.ColumnByName(shown), nullptr) << shown;
        EXPECT_TRUE(grid.ColumnByName(shown)->Visible) << shown;
    }
    for (const char* hidden : {"gvGridBIZOBJECT", "gvGridTYPE"}) {
        ASSERT_NE(grid.ColumnByName(hidden), nullptr) << hidden;
        EXPECT_FALSE(grid.ColumnByName(hidden)->Visible) << hidden;
    }
    EXPECT_TRUE(grid.ColumnByName("gvGridCHECKED")->CheckBox);
    EXPECT_EQ(grid.ColumnByName("gvGridCHECKED")->Width, 20);
    EXPECT_TRUE(grid.ColumnByName("gvGridDESCRIPTION")->ReadOnly);
    EXPECT_EQ(grid.FooterText(grid.ColumnIndex("gvGridDESCRIPTION")), "Count = 52");
    std::vector<std::string> menu;
    for (QAction* a : grid.Table()->actions())
        menu.push_back(a->text().toStdString());
    // The grid's context actions are checked in this exact order, so adding or reordering an
    // action breaks this expectation.
    EXPECT_EQ(menu,
              (std::vector<std::string>{"Mark Highlighted", "Clear Highlighted", "Mark All", "Clear All"}));

    EXPECT_EQ(fm->btnExportFile->text(), "&Export");
    EXPECT_EQ(fm->btnChange->text(), "&Change");
    // Change follows the selector's tick both ways: ticking enables it, and unticking disables it
    // again.
    EXPECT_FALSE(fm->btnChange->isEnabled());
    ASSERT_NE(fm->btnChange->menu(), nullptr);
    EXPECT_EQ(fm->btnChange->menu()->actions().value(0), fm->actChgSelected);
    EXPECT_EQ(fm->actChgSelected->text(), "Change Selected...");
    fm->frDSDate->edSelectDate()->setChecked(true);
    EXPECT_TRUE(fm->btnChange->isEnabled());
    fm->frDSDate->edSelectDate()->setChecked(false);
    EXPECT_FALSE(fm->btnChange->isEnabled());
    // Opening the window must not show any message.
    EXPECT_TRUE(script_->Shown().empty());
}

TEST_F(FastExportWindow, DateCellsEditOnlyOnDatedJobs) {
    TfmFastExport* fm = Open();
    ASSERT_NE(fm, nullptr);
    TGridTableView& grid = *fm->gvGrid;
    const int column = grid.ColumnIndex("gvGridDATETO");
    // A single delegate serves the whole column. Whether a row gets a text or a date editor is
    // decided per row, as the cases below show.
    QAbstractItemDelegate* delegate = grid.Table()->itemDelegateForColumn(column);
    ASSERT_NE(delegate, nullptr);
    struct TCase {
        const char* biz;
        TJobDateEditor editor;
    } cases[] = {{"AGENT", TJobDateEditor::cxERText},
                 {"ST_GROUP", TJobDateEditor::cxERText},
                 {"AR_IV", TJobDateEditor::cxERDate},
                 {"ST_ITEM", TJobDateEditor::cxERDate},
                 {"GL_OR", TJobDateEditor::cxERDate}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.biz);
        const int row = RowOf(*fm, c.biz);
        // The editor kind is read through the DATEFROM properties handler for the row, while the
        // editor below is built for the DATETO column.
        EXPECT_EQ(fm->gvGridDATEFROMGetProperties(row), c.editor);
        QModelIndex index = grid.Table()->model()->index(grid.ShownRowOf(row), column);
        // The unique_ptr deletes each created editor at the end of its iteration, so editors do
        // not build up on the viewport across cases.
        std::unique_ptr<QWidget> editor(delegate->createEditor(grid.Table()->viewport(), {}, index));
        if (c.editor == TJobDateEditor::cxERText) {
            // Undated jobs get no editor at all, and their cell reads as empty text.
            EXPECT_EQ(editor, nullptr);
            // Read-only empty text.
            EXPECT_EQ(index.data().toString().toStdString(), "");
            continue;
        }
        auto* edit = qobject_cast<TDateEdit*>(editor.get());
        ASSERT_NE(edit, nullptr);
        // This is a round trip. The editor loads the cell's default (the last day of the working
        // month), the new date is written back, and the dataset must return to dsBrowse, which
        // shows the value was posted rather than left in edit.
        delegate->setEditorData(edit, index);
        EXPECT_EQ(edit->Date(), LastDayOfMonth(main_->WorkingDate()));
        edit->SetDate(EncodeDate(2025, 5, 17));
        delegate->setModelData(edit, grid.Table()->model(), index);
        EXPECT_DOUBLE_EQ(DateOf(*fm, c.biz, "DATETO"), EncodeDate(2025, 5, 17));
        EXPECT_EQ(fm->cdsMain.State(), TDataSetState::dsBrowse);
    }
}

TEST_F(FastExportWindow, ChangeCommandsSetRangesOnDatedJobsTickedOrNot) {
    TfmFastExport* fm = Open();
    ASSERT_NE(fm, nullptr);
    // All ticks are cleared first, to show that both Change commands ignore ticks.
    fm->ClearAll1Click();
    EXPECT_TRUE(fm->TickedJobs().empty());
    fm->frDSDate->SetDateSelected(true);
    TfrDateSelector::SetEditDate(*fm->frDSDate->edDateFrom(), EncodeDate(2025, 4, 1));
    TfrDateSelector::SetEditDate(*fm->frDSDate->edDateTo(), EncodeDate(2025, 4, 30));

    // Change Selected: only the highlighted rows.
    fm->gvGrid->SelectRow(RowOf(*fm, "SL_IV"));
    fm->gvGrid->SelectRow(RowOf(*fm, "AREA"), true);
    fm->actChgSelectedClick();
    EXPECT_DOUBLE_EQ(DateOf(*fm, "SL_IV", "DATEFROM"), EncodeDate(2025, 4, 1));
    EXPECT_DOUBLE_EQ(DateOf(*fm, "SL_IV", "DATETO"), EncodeDate(2025, 4, 30));
    EXPECT_EQ(DateOf(*fm, "AREA", "DATEFROM"), NullDate);
    EXPECT_DOUBLE_EQ(DateOf(*fm, "AR_IV", "DATEFROM"), FirstDayOfMonth(main_->WorkingDate()));

    // Change: every dated job.
    TfrDateSelector::SetEditDate(*fm->frDSDate->edDateFrom(), EncodeDate(2024, 1, 1));
    TfrDateSelector::SetEditDate(*fm->frDSDate->edDateTo(), EncodeDate(2024, 12, 31));
    // Change covers every dated job. CompanyCategory is undated and stays null on both dates.
    fm->btnChange->click();
    // After the command, the cursor is back on record 1, no filter is left, all 52 records are
    // visible, the ticks are unchanged and the cursor shape is the default. Whatever the command
    // does along the way, it must leave these as they were.
    EXPECT_EQ(fm->cdsMain.RecNo(), 1);
    for (const char* biz : {"SL_IV", "AR_IV", "GL_PV", "ST_ITEM", "AP_SUPPLIER", "CompanyCategory"}) {
        SCOPED_TRACE(biz);
        bool dated = std::string(biz) != "CompanyCategory";
        EXPECT_EQ(DateOf(*fm, biz, "DATEFROM"), dated ? EncodeDate(2024, 1, 1) : NullDate);
        EXPECT_EQ(DateOf(*fm, biz, "DATETO"), dated ? EncodeDate(2024, 12, 31) : NullDate);
    }
    EXPECT_FALSE(fm->cdsMain.Filtered());
    EXPECT_EQ(fm->cdsMain.RecordCount(), 52);
    EXPECT_TRUE(fm->TickedJobs().empty());
    EXPECT_EQ(Screen().Cursor(), crDefault);
    EXPECT_TRUE(script_->Shown().empty());

    // An empty edit changes nothing and says why.
    TfrDateSelector::SetEditDate(*fm->frDSDate->edDateTo(), NullDate);
    fm->btnChange->click();
    fm->actChgSelectedClick();
    EXPECT_DOUBLE_EQ(DateOf(*fm, "AR_IV", "DATETO"), EncodeDate(2024, 12, 31));
    EXPECT_DOUBLE_EQ(DateOf(*fm, "SL_IV", "DATETO"), EncodeDate(2024, 12, 31));
    ASSERT_EQ(script_->Shown().size(), 2u);
    EXPECT_EQ(script_->Shown()[0].Type, TMsgDlgType::mtInformation);
}

TEST_F(FastExportWindow, MarkAndClearHighlightedOrAll) {
    TfmFastExport* fm = Open();
    ASSERT_NE(fm, nullptr);
    // GL_JE is clicked and AGENT is Ctrl+clicked, so both are highlighted. Clearing the
    // highlighted rows leaves 52 - 2 = 50 ticked.
    ClickJob(*fm, "GL_JE");
    ClickJob(*fm, "AGENT", Qt::ControlModifier);
    fm->ClearHighlighted1Click();
    EXPECT_EQ(fm->TickedJobs().size(), 50u);
    fm->ClearAll1Click();
    EXPECT_TRUE(fm->TickedJobs().empty());
    ClickJob(*fm, "GL_JE");
    ClickJob(*fm, "AGENT", Qt::ControlModifier);
    // Marking the two highlighted rows ticks only them. The order of TickedJobs is checked as
    // well: GL_JE comes before AGENT.
    fm->MarkHighlighted1Click();
    std::vector<TFastJob> ticked = fm->TickedJobs();
    ASSERT_EQ(ticked.size(), 2u);
    EXPECT_EQ(ticked[0].BizObject, "GL_JE");
    EXPECT_EQ(ticked[1].BizObject, "AGENT");
    fm->MarkAll1Click();
    EXPECT_EQ(fm->TickedJobs().size(), 52u);

    // A Ctrl+click takes a job out of the selection and leaves the focus on it: the focused job
    // counts as highlighted still.
    ClickJob(*fm, "AR_IV");
    ClickJob(*fm, "GL_JE", Qt::ControlModifier);
    ClickJob(*fm, "GL_JE", Qt::ControlModifier);
    ASSERT_EQ(fm->gvGrid->SelectedRows(), std::vector<int>{RowOf(*fm, "AR_IV")});
    ASSERT_EQ(fm->gvGrid->FocusedRow(), RowOf(*fm, "GL_JE"));
    // Both AR_IV and GL_JE lose their tick, leaving 50. The focused row counts together with the
    // selected rows.
    fm->ClearHighlighted1Click();
    std::set<std::string> left;
    for (const TFastJob& job : fm->TickedJobs())
        left.insert(job.BizObject);
    EXPECT_EQ(left.size(), 50u);
    EXPECT_FALSE(left.count("AR_IV"));
    EXPECT_FALSE(left.count("GL_JE"));
}

TEST_F(FastExportWindow, ExportWritesTheTickedJobsIntoTheChosenArchive) {
    TfmFastExport* fm = Open();
    ASSERT_NE(fm, nullptr);
    // Only three jobs are ticked. The 2026 range is pushed onto the dated jobs through the Change
    // handler before the export runs.
    TickOnlyJobs(*fm, {"AGENT", "CURRENCY", "GL_JE"});
    fm->frDSDate->SetDateSelected(true);
    TfrDateSelector::SetEditDate(*fm->frDSDate->edDateFrom(), EncodeDate(2026, 1, 1));
    TfrDateSelector::SetEditDate(*fm->frDSDate->edDateTo(), EncodeDate(2026, 12, 31));
    fm->btnChangeClick();

    // The expected set holds one GL_JE.<DocNo>.xml per GL_JE row. Requiring more than one entry
    // keeps the check from passing with a single file.
    std::set<std::string> expected = ArchiveOf("SELECT 'GL_JE.' || DocNo || '.xml' FROM GL_JE");
    ASSERT_GT(expected.size(), 1u);
    // AGENT and CURRENCY each add one XML file per listed code.
    for (const char* code : {"A01", "A02", "A03", "A04", "A05", "A06"})
        expected.insert(std::string("AGENT.") + code + ".xml");
    for (const char* code : {"USD", "EUR", "GBP", "SGD"})
        expected.insert(std::string("CURRENCY.") + code + ".xml");

    const std::string archive = dir_ + "/fast.zip";
    // The scripted dialog answer must be queued before the click, because the handler asks for the
    // path synchronously.
    script_->AnswerFileDialog(archive);
    fm->btnExportFileClick();
    EXPECT_EQ(ArchiveNames(archive), expected);
    ASSERT_EQ(script_->FileDialogs().size(), 1u);
    // The save dialog is expected to open with "." as its initial folder, a zip-only filter and
    // the zip default extension.
    EXPECT_EQ(script_->FileDialogs()[0].InitialDir, ".");
    EXPECT_EQ(script_->FileDialogs()[0].Filter, "Zip files (*.zip)|*.ZIP");
    EXPECT_EQ(script_->FileDialogs()[0].DefaultExt, "zip");
    EXPECT_EQ(script_->Texts(), (std::vector<std::string>{SExportSucceeded}));
    EXPECT_EQ(fm->Caption(), "Fast Export...");
    EXPECT_EQ(Screen().Cursor(), crDefault);
    // By the time the handler returns, the running flag is cleared, the caption is restored and
    // the cursor shape is the default.
    EXPECT_FALSE(fm->ExportRunning());

    // Nothing ticked: the archive holds the profile alone.
    fm->ClearAll1Click();
    const std::string empty = dir_ + "/empty.zip";
    script_->AnswerFileDialog(empty);
    fm->btnExportFileClick();
    EXPECT_EQ(ArchiveNames(empty), (std::set<std::string>{"Profile.txt"}));
    EXPECT_EQ(script_->Texts().back(), SExportSucceeded);
    EXPECT_EQ(script_->Unexpected(), 0);
}

// The table of export windows shows what a failure leaves; here the window's own caption and the
// wait cursor come back.
TEST_F(FastExportWindow, AHostErrorPutsTheCaptionAndTheCursorBack) {
    TfmFastExport* fm = Open();
    ASSERT_NE(fm, nullptr);
    TickOnlyJobs(*fm, {"AGENT", "AREA"});
    TEnvGuard tmp("TMPDIR", dir_); // the folder the failure keeps goes with the test's own
    // The host diagnostics are armed to fail DBManager.Execute with "SQL refused", so the export
    // runs into a host error.
    THostDiagnostics::Instance().FailOn("DBManager.Execute", 2, "SQL refused");
    script_->AnswerFileDialog(dir_ + "/broken.zip");
    fm->btnExportFileClick();
    // Exactly one error message is shown. After the failure, the window's caption and the default
    // cursor come back.
    ASSERT_EQ(script_->Shown().size(), 1u);
    EXPECT_EQ(script_->Shown()[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(fm->Caption(), "Fast Export...");
    EXPECT_EQ(Screen().Cursor(), crDefault);
}

// Keyboard navigation on, as the documents window's registration switches it on in the program.
class FastExportWindowByKeyboard : public FastExportWindow {
protected:
    // Forwards true, so the base fixture is built with keyboard navigation on.
    FastExportWindowByKeyboard() : FastExportWindow(true) {}
    void SetUp() override {
        FastExportWindow::SetUp();
        // The base SetUp must run first; only after it are virtual keys enabled.
        SetVirtualKeysEnabled(true);
    }
};

// A job's own date, typed or picked in its cell, is the job's at once and its export's range.
TEST_F(FastExportWindowByKeyboard, ADateTypedOrPickedInAJobsCellIsTheJobsAndItsExportUsesIt) {
    TfmFastExport* fm = Open();
    ASSERT_NE(fm, nullptr);
    // The main window must be active before key clicks, or QApplication::focusWidget has nothing
    // to receive them.
    fm->BringToFront();
    main_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
    const int year = YearOf(main_->WorkingDate());
    // held is the value each case resets to; march15 is the target date in the working year.
    const TDateTime held = FirstDayOfMonth(main_->WorkingDate());
    const TDateTime march15 = EncodeDate(year, 3, 15);
    QTableView* table = fm->gvGrid->Table();
    const int column = fm->gvGrid->ColumnIndex("gvGridDATEFROM");
    auto cell = [&](const std::string& biz, int col) {
        const QModelIndex index = table->model()->index(fm->gvGrid->ShownRowOf(RowOf(*fm, biz)), col);
        table->scrollTo(index);
        return index;
    };
    // Converts a TDateTime serial (whole days counted from 30 December 1899) to the grid's
    // dd/MM/yyyy text. The cast drops any time fraction; for example, a serial of 2.0 gives
    // 01/01/1900.
    auto shown = [](TDateTime d) {
        return QDate(1899, 12, 30).addDays(static_cast<qint64>(d)).toString("dd/MM/yyyy").toStdString();
    };
    // This is whatever widget has focus, cast to a date edit. It is null when the focus is on
    // anything else.
    auto editor = [&]() { return qobject_cast<TDateEdit*>(QApplication::focusWidget()); };
    auto typeMarch15 = [&] {
        // Ctrl+A selects the existing text, so the typed date replaces it instead of being
        // inserted into it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QString("15/03/%1").arg(year));
    };
    struct Case {
        const char* name;
        std::function<void()> edit; // in the open editor; leaves the new date in the cell
    } cases[] = {
        {"typed, Enter",
         [&] {
             typeMarch15();
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
         }},
        {"typed, Tab",
         [&] {
             typeMarch15();
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
         }},
        {"typed, another row clicked",
         [&] {
             typeMarch15();
             // Clicking another row's description moves focus out of the editor, which must commit
             // the typed date.
             const QModelIndex other = cell("AGENT", fm->gvGrid->ColumnIndex("gvGridDESCRIPTION"));
             QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(other).center());
         }},
        {"picked in the calendar",
         [&] {
             TDateEdit* edit = editor();
             ASSERT_NE(edit, nullptr);
             // Starting the edit on 1 March makes the calendar open on March of the working year.
             TfrDateSelector::SetEditDate(*edit, EncodeDate(year, 3, 1));
             QTest::keyClick(edit, Qt::Key_F4);
             ASSERT_TRUE(edit->DroppedDown());
             auto* view = edit->Calendar()->findChild<QTableView*>();
             ASSERT_NE(view, nullptr);
             QModelIndex day;
             // Row 0 is skipped because it holds the weekday names. Day 15 shows only once in a
             // month grid, because the spill-over days from the neighbouring months never reach
             // 15.
             for (int row = 1; row < view->model()->rowCount() && !day.isValid(); ++row)
                 for (int col = 0; col < view->model()->columnCount(); ++col)
                     if (view->model()->index(row, col).data().toInt() == 15)
                         day = view->model()->index(row, col);
             ASSERT_TRUE(day.isValid());
             QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(day).center());
             EXPECT_FALSE(edit->DroppedDown());
             // Posted at once, while the editor is still open.
             EXPECT_DOUBLE_EQ(DateOf(*fm, "ST_AJ", "DATEFROM"), march15);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ST_AJ is reset to held before each case, so every case has to write march15 itself.
        fm->cdsMain.Locate("BIZOBJECT", "ST_AJ");
        fm->cdsMain.Edit();
        fm->cdsMain.FieldByName("DATEFROM")->SetAsDateTime(held);
        fm->cdsMain.Post();
        const QModelIndex from = cell("ST_AJ", column);
        const QPoint at = table->visualRect(from).center();
        // A single click focuses the cell and the double click opens its editor. Processing events
        // afterwards lets the editor take focus.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
        TDateEdit* edit = editor();
        ASSERT_NE(edit, nullptr) << "no date editor opened";
        // The editor's object name matches TJobDateEditor::cxERDate, the kind used for dated rows.
        EXPECT_EQ(edit->objectName().toStdString(), "cxERDate");
        // The date shows whole beside the drop-down button.
        EXPECT_EQ(edit->text().toStdString(), shown(held));
        // The editor must be at least as wide as its size hint, so the date is not clipped beside
        // the drop-down button.
        EXPECT_GE(edit->width(), edit->sizeHint().width());
        c.edit();
        QCoreApplication::processEvents();
        EXPECT_DOUBLE_EQ(DateOf(*fm, "ST_AJ", "DATEFROM"), march15);
        // The date must be posted: the dataset is back in dsBrowse and the cell shows the new
        // text.
        EXPECT_EQ(fm->cdsMain.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(cell("ST_AJ", column).data().toString().toStdString(), shown(march15));
    }
    // Closes any editor still open, so it does not take the export click.
    if (TDateEdit* open = editor())
        QTest::keyClick(open, Qt::Key_Escape);

    // The export reads the job's range from the date posted.
    TickOnlyJobs(*fm, {"ST_AJ"});
    script_->AnswerFileDialog(dir_ + "/job.zip");
    // Earlier host calls are dropped, so only the calls made by the export are scanned below.
    THostDiagnostics::Instance().ClearCalls();
    WithHostLog([&] { QTest::mouseClick(fm->btnExportFile, Qt::LeftButton); });
    EXPECT_EQ(script_->Texts().back(), SExportSucceeded);
    bool listed = false;
    // Looks for an argument that names ST_AJ and contains BETWEEN; that argument must carry
    // march15 formatted by QuotedUSDate.
    for (const THostCall& call : THostDiagnostics::Instance().Calls())
        for (const std::string& arg : call.args)
            if (arg.find("ST_AJ") != std::string::npos && arg.find("BETWEEN") != std::string::npos) {
                EXPECT_NE(arg.find(QuotedUSDate(march15)), std::string::npos) << arg;
                listed = true;
            }
    EXPECT_TRUE(listed) << "no listing of the job was asked for";
}

// The window proposes the current folder; the default path's own folder wins over it, so the
// archive goes where the option says and not into the folder the dialog was last in.
TEST_F(FastExportWindowByKeyboard, TheSaveDialogOpensInTheDefaultPathsFolderWithItsBareName) {
    const fs::path cwd = fs::current_path();
    // Restores the working folder when the test leaves scope, even if an ASSERT returns early.
    struct TBack {
        fs::path to;
        ~TBack() { fs::current_path(to); }
    } back{cwd};
    const std::string root = dir_ + "/dialog";
    for (const char* sub : {"/whole", "/relative"})
        fs::create_directories(root + sub);
    // Working inside root makes both the relative default and the bare default resolve against
    // root.
    fs::current_path(root);
    struct {
        const char* what;
        std::string defaultPath;
        std::string folder;
    } cases[] = {
        {"a whole path", root + "/whole/fast.zip", root + "/whole"},
        {"a name with a folder below the current one", "relative/fast.zip", root + "/relative"},
        {"a bare name", "fast.zip", root},
    };
    // The store is rewritten before the window opens, and each case then sets its own DefaultPath
    // in it.
    WriteStore(OptionsStore(false));
    // Real file dialogs replace the scripted ones for this test; service keeps the texts the
    // export shows.
    TRealFileDialogsInPlace dialogs;
    TRealFileDialogs* service = &dialogs.Script();
    TfmFastExport* fm = Open();
    ASSERT_NE(fm, nullptr);
    TickOnlyJobs(*fm, {"AGENT"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteOption(sOptionsStore, "DefaultPath", Variant(c.defaultPath));
        service->Clear();
        // The main window is made active again before each click, so the modal dialog opens from
        // an active window.
        QApplication::setActiveWindow(main_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
        std::string folder, name;
        // The handler runs once the QFileDialog is shown modally. It records the folder and the
        // proposed name, then accepts them.
        TWhenModal<QFileDialog> dialog([&](QFileDialog& d) {
            folder = d.directory().absolutePath().toStdString();
            auto* edit = d.findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(edit, nullptr);
            name = edit->text().toStdString();
            // The user takes the proposal: a click into the name and Enter.
            QApplication::setActiveWindow(&d);
            QTest::mouseClick(edit, Qt::LeftButton);
            QTest::keyClick(edit, Qt::Key_Return);
            // If Enter did not accept, Escape closes the dialog so the test does not hang.
            if (d.isVisible())
                QTest::keyClick(edit, Qt::Key_Escape);
        });
        QTest::mouseClick(fm->btnExportFile, Qt::LeftButton);
        ASSERT_TRUE(dialog.Seen());
        EXPECT_EQ(folder, c.folder);
        EXPECT_EQ(name, "fast.zip");
        const std::string archive = c.folder + "/fast.zip";
        EXPECT_TRUE(ArchiveNames(archive).count("Profile.txt")) << archive;
        EXPECT_EQ(service->Texts(), std::vector<std::string>{SExportSucceeded});
        // The expected archive is removed before counting files under root. A count of zero then
        // proves that no other copy was written, and it also leaves root empty for the next case.
        fs::remove(archive);
        int others = 0;
        for (const auto& e : fs::recursive_directory_iterator(root))
            others += e.is_regular_file();
        EXPECT_EQ(others, 0) << "no archive anywhere else";
    }
}

} // namespace
