/*
 * Tests the footer cells of the SQL lookup form's grid views by counting blue pixels in painted
 * images. The checks cover which columns carry a custom footer-draw handler, and that the handler
 * fills the cell and writes the sender view's search text in blue. They also check that a record
 * selector dialog copying a view's columns paints its own grid's search text. The fixture gives
 * each test a fresh data module whose agent dataset holds two rows. It releases the shared lookup
 * form before the module goes away.
 */
#include "platform/ui/DBGrids.h"
#include "workbench/lookups/SqlComLookupUnit.h"
#include "workbench/lookups/dmSQLUnit.h"
#include "workbench/selectors/fmRecordSelectorUnit.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

// Pixels that are plainly blue: the footer's search text.
int BluePixels(const QImage& image, const QRect& area) {
    // Both bounds are inclusive, matching QRect's bottom() and right(), so every pixel of the area
    // is visited.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            QColor c = image.pixelColor(x, y);
            // The comparison yields a bool, which adds 0 or 1; a pixel counts only when blue
            // dominates strongly.
            n += c.blue() > 150 && c.red() < 100 && c.green() < 100;
        }
    return n;
}

// The footer cell of a column as painted now.
QImage FooterOf(TGridTableView& view, int column, QRect& area) {
    // Pending layout and paint events run first, so the section geometry read below is current.
    QApplication::processEvents();
    auto* footer = view.findChild<QWidget*>("Footer");
    QHeaderView* header = view.Table()->horizontalHeader();
    // The x offset adds the table's frame to the section's viewport position, giving footer
    // coordinates. For a frame of 1, a section at 50 and width 80, and a 20-pixel footer, the rect
    // is (51,0,80,20). adjusted(1,1,-2,-2) then gives left 52, top 1, right 128 and bottom 17,
    // which keeps the cell's edges out of the count.
    area = QRect(view.Table()->frameWidth() + header->sectionViewportPosition(column), 0,
                 header->sectionSize(column), footer->height())
               .adjusted(1, 1, -2, -2);
    // The whole footer widget is rendered; the caller reads only the pixels inside area.
    return footer->grab().toImage();
}

class SqlComLookupFooterTest : public ::testing::Test {
protected:
    // The field definitions must be added before CreateDataSet, and the dataset must exist before
    // rows are appended.
    void SetUp() override {
        dm_ = std::make_unique<TdmSQL>();
        TClientDataSet& agents = dm_->cdsAgent;
        agents.FieldDefs().Add("Code", TFieldType::ftString, 10);
        agents.FieldDefs().Add("Description", TFieldType::ftString, 40);
        agents.CreateDataSet();
        for (auto [code, desc] : {std::pair{"A-1", "Alice"}, std::pair{"B-2", "Bob"}}) {
            agents.Append();
            agents.FieldByName("Code")->SetAsString(code);
            agents.FieldByName("Description")->SetAsString(desc);
            agents.Post();
        }
    }
    // The shared form is released first, while the data module whose datasets its views show still
    // exists.
    void TearDown() override {
        ReleaseSqlComLookup();
        dm_.reset();
    }

    std::unique_ptr<TdmSQL> dm_;
};

// Every column of every listed view is checked: having a footer handler must coincide with
// FooterShowsSearchText, and the collected handler columns must be exactly the five named ones.
TEST_F(SqlComLookupFooterTest, SearchTextColumnsCarryTheFooterHandler) {
    TSqlComLookup* form = GetSqlComLookup();
    const std::set<std::string> withHandler = {"gvAgentDescription", "gvAreaDescription",
                                               "gvTermsDescription", "gvARCustomerCompanyName",
                                               "gvAPSupplierCompanyName"};
    std::set<std::string> found;
    for (const char* name :
         {"gvAgent", "gvArea", "gvTerms", "gvProject", "gvCurrency", "gvCompanyCategory", "gvPaymentMethod",
          "gvARCustomer", "gvAPSupplier", "gvARIV", "gvGLCB", "gvGLJE", "gvSTASDS", "gvSTGroup",
          "gvSTLocation", "gvSTCategory", "gvSTPriceTag", "gvSTItem", "gvSTBOMItem"}) {
        TGridTableView* view = form->FindView(name);
        ASSERT_NE(view, nullptr) << name;
        for (const TGridColumn& c : view->Columns()) {
            EXPECT_EQ(static_cast<bool>(c.OnCustomDrawFooterCell), c.FooterShowsSearchText) << c.Name;
            if (c.OnCustomDrawFooterCell)
                found.insert(c.Name);
        }
    }
    // Set equality fails on a missing column as well as on an extra one.
    EXPECT_EQ(found, withHandler);

    // It fills the cell with the canvas brush and writes the sender's search text in blue.
    TGridTableView* view = form->gvAgent;
    // The search is made on column 1, the agent description.
    view->SetSearchColumn(1);
    QImage image(120, 20, QImage::Format_RGB32);
    // The empty search must paint no blue and "Bo" must paint some, so the text drawn follows the
    // view's search.
    for (const char* search : {"", "Bo"}) {
        ASSERT_TRUE(view->IncSearch(search));
        image.fill(Qt::white);
        QPainter painter(&image);
        // The canvas brush is yellow, so a yellow corner pixel proves the handler filled the cell
        // with it.
        painter.setBrush(QColor(Qt::yellow));
        // The cell's own text is "ignored": the handler writes the view's search text in its
        // place.
        TGridFooterDraw cell{painter, QRect(0, 0, 120, 20), 1, "ignored"};
        // The GL account handler is called with the agent view, so it draws from whichever view it
        // is given.
        TSqlComLookup::gvGLAccountDescriptionCustomDrawFooterCell(*view, cell);
        painter.end();
        EXPECT_TRUE(cell.Done);
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::yellow));
        EXPECT_EQ(BluePixels(image, image.rect()) > 0, *search != '\0') << search;
    }
}

// The lookup view keeps its "Al" search, while the dialog's description footer stays free of blue
// until the dialog grid's own search runs. The count footer in column 1 never turns blue.
TEST_F(SqlComLookupFooterTest, TheDialogsCopyDrawsTheDialogsOwnSearchText) {
    TSqlComLookup* form = GetSqlComLookup();
    form->gvAgent->SetSearchColumn(1);
    ASSERT_TRUE(form->gvAgent->IncSearch("Al")); // the lookup view's text stays there

    auto dialog = MakeComponent<TfmRecordSelector>();
    dialog->SetupColumns(*form->gvAgent);
    dialog->LoadRecords(dm_->cdsAgent);
    dialog->resize(458, 323);
    dialog->Show();
    TGridTableView& grid = *dialog->gvRecord();
    // The copied description column sits at index 2 of the dialog's grid.
    const int description = grid.ColumnIndex("gvAgentDescription");
    ASSERT_EQ(description, 2);

    QRect area;
    QImage before = FooterOf(grid, description, area);
    EXPECT_EQ(BluePixels(before, area), 0);
    grid.SetSearchColumn(description);
    ASSERT_TRUE(grid.IncSearch("B"));
    // The footer is refreshed explicitly before it is grabbed, so the new search text is painted.
    grid.RefreshFooter();
    QImage after = FooterOf(grid, description, area);
    EXPECT_GT(BluePixels(after, area), 0);
    // Other footers keep their plain look.
    QImage counts = FooterOf(grid, 1, area);
    EXPECT_EQ(BluePixels(counts, area), 0);
}

} // namespace
