// The stock item masters window on the real main window over a small demo company.

#include "workbench/windows/fmSTItemUnit.h"

#include "framework/FileCtrlEx.h"
#include "platform/ui/Bars.h"
#include "tests/workbench/ui/WindowTestSupport.h"
#include "workbench/export/Export.Road.h"
#include "workbench/selectors/frDateSelectorUnit.h"
#include "workbench/selectors/frRecordSelectorUnit.h"
#include "workbench/windows/fmSTItemState.h"

#include <QCheckBox>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <set>

namespace {

// Tests the stock item masters window, opened through the main window's stock item command over a
// small demo company. One test checks the window as it opens: lookup frames, print and price
// boxes, and the date frame. Another checks how the two price boxes enable their tag frames and
// feed `ReportInput`. A third exports, then compares the archive with SQL over the same data,
// checks that each item's exported flag is left unchanged, and reads back the report parameters
// the window set. `Flags` snapshots those flags before and after the export. `Param` reads one
// report parameter by name through the report's `Params.Find`.
class StockItemWindow : public TWindowFixture {
protected:
    StockItemWindow()
        : TWindowFixture(
              {.Kind = TExportWindowKind::StockItemMasters, .RegisterWindow = RegisterStockItemWindow}) {}
    // The store this window reads holds the export status off.
    void WriteStore() { TWindowFixture::WriteStore(OptionsStore(false)); }
    // Opens the window through the main window's stock item command.
    TfmSTItem* Open() { return OpenBy<TfmSTItem>(&TfmMain::dxbb_STItemClick); }
    // One "DocKey=flag" string per item, ordered by key, with a null flag shown as "-" so that a
    // null turning into a value also shows up as a difference.
    std::vector<std::string> Flags() {
        return Column("SELECT DocKey || '=' || COALESCE(UDF_Exported, '-') FROM ST_Item ORDER BY DocKey");
    }
    // `member` picks the typed accessor read from the found parameter, such as "AsBoolean" or
    // "AsBlob".
    static Variant Param(const TAutoObject& report, const char* name, const char* member) {
        return report.Get("Params").Call("Find", {name}).Get(member).Value();
    }
};

TEST_F(StockItemWindow, OpensAsDesignedWithTheStockLookups) {
    EXPECT_TRUE(IsExportWindowRegistered(TExportWindowKind::StockItemMasters));
    TfmSTItem* fm = Open();
    ASSERT_NE(fm, nullptr);
    EXPECT_EQ(fm->Caption(), "Maintainance Stock Item...");
    EXPECT_GE(main_->dxBarListWindows->Items().IndexOfObject(fm), 0);
    EXPECT_TRUE(fm->BizApp().IsObject());
    EXPECT_EQ(fm->palette().color(QPalette::Window).rgb() & 0xFFFFFF, 0xECE1BDu);

    // The expected state of each lookup frame. Category is hidden, and the two price tag frames
    // are shown but disabled until their box is ticked; both price frames share one price tag
    // list.
    struct TFrame {
        TfrRecordSelector* frame;
        const char* caption;
        bool visible, enabled;
        TClientDataSet* list;
    } frames[] = {
        {fm->frSTItem, "Item", true, true, &dm_->cdsSTItem},
        {fm->frSTGroup, "Stock Group", true, true, &dm_->cdsSTGroup},
        {fm->frSTCategory, "Category", false, true, &dm_->cdsSTCategory},
        {fm->frSTPriceTagAR, "Customer Price", true, false, &dm_->cdsSTPriceTag},
        {fm->frSTPriceTagAP, "Supplier Price", true, false, &dm_->cdsSTPriceTag},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.caption);
        EXPECT_EQ(f.frame->edSelect()->text().toStdString(), f.caption);
        EXPECT_EQ(f.frame->isVisibleTo(fm), f.visible);
        EXPECT_EQ(f.frame->isEnabled(), f.enabled);
        EXPECT_EQ(f.frame->edCode()->isEnabled(), f.enabled);
        EXPECT_EQ(f.frame->btnMore()->isEnabled(), f.enabled);
        EXPECT_FALSE(f.frame->IsSelected());
        EXPECT_EQ(f.frame->LookupDataSet(), f.list);
        EXPECT_EQ(f.frame->KeyFieldName(), "Code");
    }
    // The "ST" lists were loaded when the window was made.
    EXPECT_EQ(dm_->cdsSTItem.RecordCount(), 60);
    // The price tag list is compared with the table's own row count rather than a fixed number.
    EXPECT_EQ(dm_->cdsSTPriceTag.RecordCount(),
              static_cast<int>(Column("SELECT CODE FROM ST_PriceTag").size()));

    // The four print filters open checked and the two price boxes unchecked, which matches the
    // disabled price frames above.
    struct TBox {
        QCheckBox* box;
        const char* caption;
        bool checked;
    } boxes[] = {
        {fm->edPrintStockControlItem, "Print Stock Control Item", true},
        {fm->edPrintNonStockControlItem, "    Non-Stock Control Item", true},
        {fm->edPrintActiveItem, "Print Active Item", true},
        {fm->edPrintInActiveItem, "    In-Active Item", true},
        {fm->edHasSellingPrice, "Customer Price", false},
        {fm->edHasPurchasePrice, "Supplier Price", false},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.caption);
        EXPECT_EQ(b.box->text().toStdString(), b.caption);
        EXPECT_EQ(b.box->isChecked(), b.checked);
    }
    // The date frame opens unticked, with both edits empty.
    EXPECT_FALSE(fm->frDS->IsDateSelected());
    EXPECT_EQ(TfrDateSelector::EditDate(*fm->frDS->edDateFrom()), NullDate);
    EXPECT_EQ(TfrDateSelector::EditDate(*fm->frDS->edDateTo()), NullDate);
    EXPECT_EQ(fm->btnGetFile->text().toStdString(), "&Export");
    EXPECT_TRUE(fm->btnGetFile->isEnabled());
    EXPECT_EQ(fm->size(), QSize(460, 250));
    EXPECT_TRUE(script_->Shown().empty());
}

TEST_F(StockItemWindow, PriceBoxesSwitchTheirFrameAndADisabledFrameStillCounts) {
    TfmSTItem* fm = Open();
    ASSERT_NE(fm, nullptr);
    struct TCase {
        QCheckBox* box;
        TfrRecordSelector* frame;
        TfrRecordSelector* other;
        // Member pointers let one loop check both the customer pair and the supplier pair of flag
        // and frame choice.
        bool TSTItemReportInput::*flag;
        TFrameChoice TSTItemReportInput::*choice;
    } cases[] = {
        {fm->edHasSellingPrice, fm->frSTPriceTagAR, fm->frSTPriceTagAP, &TSTItemReportInput::HasSellingPrice,
         &TSTItemReportInput::CustomerPriceTag},
        {fm->edHasPurchasePrice, fm->frSTPriceTagAP, fm->frSTPriceTagAR,
         &TSTItemReportInput::HasPurchasePrice, &TSTItemReportInput::SupplierPriceTag},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame->objectName().toStdString());
        c.box->click();
        EXPECT_TRUE(c.frame->isEnabled());
        EXPECT_TRUE(c.frame->edCode()->isEnabled());
        EXPECT_FALSE(c.other->isEnabled());
        c.frame->State().SetText("TAG-1");
        EXPECT_TRUE((fm->ReportInput().*c.flag));
        // The second click turns the box off and disables the frame, but the frame keeps its text.
        // `ReportInput` still reports the choice as ticked with "TAG-1\r\n", so a disabled frame's
        // selection is still sent while the price flag is false.
        c.box->click();
        EXPECT_FALSE(c.frame->isEnabled());
        EXPECT_FALSE(c.frame->btnMore()->isEnabled());
        TSTItemReportInput in = fm->ReportInput();
        EXPECT_FALSE(in.*c.flag);
        EXPECT_TRUE((in.*c.choice).Ticked);
        EXPECT_EQ((in.*c.choice).Text, "TAG-1\r\n");
    }
}

TEST_F(StockItemWindow, ExportRunsTheReportAndArchivesTheChosenItems) {
    WriteStore();
    TfmSTItem* fm = Open();
    ASSERT_NE(fm, nullptr);
    // The group of DocKey 5 is used so that the selection matches at least one item. `at(0)`
    // throws if that item is missing.
    const std::string group = Column("SELECT STOCKGROUP FROM ST_Item WHERE DocKey = 5").at(0);
    fm->frSTGroup->State().SetText(group);
    // With inactive items left out, the expected set is the active items of that group.
    fm->edPrintInActiveItem->setChecked(false);
    fm->edHasPurchasePrice->setChecked(true);
    std::set<std::string> expected = {"Profile.txt"};
    for (const std::string& code :
         Column("SELECT CODE FROM ST_Item WHERE STOCKGROUP = '" + group + "' AND ISACTIVE = 'T'"))
        expected.insert(RemoveInvalidFileNameChars("ST_Item." + code + ".xml"));
    ASSERT_GT(expected.size(), 1u);
    // The snapshot is taken before the export. The store holds status off, so the flags must come
    // out equal afterwards.
    const std::vector<std::string> flags = Flags();

    const std::string archive = dir_ + "/items.zip";
    script_->AnswerFileDialog(archive);
    // The click goes through the button itself, so its connected handler runs and finishes before
    // the checks.
    fm->btnGetFile->click();

    ASSERT_EQ(script_->FileDialogs().size(), 1u);
    EXPECT_EQ(script_->FileDialogs()[0].Filter, SZipFilter);
    EXPECT_EQ(script_->FileDialogs()[0].DefaultExt, "zip");
    EXPECT_EQ(ArchiveNames(archive), expected);
    ASSERT_FALSE(script_->Texts().empty());
    EXPECT_EQ(script_->Texts().back(), SExportSucceeded);
    EXPECT_EQ(Flags(), flags);
    EXPECT_FALSE(fm->ExportRunning());

    // The report the window ran holds what its controls said.
    const TAutoObject& report = fm->ReportObject();
    ASSERT_TRUE(report.IsObject());
    // The stock group frame has text, so its "All" flag is false and its data is the group code
    // followed by CRLF. The empty item frame sends "All" true.
    EXPECT_FALSE(Param(report, "AllStockGroup", "AsBoolean").AsBoolean());
    EXPECT_EQ(VarToStr(Param(report, "StockGroupData", "AsBlob")), group + "\r\n");
    EXPECT_TRUE(Param(report, "AllItem", "AsBoolean").AsBoolean());
    EXPECT_TRUE(Param(report, "AllSupplierPriceTag", "AsBoolean").AsBoolean());
    EXPECT_FALSE(Param(report, "PrintInActive", "AsBoolean").AsBoolean());
    EXPECT_TRUE(Param(report, "PrintActive", "AsBoolean").AsBoolean());
    EXPECT_TRUE(Param(report, "HasPurchasePrice", "AsBoolean").AsBoolean());
    EXPECT_FALSE(Param(report, "HasSellingPrice", "AsBoolean").AsBoolean());
    // The date frame was left unticked and the hidden category frame unused, so neither selects.
    EXPECT_FALSE(Param(report, "SelectDate", "AsBoolean").AsBoolean());
    EXPECT_FALSE(Param(report, "SelectCategory", "AsBoolean").AsBoolean());
}

} // namespace
