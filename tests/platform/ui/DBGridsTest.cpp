/*
 * Tests the data-aware grid view and its item model against an in-memory client dataset. The
 * fixture fills three records, binds them through a data source to a TGridTableView, and swaps in
 * a scripted modal service so error messages are recorded rather than shown. It attaches Qt's
 * model testers to both the source model and the filter model, so any inconsistent signal during a
 * test fails it at once. Tests then drive either the dataset or the view and read back through
 * Model(), which follows dataset order, or FilterModel(), which follows shown order after
 * filtering and sorting.
 */
#include "platform/ui/DBGrids.h"
#include "platform/ui/DBLookup.h"
#include "tests/support/ScriptedModalService.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <QHeaderView>
#include <functional>
#include <memory>
#include <string>

#include <vector>

namespace {

// One record for Fill. The fields are raw C strings, so whoever builds the vector must keep the
// characters alive until Fill returns.
struct TRow {
    const char* code;
    const char* description;
    double amount;
    const char* checked;
};

// A small lookup list: Code, Description, Amount and the checked flag.
void Fill(TClientDataSet& ds, const std::vector<TRow>& rows) {
    // Closing and clearing the definitions first lets Fill be called on an open dataset. The tests
    // use this as a full reload that replaces both layout and records.
    ds.Close();
    ds.FieldDefs().Clear();
    ds.FieldDefs().Add("Code", TFieldType::ftString, 20);
    ds.FieldDefs().Add("Description", TFieldType::ftString, 60);
    ds.FieldDefs().Add("Amount", TFieldType::ftCurrency);
    ds.FieldDefs().Add("CHECKED", TFieldType::ftString, 1);
    // Opens the empty in-memory dataset so the Append calls below have somewhere to go.
    ds.CreateDataSet();
    for (const TRow& r : rows) {
        ds.Append();
        ds.FieldByName("Code")->SetAsString(r.code);
        ds.FieldByName("Description")->SetAsString(r.description);
        ds.FieldByName("Amount")->SetAsFloat(r.amount);
        ds.FieldByName("CHECKED")->SetAsString(r.checked);
        // Posting each record ends the append, so the next Append starts a fresh record instead of
        // overwriting this one.
        ds.Post();
    }
    // Leaves the cursor on the first record, so every test starts at RecNo 1.
    ds.First();
}

// Builds a column with only name, field and caption set; every other option keeps its default.
TGridColumn Col(const char* name, const char* field, const char* caption) {
    TGridColumn c;
    c.Name = name;
    c.FieldName = field;
    c.Caption = caption;
    return c;
}

// The four columns, shown in this order: 0 check box, 1 code, 2 description, 3 amount. The field
// names "CODE" and "DESCRIPTION" differ in case from the dataset's fields, so the tests prove that
// lookup ignores case.
std::vector<TGridColumn> Columns() {
    TGridColumn checked = Col("gvChecked", "CHECKED", " ");
    checked.CheckBox = true;
    TGridColumn code = Col("gvCode", "CODE", "Code");
    code.Footer = TSummaryKind::skCount;
    // "#" stands for the count, so three records read "Count = 3" and 150 read "Count = 150".
    code.FooterFormat = "Count = #";
    TGridColumn desc = Col("gvDescription", "DESCRIPTION", "Description");
    // This footer shows the incremental search text, which the search test reads back as
    // FooterText(2).
    desc.FooterShowsSearchText = true;
    TGridColumn amount = Col("gvAmount", "Amount", "Amount");
    // The section after the semicolon formats negatives, so -20 shows as "(20.00)" and 1234.5 as
    // "1,234.50".
    amount.DisplayFormat = ",0.00;(,0.00)";
    amount.Footer = TSummaryKind::skSum;
    return {checked, code, desc, amount};
}

class DBGridsTest : public ::testing::Test {
protected:
    // Each test gets its own dataset, view and testers.
    void SetUp() override {
        // SetModalService hands back the service it replaces, so TearDown can put it back.
        previous = SetModalService(modal);
        // The records are stored out of code order (C3, A1, B2), which lets the sort tests tell
        // dataset order from sorted order. The lowercase "beta" checks that filtering and
        // searching ignore case.
        Fill(ds, {{"C3", "Gamma", 1234.5, "F"}, {"A1", "Alpha", -20, "T"}, {"B2", "beta", 0.004, "F"}});
        view = std::make_unique<TGridTableView>();
        view->SetDataSource(&source);
        view->SetColumns(Columns());
        view->SetKeyFieldNames("Code");
        // In fatal mode the tester aborts the test on the first breach of the model contract,
        // including during reloads and resets.
        tester = std::make_unique<QAbstractItemModelTester>(
            &view->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        proxyTester = std::make_unique<QAbstractItemModelTester>(
            &view->FilterModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    // The testers hold references to the view's models, so they are destroyed before the view. The
    // modal service is restored last.
    void TearDown() override {
        proxyTester.reset();
        tester.reset();
        view.reset();
        SetModalService(previous);
    }
    // Reads through the filter model, so shownRow counts rows after filtering and sorting, not
    // dataset rows.
    std::string Cell(int shownRow, int column, int role = Qt::DisplayRole) {
        return view->FilterModel()
            .data(view->FilterModel().index(shownRow, column), role)
            .toString()
            .toStdString();
    }

    std::shared_ptr<TScriptedModalService> modal = std::make_shared<TScriptedModalService>();
    std::shared_ptr<IModalService> previous;
    TClientDataSet ds;
    // Declared after ds, so the dataset is built before the source that points at it and destroyed
    // after it.
    TDataSource source{&ds};
    std::unique_ptr<TGridTableView> view;
    std::unique_ptr<QAbstractItemModelTester> tester, proxyTester;
};

// FormatCell and IsTicked are tested on their own, without a view.
TEST(DBGridsFormat, CellTextsAndTicks) {
    TClientDataSet ds;
    ds.FieldDefs().Add("Amt", TFieldType::ftCurrency);
    ds.FieldDefs().Add("Name", TFieldType::ftString, 10);
    ds.CreateDataSet();
    TField& amt = *ds.FieldByName("Amt");
    struct {
        double value;
        const char* format;
        const char* text;
    } cases[] = {
        {1234567.891, ",0.00;(,0.00)", "1,234,567.89"},
        {-1234.5, ",0.00;(,0.00)", "(1,234.50)"},
        {-0.001, ",0.00", "0.00"},
        {-5, "0.0", "-5.0"},
        {999.999, ",0.00;(,0.00)", "1,000.00"},
        {0, ",0.00;(,0.00)", "0.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatCell(amt, TCell(c.value), c.format), c.text) << c.value << " " << c.format;
    // A null cell formats to an empty string whatever the format.
    EXPECT_EQ(FormatCell(amt, TCell(), ",0.00"), "");

    // Only the exact string "T" or a boolean true counts as ticked. Lowercase "t", "F", false and
    // null do not.
    EXPECT_TRUE(IsTicked(TCell(std::string("T"))));
    EXPECT_TRUE(IsTicked(TCell(true)));
    EXPECT_FALSE(IsTicked(TCell(std::string("F"))));
    EXPECT_FALSE(IsTicked(TCell(std::string("t"))));
    EXPECT_FALSE(IsTicked(TCell()));
    EXPECT_FALSE(IsTicked(TCell(false)));
}

// Model() is unsorted, so its row 0 is the first record stored, C3.
TEST_F(DBGridsTest, ShowsFieldsFoundWithoutRegardToCaseAndGuardsItsBounds) {
    const QAbstractItemModel& m = view->Model();
    ASSERT_EQ(m.rowCount(), 3);
    ASSERT_EQ(m.columnCount(), 4);
    EXPECT_EQ(m.data(m.index(0, 1)).toString(), "C3");
    EXPECT_EQ(m.data(m.index(0, 2)).toString(), "Gamma");
    EXPECT_EQ(m.data(m.index(0, 3)).toString(), "1,234.50");
    EXPECT_EQ(m.data(m.index(1, 3)).toString(), "(20.00)");
    EXPECT_EQ(m.data(m.index(1, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(m.data(m.index(0, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // RawValueRole gives the unformatted number. The full-data-mode sort relies on it.
    EXPECT_EQ(m.data(m.index(1, 3), RawValueRole).toDouble(), -20.0);
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), "Code");
    // Row 3 is one past the last record, so the model answers with an invalid variant instead of
    // failing.
    EXPECT_FALSE(m.data(m.index(3, 1)).isValid());
    // An index kept from before the dataset shrank reads as empty.
    QModelIndex stale = m.index(2, 1);
    // The reload shrinks the dataset from three rows to one, so the index kept for row 2 now
    // points past the end.
    Fill(ds, {{"Z9", "Zeta", 1, "F"}});
    EXPECT_FALSE(m.data(stale).isValid());
    EXPECT_EQ(m.flags(stale), Qt::NoItemFlags);

    // A column whose field the dataset lacks stays empty instead of failing.
    std::vector<TGridColumn> cols = Columns();
    // The dataset has no AGENT field, so the fifth column, index 4, must read empty.
    cols.push_back(Col("gvAgent", "AGENT", "Agent"));
    view->SetColumns(cols);
    EXPECT_FALSE(view->Model().data(view->Model().index(0, 4)).isValid());
}

TEST_F(DBGridsTest, FollowsTheDataSetThroughReloadsEditsAndClosing) {
    const QAbstractItemModel& m = view->Model();
    int resets = 0;
    // Counts model resets. The reload and the close below are expected to cause at least one.
    QObject::connect(&m, &QAbstractItemModel::modelReset, [&] { ++resets; });

    ds.Last();
    ds.Edit();
    ds.FieldByName("Description")->SetAsString("Changed");
    EXPECT_EQ(m.data(m.index(2, 2)).toString(), "Changed"); // the edit buffer shows at once
    ds.Post();
    EXPECT_EQ(m.data(m.index(2, 2)).toString(), "Changed");

    // Append and Post add a fourth row; Delete then removes the current record, which is the
    // appended D4.
    ds.Append();
    ds.FieldByName("Code")->SetAsString("D4");
    ds.Post();
    EXPECT_EQ(m.rowCount(), 4);
    ds.Delete();
    EXPECT_EQ(m.rowCount(), 3);

    // A reload is reflected at once: one row, showing the new code.
    Fill(ds, {{"Z9", "Zeta", 1, "F"}});
    EXPECT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.data(m.index(0, 1)).toString(), "Z9");
    // A closed dataset leaves the model with zero rows, and its old indexes read as invalid.
    ds.Close();
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_FALSE(m.data(m.index(0, 1)).isValid());
    EXPECT_GT(resets, 0);
}

TEST_F(DBGridsTest, FocusedRowAndDataSetCursorMoveTogether) {
    // RecNo counts from 1 and FocusedRow from 0, so record 3 is focused row 2.
    ds.SetRecNo(3);
    EXPECT_EQ(view->FocusedRow(), 2);
    // Making shown row 1 (A1) current in the table moves the dataset cursor to record 2.
    view->Table()->setCurrentIndex(view->FilterModel().index(1, 1));
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(ds.FieldByName("Code")->AsString(), "A1");
    // The link runs both ways: setting the view's focused row moves the cursor too.
    view->SetFocusedRow(0);
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(view->FocusedRow(), 0);
}

TEST_F(DBGridsTest, CheckBoxColumnPostsTAndFAndReadOnlyColumnsRefuseEdits) {
    QAbstractItemModel& m = view->Model();
    // Column 0 is the check-box column, so its cells are user-checkable.
    ASSERT_TRUE(m.flags(m.index(0, 0)) & Qt::ItemIsUserCheckable);
    // Checking a box posts straight away: the dataset is back in browse state afterwards, and C3's
    // "F" has become "T".
    EXPECT_TRUE(m.setData(m.index(0, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
    ds.SetRecNo(1);
    EXPECT_EQ(ds.FieldByName("CHECKED")->AsString(), "T");
    // Unchecking A1 writes "F" over its "T".
    EXPECT_TRUE(m.setData(m.index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    ds.SetRecNo(2);
    EXPECT_EQ(ds.FieldByName("CHECKED")->AsString(), "F");
    // Only the check state role reaches a check-box column.
    EXPECT_FALSE(m.setData(m.index(0, 0), "T", Qt::EditRole));

    std::vector<TGridColumn> cols = Columns();
    // Makes the code column read-only. The model object stays the same, so the reference m is
    // still valid after SetColumns.
    cols[1].ReadOnly = true;
    view->SetColumns(cols);
    EXPECT_FALSE(m.flags(m.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.setData(m.index(0, 1), "X", Qt::EditRole));
    ds.SetRecNo(1);
    // The refused edit left C3's code untouched.
    EXPECT_EQ(ds.FieldByName("Code")->AsString(), "C3");
    // The description column stays editable, and setData posts the new text to the current record.
    EXPECT_TRUE(m.setData(m.index(0, 2), "New text", Qt::EditRole));
    EXPECT_EQ(ds.FieldByName("Description")->AsString(), "New text");
}

TEST_F(DBGridsTest, AFailedPostIsReportedAndTheRecordKeepsItsValue) {
    // A BeforePost hook that always throws makes every post fail.
    ds.BeforePost = [](TClientDataSet&) { throw EDatabaseError("Posting refused"); };
    QAbstractItemModel& m = view->Model();
    // setData reports the failure by returning false, and the dataset leaves edit state instead of
    // staying half-edited.
    EXPECT_FALSE(m.setData(m.index(0, 2), "Lost?", Qt::EditRole));
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
    ds.BeforePost = nullptr;
    ds.SetRecNo(1);
    EXPECT_EQ(ds.FieldByName("Description")->AsString(), "Gamma");
    // The exception's message is shown exactly once through the modal service.
    ASSERT_EQ(modal->Shown().size(), 1u);
    EXPECT_EQ(modal->Shown()[0].Text, "Posting refused");
}

// Collects warnings for the editor test. It has to be a global because a Qt message handler is a
// plain function pointer with no context.
std::vector<std::string> g_warnings;

// Qt's warnings, but the offscreen platform's notes on what it lacks.
void NoteWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
    // Debug and info messages are dropped, along with the offscreen platform's notes that begin
    // "This plugin does not support".
    if (type != QtDebugMsg && type != QtInfoMsg && !text.startsWith("This plugin does not support"))
        g_warnings.push_back(text.toStdString());
}

// A navigator's button (it takes no focus, so the cell editor keeps it) acts while the user types
// into a cell: the typed text lands in the editor's own row or nowhere.
TEST_F(DBGridsTest, ACellEditorEndsBeforeTheDataSetMovesOrChangesUnderIt) {
    using TStrings = std::vector<std::string>;
    // Each case: act runs when the navigator is clicked while the cell editor is open.
    // descriptions is the expected Description of each record in dataset order, and recNo is the
    // expected 1-based cursor.
    struct TCase {
        const char* name;
        std::function<void()> act;
        TStrings descriptions;
        int recNo;
    } cases[] = {
        {"posted", [&] { view->PostEditor(); }, {"Gamma", "Alpha", "Omega"}, 3},
        {"cancelled", [&] { view->CancelEditor(); }, {"Gamma", "Alpha", "beta"}, 3},
        {"the cursor moved elsewhere", [&] { ds.First(); }, {"Gamma", "Alpha", "beta"}, 1},
        {"its row deleted", [&] { ds.Delete(); }, {"Gamma", "Alpha"}, 2},
    };
    // The view must be writable, or the double-click opens no editor.
    view->SetReadOnly(false);
    view->resize(400, 300);
    std::function<void()> act;
    // Parented to the view, so it is deleted with the view and sits in the same window.
    auto* navigator = new QToolButton(view.get());
    // NoFocus keeps focus in the cell editor, so it is the dataset change, not a focus loss, that
    // must end the edit.
    navigator->setFocusPolicy(Qt::NoFocus);
    navigator->setGeometry(360, 0, 40, 20);
    // act is captured by reference and set anew for each case just before the click.
    QObject::connect(navigator, &QToolButton::clicked, [&] { act(); });
    struct TWarnings {
        // Installs the handler for the whole test. The destructor puts back the previous handler
        // even when an ASSERT returns early.
        QtMessageHandler previous = qInstallMessageHandler(NoteWarning);
        ~TWarnings() { qInstallMessageHandler(previous); }
    } noted;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Refilled for each case because the previous case changed or deleted records.
        Fill(ds, {{"C3", "Gamma", 1234.5, "F"}, {"A1", "Alpha", -20, "T"}, {"B2", "beta", 0.004, "F"}});
        g_warnings.clear();
        view->show();
        view->activateWindow();
        // The window must be active before clicks and keystrokes reach the table and its editor.
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        QTableView* table = view->Table();
        // Qt's test double-click is the second press alone; a user's begins with a click.
        const QPoint cell = table->visualRect(view->FilterModel().index(2, 2)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(editor && table->viewport()->isAncestorOf(editor));
        ASSERT_TRUE(view->IsEditing());
        QTest::keyClicks(editor, "Omega");
        act = c.act;
        // Runs the case's action while the editor is still open with "Omega" typed.
        QTest::mouseClick(navigator, Qt::LeftButton);
        EXPECT_FALSE(view->IsEditing());
        // Leaving the grid afterwards writes nothing more.
        QTest::mouseClick(view->FilterBox(), Qt::LeftButton);
        QApplication::processEvents();

        EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(ds.RecNo(), c.recNo);
        EXPECT_EQ(view->FocusedRow(), c.recNo - 1);
        TStrings descriptions;
        for (int row = 0; row < ds.RecordCount(); ++row)
            descriptions.push_back(
                std::get<std::string>(ds.RecordCell(row, ds.FieldByName("Description")->Index())));
        EXPECT_EQ(descriptions, c.descriptions);
        // No Qt warning may be logged while the editor is ended and the dataset changes.
        EXPECT_EQ(g_warnings, TStrings{});
        // No error message may be shown in any case.
        EXPECT_TRUE(modal->Shown().empty());
        // Frees focus from the filter box so the next case starts from the table.
        view->FilterBox()->clearFocus();
    }
}

TEST_F(DBGridsTest, GridModeHandsRowsOutInBatchesAndCountsTheWholeDataSet) {
    std::vector<TRow> many;
    // The codes vector owns the strings. It is filled completely before any c_str() is taken, so
    // no later growth can move the characters that TRow points to.
    std::vector<std::string> codes;
    for (int i = 0; i < 150; ++i)
        codes.push_back("K" + std::to_string(1000 + i));
    for (const std::string& c : codes)
        many.push_back({c.c_str(), "x", 1, "F"});
    Fill(ds, many);
    // Footers summarise the whole dataset, not just the rows handed out: 150 records, and 150
    // amounts of 1 summing to "150.00".
    EXPECT_EQ(view->FooterText(1), "Count = 150");
    EXPECT_EQ(view->FooterText(3), "150.00");

    // A model of its own, without the tester, which fetches everything it can.
    TGridDataModel model;
    model.SetColumns(Columns());
    model.SetDataSet(&ds);
    // In grid mode the first rowCount is exactly one batch.
    EXPECT_EQ(model.rowCount(), TGridDataModel::GridModeBatch);
    ASSERT_TRUE(model.canFetchMore({}));
    model.fetchMore({});
    // Each fetchMore adds one more batch.
    EXPECT_EQ(model.rowCount(), 2 * TGridDataModel::GridModeBatch);
    // Moving the cursor past the rows handed out brings them in.
    ds.SetRecNo(140);
    EXPECT_EQ(model.rowCount(), 140);
    EXPECT_EQ(model.data(model.index(139, 1)).toString(), "K1139");
    EXPECT_EQ(view->FocusedRow(), 139);
    // Leaving grid mode loads all 150 rows, leaving nothing more to fetch.
    model.SetGridMode(false);
    EXPECT_EQ(model.rowCount(), 150);
    EXPECT_FALSE(model.canFetchMore({}));

    // The view's own model follows the same switch.
    view->SetGridMode(false);
    EXPECT_EQ(view->Model().rowCount(), 150);
    EXPECT_FALSE(view->Model().canFetchMore({}));
}

TEST_F(DBGridsTest, FullDataModeKeepsTheDataSetsOrderUntilTheUserSorts) {
    std::vector<int> before;
    // DataSetRowOf maps each shown row back to its dataset row; this records grid-mode order.
    for (int r = 0; r < view->ShownRowCount(); ++r)
        before.push_back(view->DataSetRowOf(r));
    view->SetGridMode(false);
    std::vector<int> after;
    for (int r = 0; r < view->ShownRowCount(); ++r)
        after.push_back(view->DataSetRowOf(r));
    // Full data mode shows the rows in dataset order, with no sort indicator (section -1).
    EXPECT_EQ(after, before);
    EXPECT_EQ(view->Table()->horizontalHeader()->sortIndicatorSection(), -1);
    // Back to grid mode and out again: still unsorted.
    view->SetGridMode(true);
    view->SetGridMode(false);
    after.clear();
    for (int r = 0; r < view->ShownRowCount(); ++r)
        after.push_back(view->DataSetRowOf(r));
    EXPECT_EQ(after, before);
}

TEST_F(DBGridsTest, TheViewsFilterNarrowsRowsInFullDataModeOnly) {
    int changes = 0;
    // Counts filter-change notifications.
    view->OnFilterChanged = [&] { ++changes; };
    struct {
        const char* filter;
        bool gridMode;
        int shown;
        const char* footer;
    } cases[] = {
        {"", false, 3, "Count = 3"},
        {"ALPHA", false, 1, "Count = 1"},
        {"a", false, 3, "Count = 3"},
        {"b2", false, 1, "Count = 1"},
        {"nothing", false, 0, "Count = 0"},
        {"ALPHA", true, 3, "Count = 3"}, // grid mode leaves filtering alone
    };
    for (const auto& c : cases) {
        view->SetGridMode(c.gridMode);
        view->SetFilterText(c.filter);
        EXPECT_EQ(view->ShownRowCount(), c.shown) << c.filter;
        EXPECT_EQ(view->FooterText(1), c.footer) << c.filter;
    }
    EXPECT_GT(changes, 0);
    // A text kept from grid mode takes effect, and is told, when the view leaves grid mode.
    changes = 0;
    // The last case left "ALPHA" set while in grid mode. Leaving grid mode applies it (one row)
    // and notifies exactly once.
    view->SetGridMode(false);
    EXPECT_EQ(view->ShownRowCount(), 1);
    EXPECT_EQ(changes, 1);
    // A hidden column no longer matches the filter.
    view->SetGridMode(false);
    view->SetFilterText("alpha");
    EXPECT_EQ(view->ShownRowCount(), 1);
    // With Description hidden, "alpha" matches neither code nor amount, so no rows are shown.
    view->SetColumnVisible(2, false);
    EXPECT_TRUE(view->Table()->isColumnHidden(2));
    EXPECT_EQ(view->ShownRowCount(), 0);
    view->SetColumnVisible(2, true);
    EXPECT_EQ(view->ShownRowCount(), 1);
    view->SetFilterText("");
    // The dataset's own filter is untouched.
    EXPECT_FALSE(ds.Filtered());
    EXPECT_EQ(ds.RecordCount(), 3);

    // The box is the filter's editor.
    view->SetGridMode(false);
    // Typing into the filter box filters just as SetFilterText does.
    view->FilterBox()->setText("gamma");
    EXPECT_EQ(view->ShownRowCount(), 1);
    // Gamma is dataset row 0 (C3), and the Amount footer sums only the shown row, giving 1,234.50
    // formatted as "1,234.50".
    EXPECT_EQ(view->DataSetRowOf(0), 0);
    EXPECT_EQ(view->FooterText(3), "1,234.50");
}

TEST_F(DBGridsTest, FullDataModeSortsOnRawValues) {
    view->SetGridMode(false);
    // Sorts on column 3's raw numbers: -20 < 0.004 < 1234.5.
    view->Table()->sortByColumn(3, Qt::AscendingOrder);
    std::vector<std::string> order;
    for (int r = 0; r < view->ShownRowCount(); ++r)
        order.push_back(Cell(r, 1));
    // As numbers: -20 < 0.004 < 1234.5 (as texts "(20.00)" would sort first anyway, "0.00" before
    // "1,234.50" too, so check the descending order against texts as well).
    EXPECT_EQ(order, (std::vector<std::string>{"A1", "B2", "C3"}));
    view->Table()->sortByColumn(3, Qt::DescendingOrder);
    EXPECT_EQ(Cell(0, 1), "C3");
    EXPECT_EQ(Cell(2, 1), "A1");
    // The dataset keeps its own order.
    ds.First();
    EXPECT_EQ(ds.FieldByName("Code")->AsString(), "C3");
    // Focusing a sorted row moves the dataset to that record.
    view->Table()->setCurrentIndex(view->FilterModel().index(2, 1));
    EXPECT_EQ(ds.FieldByName("Code")->AsString(), "A1");
}

TEST_F(DBGridsTest, IncrementalSearchFocusesTheFirstMatchAndShowsItsText) {
    // Searches the description column.
    view->SetSearchColumn(2);
    struct {
        const char* typed;
        bool found;
        const char* focusedCode;
        const char* search;
    } cases[] = {
        {"B", true, "B2", "B"}, {"BE", true, "B2", "BE"}, {"BEX", false, "B2", "BE"},
        {"g", true, "C3", "g"}, {"", true, "C3", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(view->IncSearch(c.typed), c.found) << c.typed;
        EXPECT_EQ(ds.FieldByName("Code")->AsString(), c.focusedCode) << c.typed;
        EXPECT_EQ(view->SearchText(), c.search) << c.typed;
        // The description column's footer shows the current search text.
        EXPECT_EQ(view->FooterText(2), c.search);
    }
    // Typed into the table.
    view->Table()->setFocus();
    // Keystrokes typed into the table feed the incremental search: "al" finds Alpha, Backspace
    // drops the last character and Escape clears the text.
    QTest::keyClicks(view->Table(), "al");
    EXPECT_EQ(view->SearchText(), "al");
    EXPECT_EQ(ds.FieldByName("Code")->AsString(), "A1");
    QTest::keyClick(view->Table(), Qt::Key_Backspace);
    EXPECT_EQ(view->SearchText(), "a");
    QTest::keyClick(view->Table(), Qt::Key_Escape);
    EXPECT_EQ(view->SearchText(), "");
}

TEST_F(DBGridsTest, SelectedRowsComeInSelectionOrderAndFooterTextsCanBeReplaced) {
    // With multi-select on, a true second argument adds to the selection, and SelectedRows keeps
    // selection order {2, 0}.
    view->SetMultiSelect(true);
    view->SelectRow(2);
    view->SelectRow(0, true);
    EXPECT_EQ(view->SelectedRows(), (std::vector<int>{2, 0}));
    // Without that argument the selection is replaced.
    view->SelectRow(1);
    EXPECT_EQ(view->SelectedRows(), (std::vector<int>{1}));
    // With multi-select off, adding is refused and the last row selected replaces the rest, giving
    // {0}.
    view->SetMultiSelect(false);
    view->SelectRow(2);
    view->SelectRow(0, true);
    EXPECT_EQ(view->SelectedRows(), (std::vector<int>{0}));
    view->ClearSelection();
    EXPECT_TRUE(view->SelectedRows().empty());

    // The hook receives each column's computed footer text and returns the one to show.
    view->OnFooterText = [](int column, const std::string& text) {
        return column == 1 ? text + " loaded" : text;
    };
    EXPECT_EQ(view->FooterText(1), "Count = 3 loaded");
    // Column 0 has no footer summary, so its text stays empty.
    EXPECT_EQ(view->FooterText(0), "");
    EXPECT_TRUE(view->FooterVisible());
    // The table is a plain table view, so keyboard navigation knows it by its class name.
    EXPECT_STREQ(view->Table()->metaObject()->className(), "QTableView");
}

// The combo looks up by key field "Code" and shows the "gvDescription" column's text.
TEST_F(DBGridsTest, LookupComboPicksAKeyAndKeepsATypedText) {
    TLookupCombo combo;
    combo.SetView(view.get(), "Code", "gvDescription");
    int changes = 0, popups = 0;
    combo.OnEditValueChanged = [&] { ++changes; };
    combo.OnPopup = [&] { ++popups; };

    combo.show();
    combo.DropDown();
    ASSERT_TRUE(combo.DroppedDown());
    EXPECT_EQ(popups, 1);
    // The popup carries a view with the same columns as the source view.
    EXPECT_EQ(combo.PopupView()->Columns().size(), view->Columns().size());
    combo.PopupView()->SetFocusedRow(1);
    // Return picks the focused popup row (A1, in dataset order). It closes the popup, sets the key
    // and the looked-up text, and fires one change notification.
    QTest::keyClick(combo.PopupView()->Table(), Qt::Key_Return);
    EXPECT_FALSE(combo.DroppedDown());
    EXPECT_EQ(combo.EditValue(), "A1");
    EXPECT_EQ(combo.Text(), "Alpha");
    EXPECT_EQ(changes, 1);

    // Escape closes without a pick.
    combo.DropDown();
    combo.PopupView()->SetFocusedRow(0);
    // Escape closes the popup without a pick, so the key stays A1 even though row 0 was focused.
    QTest::keyClick(combo.PopupView()->Table(), Qt::Key_Escape);
    EXPECT_EQ(combo.EditValue(), "A1");

    combo.Edit()->setFocus();
    combo.Edit()->clear();
    // Text typed into the editor becomes the edit value, even though no record has that key.
    QTest::keyClicks(combo.Edit(), "Q7");
    EXPECT_EQ(combo.EditValue(), "Q7");

    // Setting a known key shows its description. An unknown key shows the key itself as the text.
    combo.SetEditValue("B2");
    EXPECT_EQ(combo.Text(), "beta");
    combo.SetEditValue("none such");
    EXPECT_EQ(combo.Text(), "none such");
    EXPECT_STREQ(combo.Edit()->metaObject()->className(), "QLineEdit");
}

} // namespace
