// The grid view's optional behaviours: cell hints, row sizing, the row indicator, proportional
// automatic widths and the standard header and footer menus.

#include "platform/ui/DBGrids.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

// Too wide for the 90-pixel description column, so it is cut and earns a hint.
const std::string LongText = "A description far too long for a narrow column to show whole";

// Three records. B2's description has four lines, more than a default row shows. Amount is a float
// with no display format.
void Fill(TClientDataSet& ds) {
    ds.Close();
    ds.FieldDefs().Clear();
    ds.FieldDefs().Add("Code", TFieldType::ftString, 20);
    ds.FieldDefs().Add("Description", TFieldType::ftString, 200);
    ds.FieldDefs().Add("Amount", TFieldType::ftFloat);
    ds.CreateDataSet();
    struct {
        const char* code;
        std::string description;
        double amount;
    } rows[] = {{"C3", LongText, 5}, {"A1", "Short", 1.5}, {"B2", "One\nTwo\nThree\nFour", 3}};
    for (const auto& r : rows) {
        ds.Append();
        ds.FieldByName("Code")->SetAsString(r.code);
        ds.FieldByName("Description")->SetAsString(r.description);
        ds.FieldByName("Amount")->SetAsFloat(r.amount);
        ds.Post();
    }
    ds.First();
}

// The caption repeats the field name, and width is in pixels.
TGridColumn Col(const char* name, const char* field, int width) {
    TGridColumn c;
    c.Name = name;
    c.FieldName = field;
    c.Caption = field;
    c.Width = width;
    return c;
}

class GridViewOptions : public ::testing::Test {
protected:
    void SetUp() override {
        Fill(ds);
        view = std::make_unique<TGridTableView>();
        // A fixed size keeps column widths and the proportional sharing predictable.
        view->resize(500, 300);
        view->SetDataSource(&source);
        view->SetColumns({Col("gvCode", "Code", 60), Col("gvDescription", "Description", 90),
                          Col("gvAmount", "Amount", 80)});
        // The tester watches the filter model, which is what the table shows.
        tester = std::make_unique<QAbstractItemModelTester>(
            &view->FilterModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        // The view is shown and events processed so headers and visual rects have real geometry.
        view->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        tester.reset();
        view.reset();
    }
    QTableView* Table() const { return view->Table(); }
    QHeaderView* Rows() const { return Table()->verticalHeader(); }
    std::string ShownCode(int shownRow) const {
        return view->FilterModel().index(shownRow, 0).data().toString().toStdString();
    }
    std::string Indicator(int shownRow) const {
        return view->FilterModel().headerData(shownRow, Qt::Vertical).toString().toStdString();
    }
    // Finds an action by object name, not by its text. A missing item is reported as a test
    // failure.
    static QAction* Item(QMenu& menu, const char* name) {
        QAction* a = menu.findChild<QAction*>(name);
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    // Presses on the lower edge of a row in the row header, drags by dy and lets go.
    void DragRowEdge(int row, int dy) {
        QWidget* grip = Rows()->viewport();
        QPoint from(Rows()->width() / 2, Rows()->sectionViewportPosition(row) + Rows()->sectionSize(row) - 1);
        QPoint to = from + QPoint(0, dy);
        auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            // Events are sent directly to the header viewport, so the drag needs no real pointer.
            // The press and move hold the left button; the release holds none.
            QMouseEvent e(type, at, grip->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(grip, &e);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }

    TClientDataSet ds;
    TDataSource source{&ds};
    std::unique_ptr<TGridTableView> view;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// A hint is the whole text when the cell cuts it. Cells that fit, rows or columns out of range,
// and hints switched off all give "".
TEST_F(GridViewOptions, CellHintsShowTheWholeTextOfACutCell) {
    view->SetCellHints(true);
    struct {
        int row, column;
        std::string hint;
    } cases[] = {
        {0, 1, LongText},                // wider than its column
        {1, 1, ""},                      // fits
        {2, 1, "One\nTwo\nThree\nFour"}, // more lines than the row shows
        {0, 0, ""},
        {3, 1, ""}, // past the rows
        {0, 7, ""}, // past the columns
    };
    for (const auto& c : cases)
        EXPECT_EQ(view->CellHint(c.row, c.column), c.hint) << c.row << "," << c.column;

    // A column wide enough for the text shows no hint; a window's own text is measured instead.
    Table()->setColumnWidth(
        1, QFontMetrics(Table()->font()).horizontalAdvance(QString::fromStdString(LongText)) + 20);
    EXPECT_EQ(view->CellHint(0, 1), "");
    // The hook replaces the cell's text. The first member is the shown text and the second an
    // optional hint.
    view->OnGetCellText = [](int row, int column) {
        if (column != 1)
            return TGridCellText{};
        switch (row) {
        case 0:
            return TGridCellText{"Short", {}};
        case 1:
            return TGridCellText{LongText + LongText, {}};
        case 2:
            return TGridCellText{"Short ...", "Short\nand more"};
        default:
            return TGridCellText{"Short", "Short"};
        }
    };
    // Row 0 now shows "Short", which fits, so no hint is given although the stored value is long.
    EXPECT_EQ(view->CellHint(0, 1), "");
    // Row 1's doubled text is cut, so it becomes its own hint.
    EXPECT_EQ(view->CellHint(1, 1), LongText + LongText);
    // An explicit hint is used as given.
    EXPECT_EQ(view->CellHint(2, 1), "Short\nand more");

    view->SetCellHints(false);
    EXPECT_EQ(view->CellHint(1, 1), "");
}

TEST_F(GridViewOptions, TheTooltipOfACutCellIsItsText) {
    view->SetCellHints(true);
    QWidget* cells = Table()->viewport();
    auto hover = [&](int row, int column) {
        QPoint at = Table()->visualRect(view->FilterModel().index(row, column)).center();
        QHelpEvent e(QEvent::ToolTip, at, cells->mapToGlobal(at));
        QApplication::sendEvent(cells, &e);
        QApplication::processEvents();
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    };
    EXPECT_EQ(hover(1, 1), "");
    EXPECT_EQ(hover(0, 1), LongText);
    QToolTip::hideText();
}

TEST_F(GridViewOptions, ADraggedRowHeightBecomesEveryRowsAndOutlivesAReload) {
    // Default height of a row section before any drag.
    const int before = Rows()->sectionSize(0);
    // Without row sizing only the dragged row changes, and a reload forgets it.
    DragRowEdge(0, 12);
    EXPECT_EQ(Rows()->sectionSize(0), before + 12);
    EXPECT_EQ(Rows()->sectionSize(1), before);
    Fill(ds);
    EXPECT_EQ(Rows()->sectionSize(0), before);

    view->SetRowSizing(true);
    // With row sizing, dragging row 1 by 20 sets RowHeight, which every row then takes and keeps
    // across a reload.
    DragRowEdge(1, 20);
    EXPECT_EQ(view->RowHeight(), before + 20);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(Rows()->sectionSize(row), before + 20) << row;
    Fill(ds);
    ASSERT_EQ(view->ShownRowCount(), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(Rows()->sectionSize(row), before + 20) << row;
}

TEST_F(GridViewOptions, TheRowIndicatorMarksTheCurrentRowByItsState) {
    // With the indicator off, the vertical header numbers rows from 1.
    EXPECT_EQ(Indicator(0), "1"); // off: the rows are numbered
    view->SetRowIndicator(true);
    EXPECT_TRUE(Rows()->isVisible());
    // The current row shows the browse mark and the others show nothing. The mark follows Next,
    // turns to the edit mark on Edit and returns to browse on Cancel.
    EXPECT_EQ(Indicator(0), TGridDataModel::IndicatorBrowse);
    EXPECT_EQ(Indicator(1), "");
    ds.Next();
    EXPECT_EQ(Indicator(0), "");
    EXPECT_EQ(Indicator(1), TGridDataModel::IndicatorBrowse);
    ds.Edit();
    EXPECT_EQ(Indicator(1), TGridDataModel::IndicatorEdit);
    ds.Cancel();
    EXPECT_EQ(Indicator(1), TGridDataModel::IndicatorBrowse);
    ds.Close();
    EXPECT_EQ(view->ShownRowCount(), 0);
}

TEST_F(GridViewOptions, ProportionalWidthsFillTheViewAndAResizedColumnTakesFromTheOnesAfterIt) {
    // Widths are shared in proportion to the columns' widths 60, 80 and 90, and together they fill
    // the viewport exactly.
    view->SetProportionalAutoWidth(true);
    QApplication::processEvents();
    QHeaderView* header = Table()->horizontalHeader();
    auto widths = [&] {
        return std::vector<int>{header->sectionSize(0), header->sectionSize(1), header->sectionSize(2)};
    };
    auto total = [&] {
        std::vector<int> w = widths();
        return std::accumulate(w.begin(), w.end(), 0);
    };
    int available = Table()->viewport()->width();
    EXPECT_EQ(total(), available);
    // 60 : 90 : 80, within rounding.
    EXPECT_NEAR(header->sectionSize(1) * 60.0 / header->sectionSize(0), 90, 2);

    view->resize(800, 300);
    QApplication::processEvents();
    available = Table()->viewport()->width();
    EXPECT_EQ(total(), available);
    EXPECT_NEAR(header->sectionSize(2) * 60.0 / header->sectionSize(0), 80, 2);

    // The user widens the first column: it keeps its width, the others share the rest 90 : 80.
    header->resizeSection(0, 300);
    EXPECT_EQ(header->sectionSize(0), 300);
    EXPECT_EQ(total(), available);
    EXPECT_NEAR(header->sectionSize(1) * 80.0 / header->sectionSize(2), 90, 2);
    // A column wider than the view leaves the others their least width.
    header->resizeSection(1, available * 2);
    EXPECT_EQ(total(), available);
    EXPECT_GE(header->sectionSize(2), header->minimumSectionSize());

    // Hiding a column gives its room to the shown ones.
    view->SetColumnVisible(1, false);
    QApplication::processEvents();
    EXPECT_EQ(header->sectionSize(0) + header->sectionSize(2), Table()->viewport()->width());
}

TEST_F(GridViewOptions, TheHeaderMenuSortsFitsAndChoosesColumns) {
    // Menus are off by default, and column 3 is past the three columns.
    EXPECT_EQ(view->HeaderMenu(0), nullptr); // off by default
    view->SetStandardPopupMenus(true);
    EXPECT_EQ(view->HeaderMenu(3), nullptr);

    // Grid mode keeps the dataset's order: no sorting.
    {
        std::unique_ptr<QMenu> menu = view->HeaderMenu(0);
        ASSERT_NE(menu, nullptr);
        EXPECT_FALSE(Item(*menu, "SortAscending")->isEnabled());
        EXPECT_EQ(menu->findChild<QMenu*>("QuickCustomization"), nullptr);
    }
    view->SetGridMode(false);
    // SortBy with column -1 clears any sort, so Clear Sorting starts disabled.
    view->SortBy(-1, Qt::AscendingOrder);
    view->SetColumnsCustomizable(true);
    std::unique_ptr<QMenu> menu = view->HeaderMenu(0);
    std::vector<std::string> texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            texts.push_back(a->text().toStdString());
    EXPECT_EQ(texts, (std::vector<std::string>{"Sort Ascending", "Sort Descending", "Clear Sorting",
                                               "Best Fit", "Best Fit (all columns)", "Quick Customization"}));
    EXPECT_FALSE(Item(*menu, "ClearSorting")->isEnabled());

    struct {
        const char* item;
        std::vector<std::string> codes;
    } sorts[] = {{"SortAscending", {"A1", "B2", "C3"}},
                 {"SortDescending", {"C3", "B2", "A1"}},
                 {"ClearSorting", {"C3", "A1", "B2"}}};
    for (const auto& s : sorts) {
        menu = view->HeaderMenu(0);
        Item(*menu, s.item)->trigger();
        EXPECT_EQ((std::vector<std::string>{ShownCode(0), ShownCode(1), ShownCode(2)}), s.codes) << s.item;
    }
    menu = view->HeaderMenu(0);
    Item(*menu, "SortDescending")->trigger();
    // Each menu is rebuilt, so its checks and enabled states show the current sort.
    menu = view->HeaderMenu(0);
    EXPECT_TRUE(Item(*menu, "SortDescending")->isChecked());
    EXPECT_FALSE(Item(*menu, "SortAscending")->isChecked());
    EXPECT_TRUE(Item(*menu, "ClearSorting")->isEnabled());
    // Another column's menu clears nothing of this one's.
    EXPECT_FALSE(Item(*view->HeaderMenu(1), "ClearSorting")->isEnabled());

    // Best fit widens the description to its longest line, which then needs no hint.
    view->SetCellHints(true);
    // ShownRowOf maps dataset row 0 (C3) into the sorted shown order; its long description is
    // still cut.
    ASSERT_FALSE(view->CellHint(view->ShownRowOf(0), 1).empty());
    // Best Fit widens column 1 to its longest text, so the hint disappears and the width is
    // written back to the column's Width.
    Item(*view->HeaderMenu(1), "BestFit")->trigger();
    EXPECT_EQ(view->CellHint(view->ShownRowOf(0), 1), "");
    EXPECT_EQ(view->Columns()[1].Width, Table()->columnWidth(1));
    // Both columns are squeezed to 2 pixels so the fit-all below must widen them. It is triggered
    // from another column's menu.
    Table()->setColumnWidth(0, 2);
    Table()->setColumnWidth(1, 2);
    Item(*view->HeaderMenu(2), "BestFitAll")->trigger();
    EXPECT_GT(Table()->columnWidth(0), 2);
    EXPECT_GT(Table()->columnWidth(1), 2);

    // Quick customisation hides and shows columns; the last shown one stays.
    menu = view->HeaderMenu(0);
    auto* columns = menu->findChild<QMenu*>("QuickCustomization");
    ASSERT_NE(columns, nullptr);
    // Items are named after the columns' Name. Triggering one toggles the column and its check.
    Item(*columns, "gvDescription")->trigger();
    EXPECT_TRUE(Table()->isColumnHidden(1));
    menu = view->HeaderMenu(0);
    columns = menu->findChild<QMenu*>("QuickCustomization");
    EXPECT_FALSE(Item(*columns, "gvDescription")->isChecked());
    Item(*columns, "gvAmount")->trigger();
    menu = view->HeaderMenu(0);
    columns = menu->findChild<QMenu*>("QuickCustomization");
    // With Description and Amount hidden, Code is the last shown column, so its item is disabled.
    EXPECT_FALSE(Item(*columns, "gvCode")->isEnabled());
    Item(*columns, "gvDescription")->trigger();
    EXPECT_FALSE(Table()->isColumnHidden(1));
}

TEST_F(GridViewOptions, TheFooterMenuChoosesTheColumnsSummary) {
    view->SetStandardPopupMenus(true);
    // No menu while the footer is hidden.
    EXPECT_EQ(view->FooterMenu(0), nullptr); // no footer shown
    view->SetFooterVisible(true);
    struct {
        int column;
        const char* item;
        std::string text;
    } steps[] = {
        {2, "FooterSum", "9.5"}, {2, "FooterCount", "3"}, {0, "FooterCount", "3"}, {2, "FooterNone", ""}};
    for (const auto& s : steps) {
        std::unique_ptr<QMenu> menu = view->FooterMenu(s.column);
        ASSERT_NE(menu, nullptr);
        Item(*menu, s.item)->trigger();
        EXPECT_EQ(view->FooterText(s.column), s.text) << s.item;
        EXPECT_TRUE(Item(*view->FooterMenu(s.column), s.item)->isChecked()) << s.item;
    }
    // A text column has no sum; a column showing the search text has no menu.
    EXPECT_FALSE(Item(*view->FooterMenu(0), "FooterSum")->isEnabled());
    std::vector<TGridColumn> cols = view->Columns();
    cols[1].FooterShowsSearchText = true;
    view->SetColumns(cols);
    // A column whose footer shows the search text gets no footer menu.
    EXPECT_EQ(view->FooterMenu(1), nullptr);
}

TEST_F(GridViewOptions, ACopiedViewTakesTheOptionsAlong) {
    TGridTableView plain;
    // Copying from a view with default options leaves every option off.
    plain.AssignFrom(*view);
    EXPECT_FALSE(plain.CellHints() || plain.RowSizing() || plain.RowIndicator() ||
                 plain.StandardPopupMenus() || plain.ProportionalAutoWidth());

    view->SetCellHints(true);
    view->SetRowSizing(true);
    view->SetRowHeight(41);
    view->SetRowIndicator(true);
    view->SetStandardPopupMenus(true);
    view->SetProportionalAutoWidth(true);
    TGridTableView copy;
    // The copy takes the options along: row height 41 reaches its row sections, the indicator
    // marks its row 0, and the header menu is available.
    copy.AssignFrom(*view);
    EXPECT_TRUE(copy.CellHints());
    EXPECT_TRUE(copy.RowSizing());
    EXPECT_EQ(copy.RowHeight(), 41);
    EXPECT_EQ(copy.Table()->verticalHeader()->sectionSize(0), 41);
    EXPECT_EQ(copy.FilterModel().headerData(0, Qt::Vertical).toString().toStdString(),
              TGridDataModel::IndicatorBrowse);
    EXPECT_NE(copy.HeaderMenu(0), nullptr);
    EXPECT_TRUE(copy.ProportionalAutoWidth());
}

} // namespace
