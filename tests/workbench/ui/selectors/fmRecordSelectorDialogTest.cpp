/*
 * Tests the record selector dialog built from a lookup view over a four-row client dataset. It
 * covers how ticked rows are drawn, how column handlers and footer summaries carry into the
 * dialog's grid, how clicks and the mark-highlighted action tick rows, and which objects are
 * decorated once the background fetch completes. SetUp fills the dataset and configures the
 * lookup. Each test then calls Open, which copies the lookup's columns before loading the records.
 * The dialog's grid puts its check column first, so lookup column n shows as grid column n+1.
 */
#include "framework/AppStyle.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/DBGrids.h"
#include "workbench/selectors/fmRecordSelectorUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Only the name and the bound field are set; every other column property keeps its default.
TGridColumn Col(const char* name, const char* field) {
    TGridColumn c;
    c.Name = name;
    c.FieldName = field;
    return c;
}

// An agent list, a lookup view over it, and a dialog loaded from both.
class TRecordSelectorDialogTest : public ::testing::Test {
protected:
    // Each of the four rows gets a code and the description "Agent " plus that code, so row 1 is
    // B-2 / "Agent B-2".
    void SetUp() override {
        list_.FieldDefs().Add("Code", TFieldType::ftString, 12);
        list_.FieldDefs().Add("Description", TFieldType::ftString, 40);
        list_.CreateDataSet();
        for (const char* code : {"A-1", "B-2", "C-3", "D-4"}) {
            list_.Append();
            list_.FieldByName("Code")->SetAsString(code);
            list_.FieldByName("Description")->SetAsString(std::string("Agent ") + code);
            list_.Post();
        }
        // The key field is what identifies a record when the lookup's columns and rows are copied
        // into the dialog.
        lookup_.SetDataSource(&source_);
        lookup_.SetKeyFieldNames("Code");
        lookup_.SetColumns({Col("gvAgentCode", "Code"), Col("gvAgentDescription", "Description")});
    }
    void TearDown() override {
        // The dialog is destroyed while the lookup still has its data source, and only then is the
        // lookup detached.
        dialog_.reset();
        lookup_.SetDataSource(nullptr);
    }

    // SetupColumns runs before LoadRecords, so the dialog's columns exist before any rows arrive.
    TfmRecordSelector& Open() {
        dialog_ = MakeComponent<TfmRecordSelector>();
        dialog_->SetupColumns(lookup_);
        dialog_->LoadRecords(list_);
        return *dialog_;
    }

    TClientDataSet list_;
    // Declared after list_ so that the dataset already exists when this source is built over it.
    TDataSource source_{&list_};
    TGridTableView lookup_;
    std::unique_ptr<TfmRecordSelector> dialog_;
};

TEST_F(TRecordSelectorDialogTest, TickedRowsAreBoldAndOnTheTooltipColourUnlessSelected) {
    TfmRecordSelector& dialog = Open();
    TGridTableView& grid = *dialog.gvRecord();
    dialog.Rows().ToggleRow(1); // B-2
    dialog.Rows().ToggleRow(3); // D-4
    grid.SelectRow(3);
    // The tooltip palette's inactive base colour is the background a ticked row is expected to
    // have when it is not selected.
    const QColor info = QToolTip::palette().color(QPalette::Inactive, QPalette::ToolTipBase);

    struct Case {
        int row;
        bool bold;
        QColor background, text;
    } cases[] = {
        {0, false, QColor(), QColor()},
        {1, true, info, QColor(Qt::black)},
        {2, false, QColor(), QColor()},
        {3, true, QColor(), QColor()}, // selected: the selection's own colours
    };
    for (const Case& c : cases) {
        // Three columns: the check column plus the two copied from the lookup.
        for (int column = 0; column < 3; ++column) {
            SCOPED_TRACE(::testing::Message() << "row " << c.row << " column " << column);
            // Cases name dataset rows, so ShownRowOf turns each into the grid's displayed row
            // before drawing.
            TGridCellDraw cell = grid.CellDraw(grid.ShownRowOf(c.row), column);
            EXPECT_EQ(cell.Font.bold(), c.bold);
            EXPECT_EQ(cell.Background, c.background);
            EXPECT_EQ(cell.TextColor, c.text);
        }
    }
    // Unticking takes the look away at once.
    dialog.Rows().ToggleRow(1);
    EXPECT_FALSE(grid.CellDraw(grid.ShownRowOf(1), 1).Font.bold());
}

TEST_F(TRecordSelectorDialogTest, CopiedColumnsKeepTheirHandlersWithTheDialogsGridAsSender) {
    std::vector<TGridTableView*> cellSenders, footerSenders;
    std::vector<TGridColumn> cols = lookup_.Columns();
    // Handlers go on the Description column, which lands at grid column 2 after the check column
    // is added.
    cols[1].OnCustomDrawCell = [&](TGridTableView& sender, TGridCellDraw& cell) {
        cellSenders.push_back(&sender);
        cell.Font.setItalic(true);
    };
    cols[1].FooterShowsSearchText = true;
    cols[1].OnCustomDrawFooterCell = [&](TGridTableView& sender, TGridFooterDraw& cell) {
        footerSenders.push_back(&sender);
        cell.Canvas.drawText(cell.Bounds, QString::fromStdString(sender.SearchText()));
        cell.Done = true;
    };
    lookup_.SetColumns(cols);

    TfmRecordSelector& dialog = Open();
    TGridTableView& grid = *dialog.gvRecord();
    ASSERT_EQ(grid.Columns().size(), 3u);
    // The copied Code column sits at index 1 and is read-only in the dialog.
    EXPECT_TRUE(grid.Columns()[1].ReadOnly);
    ASSERT_TRUE(grid.Columns()[2].OnCustomDrawFooterCell);
    dialog.Rows().ToggleRow(0);

    // The column's handler and the dialog's own both shape the cell.
    TGridCellDraw cell = grid.CellDraw(0, 2);
    EXPECT_TRUE(cell.Font.italic());
    EXPECT_TRUE(cell.Font.bold());
    EXPECT_FALSE(grid.CellDraw(0, 1).Font.italic());
    // Exactly one entry shows the handler ran only for the column-2 draw, and with the dialog's
    // grid as sender rather than the lookup.
    EXPECT_EQ(cellSenders, std::vector<TGridTableView*>{&grid});

    dialog.Show();
    grid.SetSearchColumn(1);
    ASSERT_TRUE(grid.IncSearch("C"));
    // Grabbing the footer paints it, which is what calls the footer handler.
    grid.findChild<QWidget*>("Footer")->grab();
    ASSERT_FALSE(footerSenders.empty());
    for (TGridTableView* sender : footerSenders)
        EXPECT_EQ(sender, &grid);
}

TEST_F(TRecordSelectorDialogTest, FooterItemOneTakesTheFirstCopiedColumnsPlace) {
    // The lookup counts its rows under the code, as the lookup form's views do.
    std::vector<TGridColumn> cols = lookup_.Columns();
    cols[0].Footer = TSummaryKind::skCount;
    cols[0].FooterFormat = "Count = #";
    lookup_.SetColumns(cols);
    // The count reads 4 on the lookup, one per loaded agent.
    ASSERT_EQ(lookup_.FooterText(0), "Count = 4");

    TfmRecordSelector& dialog = Open();
    TGridTableView& grid = *dialog.gvRecord();
    // Item 1 belongs to grid column 1, the copied Code column, but is bound to the dialog's
    // Checked field.
    EXPECT_EQ(dialog.FooterSummaryItem(1).Column, 1);
    EXPECT_EQ(dialog.FooterSummaryItem(1).FieldName, "Checked");
    // Item 1 has no summary kind: the count stands once, under the check boxes.
    EXPECT_EQ(grid.FooterText(0), "4 loaded");
    EXPECT_EQ(grid.FooterText(1), "");
    EXPECT_EQ(grid.FooterText(2), "");
}

// Where a cell's check box is drawn, as the view's style places it.
QRect CheckIndicatorRect(QTableView& table, const QModelIndex& index) {
    // The option is built as the view would build it, so the style returns the same indicator
    // rectangle it paints.
    QStyleOptionViewItem option;
    option.initFrom(table.viewport());
    option.rect = table.visualRect(index);
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    option.widget = &table;
    return table.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &table);
}

TEST_F(TRecordSelectorDialogTest, AClickOnTheCheckBoxTogglesTheRowOnceAndAutoMarkTogglesOnAnyCell) {
    TfmRecordSelector& dialog = Open();
    bool completed = false;
    dialog.OnFetchCompleted = [&] { completed = true; };
    dialog.Show();
    // The test waits up to ten seconds for the fetch to finish, so clicks land on loaded rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return completed; }, 10000));
    QTableView& table = *dialog.gvRecord()->Table();
    const int row = 1; // B-2, shown second
    ASSERT_EQ(dialog.gvRecord()->ShownRowOf(row), row);

    struct Case {
        const char* name;
        bool autoMark;
        bool onCheckBox; // else on the row's code cell
        Qt::KeyboardModifiers keys;
        bool toggles;
    } cases[] = {
        {"check box, auto mark", true, true, Qt::NoModifier, true},
        {"check box, no auto mark", false, true, Qt::NoModifier, true},
        {"check box, auto mark, Ctrl", true, true, Qt::ControlModifier, true},
        {"code cell, auto mark", true, false, Qt::NoModifier, true},
        {"code cell, no auto mark", false, false, Qt::NoModifier, false},
        {"code cell, auto mark, Ctrl", true, false, Qt::ControlModifier, false},
        {"code cell, auto mark, Shift", true, false, Qt::ShiftModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog.edAutoMark()->setChecked(c.autoMark);
        const QModelIndex cell = table.model()->index(row, c.onCheckBox ? 0 : 1);
        // A check-box click aims at the style's indicator centre; a code-cell click aims at the
        // cell's centre.
        const QPoint at =
            c.onCheckBox ? CheckIndicatorRect(table, cell).center() : table.visualRect(cell).center();
        // Twice: each click toggles exactly once, ticking and unticking again.
        for (int click = 1; click <= 2; ++click) {
            const bool before = dialog.Rows().IsChecked(row);
            QTest::mouseClick(table.viewport(), Qt::LeftButton, c.keys, at);
            EXPECT_EQ(dialog.Rows().IsChecked(row), c.toggles ? !before : before) << "click " << click;
        }
        // At most this row is ticked, so no click ticked any other row.
        EXPECT_EQ(dialog.Rows().CheckedCount(), dialog.Rows().IsChecked(row) ? 1 : 0);
    }
}

TEST_F(TRecordSelectorDialogTest, MarkHighlightedTicksTheSelectedRowsAndTheFocusedOne) {
    TfmRecordSelector& dialog = Open();
    TGridTableView& grid = *dialog.gvRecord();
    grid.SelectRow(0);
    // Passing true adds row 2 to the selection instead of replacing row 0.
    grid.SelectRow(2, true);
    grid.SetFocusedRow(3); // focus moves without selecting
    ASSERT_EQ(grid.SelectedRows(), (std::vector<int>{0, 2}));

    // The action is looked up by object name on the grid's table view.
    auto* item = grid.Table()->findChild<QAction*>("MarkHighlight1");
    ASSERT_NE(item, nullptr);
    item->trigger();
    std::vector<int> ticked;
    for (int r = 0; r < dialog.cdsData().RecordCount(); ++r)
        if (dialog.Rows().IsChecked(r))
            ticked.push_back(r);
    EXPECT_EQ(ticked, (std::vector<int>{0, 2, 3}));
    // RecNo counts from 1, so 4 is row 3: marking leaves the dataset on the focused row.
    EXPECT_EQ(dialog.cdsData().RecNo(), 4);
    EXPECT_EQ(grid.FocusedRow(), 3);
}

// Records each decoration: object and context.
std::vector<std::string> gDecorated;

// Served fixes which class ServedClass reports. Apply does nothing; only ApplyObject records
// calls.
template <class Served> class TDecorationRecorder : public TObjectDecorator {
public:
    using TObjectDecorator::TObjectDecorator;
    static TClass ServedClass() { return &Served::StaticClass(); }
    void Apply(TComponent*, TComponent*) override {}
    // A field is recorded by its field name and a client dataset by its component name; anything
    // else is recorded as "?".
    void ApplyObject(TObject* object, TComponent* context) override {
        std::string name = "?";
        if (auto* field = dynamic_cast<TField*>(object))
            name = field->FieldName();
        else if (auto* ds = dynamic_cast<TClientDataSet*>(object))
            name = ds->Name();
        // A missing context leaves an empty class name after the "@".
        gDecorated.push_back(name + "@" + (context ? context->ClassName() : ""));
    }
};
class TFieldRecorder : public TDecorationRecorder<TField> {
    QX_CLASS(TFieldRecorder, TObjectDecorator)
public:
    using TDecorationRecorder::TDecorationRecorder;
};
class TDataSetRecorder : public TDecorationRecorder<TClientDataSet> {
    QX_CLASS(TDataSetRecorder, TObjectDecorator)
public:
    using TDecorationRecorder::TDecorationRecorder;
};

TEST_F(TRecordSelectorDialogTest, FetchCompletionDecoratesTheDataSetAndItsFieldsUnderTheDialog) {
    // The date format is read before anything changes; it decides whether the app style is set up
    // again at the end.
    const bool styled = FormatSettings.ShortDateFormat == "dd/MM/yyyy";
    gDecorated.clear();
    // Registered by class, so a new decorator is made per decorated field.
    ObjectDecoratorManager().RegisterDecoratorClass("TField", &TFieldRecorder::StaticClass());
    // Registered as a single instance that serves every client dataset.
    ObjectDecoratorManager().RegisterDecorator("TClientDataSet", std::make_unique<TDataSetRecorder>());

    TfmRecordSelector& dialog = Open();
    bool completed = false;
    dialog.OnFetchCompleted = [&] { completed = true; };
    const int ownedBefore = dialog.ComponentCount();
    EXPECT_TRUE(gDecorated.empty());
    dialog.Show(); // the worker starts from the message the dialog posts itself when shown
    EXPECT_TRUE(QTest::qWaitFor([&] { return completed; }, 10000));
    EXPECT_EQ(gDecorated,
              (std::vector<std::string>{"Checked@TfmRecordSelector", "Code@TfmRecordSelector",
                                        "Description@TfmRecordSelector", "cdsData@TfmRecordSelector"}));
    // One decorator per field made from the class, living as long as the dialog.
    EXPECT_EQ(dialog.ComponentCount(), ownedBefore + 3);
    // The dialog and the decorators it owns are gone before the app style is finalized.
    dialog_.reset();

    // Finalizing also clears this test's registrations; the style is rebuilt only when the earlier
    // date format matched.
    FinalizeAppStyle();
    if (styled)
        InitializeAppStyle();
}

} // namespace
