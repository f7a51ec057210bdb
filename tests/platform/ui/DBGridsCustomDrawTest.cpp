/*
 * Tests for custom cell drawing in TGridTableView over a TClientDataSet of four coded rows, two of
 * them flagged "T". The fixture's view handler makes flagged rows bold with their own background
 * unless selected, and records each view that calls it. Tests compute cell looks through CellDraw
 * without painting, or grab the painted viewport and sample pixels. They cover sorted rows mapping
 * back to dataset rows, handler order between columns and the view, exceptions in handlers, footer
 * drawing, and handlers carried along when columns or views are copied.
 */
#include "platform/ui/DBGrids.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A colour used only by the handlers, so a sampled pixel of it can only come from them.
const QColor TickedBackground(255, 0, 255);

// Code and a "T"/"F" flag, rows in the given order.
void Fill(TClientDataSet& ds, const std::vector<std::pair<const char*, const char*>>& rows) {
    ds.FieldDefs().Add("Code", TFieldType::ftString, 20);
    ds.FieldDefs().Add("Flag", TFieldType::ftString, 1);
    // The field definitions must be complete before CreateDataSet; rows are posted one at a time
    // in the given order.
    ds.CreateDataSet();
    for (auto [code, flag] : rows) {
        ds.Append();
        ds.FieldByName("Code")->SetAsString(code);
        ds.FieldByName("Flag")->SetAsString(flag);
        ds.Post();
    }
    // Leaves the cursor on the first row.
    ds.First();
}

TGridColumn Col(const char* name, const char* field) {
    TGridColumn c;
    c.Name = name;
    c.FieldName = field;
    // A width of 120 gives each cell room to sample.
    c.Width = 120;
    return c;
}

class DBGridsCustomDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        Fill(ds, {{"C3", "F"}, {"A1", "T"}, {"B2", "F"}, {"D4", "T"}});
        view = std::make_unique<TGridTableView>();
        view->resize(400, 300);
        view->SetDataSource(&source);
        view->SetColumns({Col("gvCode", "Code"), Col("gvFlag", "Flag")});
        // Flagged rows: bold, and in a colour of their own unless selected.
        view->OnCustomDrawCell = [this](TGridTableView& sender, TGridCellDraw& cell) {
            senders.push_back(&sender);
            // cell.Row is the dataset row, not the shown row, so the flag is read from the record
            // even when the view is sorted.
            if (ds.RecordCell(cell.Row, ds.FieldByName("Flag")->Index()) != TCell(std::string("T")))
                return;
            cell.Font.setBold(true);
            // Selected cells keep the selection colours and get only the bold font.
            if (!cell.Selected) {
                cell.Background = TickedBackground;
                cell.TextColor = Qt::black;
            }
        };
    }
    void TearDown() override { view.reset(); }

    // The table as painted, and the colour near the right end of a shown cell.
    QColor PaintedAt(int shownRow, int column) {
        view->show();
        QApplication::processEvents();
        QTableView* table = view->Table();
        QImage image = table->viewport()->grab().toImage();
        QRect rect = table->visualRect(view->FilterModel().index(shownRow, column));
        // Samples the grabbed viewport 3 px inside the cell's right edge, on its middle line. The
        // cell is located through the filter model, so the shown row is what is used here.
        return image.pixelColor(rect.right() - 3, rect.center().y());
    }

    TClientDataSet ds;
    TDataSource source{&ds};
    std::unique_ptr<TGridTableView> view;
    std::vector<TGridTableView*> senders;
};

TEST_F(DBGridsCustomDrawTest, HandlersSeeTheDataSetRowAndSelectionAndSetTheCellsLook) {
    // Full data mode sorted on Code: shown rows A1, B2, C3, D4 stand at dataset rows 1, 2, 0, 3.
    view->SetGridMode(false);
    view->Table()->sortByColumn(0, Qt::AscendingOrder);
    // Shown row 0 is A1, which stands at dataset row 1.
    ASSERT_EQ(view->DataSetRowOf(0), 1);
    view->SelectRow(3); // D4

    struct TCase {
        int shownRow;
        int dataSetRow;
        bool selected, bold;
        QColor background;
    };
    const std::vector<TCase> cases = {
        {0, 1, false, true, TickedBackground}, // A1 flagged
        {1, 2, false, false, QColor()},        // B2
        {2, 0, false, false, QColor()},        // C3
        {3, 3, true, true, QColor()},          // D4 flagged but selected: bold only
    };
    for (const TCase& c : cases) {
        for (int column : {0, 1}) {
            TGridCellDraw cell = view->CellDraw(c.shownRow, column);
            SCOPED_TRACE(::testing::Message() << "shown row " << c.shownRow << " column " << column);
            EXPECT_EQ(cell.Row, c.dataSetRow);
            EXPECT_EQ(cell.Column, column);
            EXPECT_EQ(cell.Selected, c.selected);
            EXPECT_EQ(cell.Font.bold(), c.bold);
            EXPECT_EQ(cell.Background, c.background);
            // A text colour is set only together with the background, so unflagged cells and the
            // selected D4 leave both invalid.
            EXPECT_EQ(cell.TextColor, c.background.isValid() ? QColor(Qt::black) : QColor());
        }
    }
    // Shown row 4 and column 2 are past the four rows and two columns, so the handlers are not run
    // and Row stays -1.
    EXPECT_EQ(view->CellDraw(4, 0).Row, -1); // past the end: nothing asked of the handlers
    EXPECT_EQ(view->CellDraw(0, 2).Row, -1);
}

TEST_F(DBGridsCustomDrawTest, PaintingUsesTheHandlersLook) {
    // Grid mode, dataset order: C3, A1 (flagged), B2, D4 (flagged).
    EXPECT_EQ(PaintedAt(1, 0), TickedBackground);
    EXPECT_EQ(PaintedAt(3, 1), TickedBackground);
    EXPECT_NE(PaintedAt(0, 0), TickedBackground);
    EXPECT_NE(PaintedAt(2, 1), TickedBackground);
    view->SelectRow(1);
    // Once row 1 is selected, the handler skips its background.
    EXPECT_NE(PaintedAt(1, 0), TickedBackground);
    EXPECT_FALSE(senders.empty());
    for (TGridTableView* sender : senders)
        EXPECT_EQ(sender, view.get());
}

TEST_F(DBGridsCustomDrawTest, ColumnHandlersRunFirstAndAFailingHandlerLeavesTheCellAlone) {
    std::vector<std::string> calls;
    std::vector<TGridColumn> cols = view->Columns();
    cols[1].OnCustomDrawCell = [&](TGridTableView&, TGridCellDraw& cell) {
        calls.push_back("column");
        cell.TextColor = Qt::red;
    };
    view->SetColumns(cols);
    // The fixture's handler is kept so the wrapper can run it after recording the call.
    auto viewHandler = view->OnCustomDrawCell;
    view->OnCustomDrawCell = [&](TGridTableView& sender, TGridCellDraw& cell) {
        calls.push_back("view");
        viewHandler(sender, cell);
    };
    // Row 1 is flagged A1: the column's red is set first, then the view's handler sets black over
    // it. Row 0 is C3, unflagged, so red remains.
    EXPECT_EQ(view->CellDraw(1, 1).TextColor, QColor(Qt::black)); // the view's handler has the last word
    EXPECT_EQ(view->CellDraw(0, 1).TextColor, QColor(Qt::red));
    EXPECT_EQ(calls, (std::vector<std::string>{"column", "view", "column", "view"}));

    view->OnCustomDrawCell = [](TGridTableView&, TGridCellDraw& cell) {
        cell.Font.setBold(true);
        throw std::runtime_error("broken handler");
    };
    TGridCellDraw cell = view->CellDraw(1, 1);
    // Changes made before the throw, such as the bold font, are dropped and the cell keeps its
    // plain look.
    EXPECT_FALSE(cell.Font.bold());
    EXPECT_FALSE(cell.TextColor.isValid());
    EXPECT_NE(PaintedAt(1, 1), TickedBackground); // and painting goes on
}

TEST_F(DBGridsCustomDrawTest, CopiedColumnsAndViewsTakeTheirHandlersAlong) {
    std::vector<std::pair<TGridTableView*, std::string>> footers;
    std::vector<TGridColumn> cols = view->Columns();
    cols[0].Footer = TSummaryKind::skCount;
    cols[0].OnCustomDrawFooterCell = [&](TGridTableView& sender, TGridFooterDraw& cell) {
        footers.emplace_back(&sender, cell.Text);
        cell.Canvas.fillRect(cell.Bounds, TickedBackground);
        // Done marks the footer cell as drawn by the handler.
        cell.Done = true;
    };
    cols[1].OnCustomDrawCell = [](TGridTableView&, TGridCellDraw& cell) { cell.Font.setItalic(true); };
    view->SetColumns(cols);

    // Another view over a shorter list, with the first view's columns.
    TClientDataSet other;
    Fill(other, {{"X1", "T"}});
    TDataSource otherSource(&other);
    TGridTableView copy;
    copy.resize(400, 300);
    copy.SetDataSource(&otherSource);
    copy.SetColumns(view->Columns());
    EXPECT_TRUE(copy.CellDraw(0, 1).Font.italic());
    // The italic handler belongs to column 1 only.
    EXPECT_FALSE(copy.CellDraw(0, 0).Font.italic());

    copy.show();
    QApplication::processEvents();
    auto* footer = copy.findChild<QWidget*>("Footer");
    ASSERT_NE(footer, nullptr);
    ASSERT_TRUE(copy.FooterVisible());
    QImage image = footer->grab().toImage();
    QHeaderView* header = copy.Table()->horizontalHeader();
    // The footer's x for the middle of column 0: the table frame plus the section's viewport
    // position plus half its width.
    int x = copy.Table()->frameWidth() + header->sectionViewportPosition(0) + header->sectionSize(0) / 2;
    EXPECT_EQ(image.pixelColor(x, footer->height() / 2), TickedBackground);
    ASSERT_FALSE(footers.empty());
    // The footer handler is given the copy as its sender, and the count over the copy's single row
    // reads "1".
    EXPECT_EQ(footers.back(), std::make_pair(&copy, std::string("1")));

    // A view assigned from another takes its cell handler too.
    TGridTableView assigned;
    assigned.AssignFrom(*view);
    senders.clear();
    EXPECT_TRUE(assigned.CellDraw(1, 0).Font.bold());
    // The copied handler is called with the assigned view, not the view it was copied from.
    EXPECT_EQ(senders, std::vector<TGridTableView*>{&assigned});
    copy.SetDataSource(nullptr);
    assigned.SetDataSource(nullptr);
}

} // namespace
