/*
 * Checks how the stock item report input becomes the report's parameter list and how an item's
 * export file is named. BuildSTItemReportParams yields named, typed parameters in a fixed order.
 * Param, from the shared test support, looks a parameter up by name, so the later tests check
 * values without depending on positions. Frame choices feed a flag plus a data blob, check boxes
 * map one to one onto flags, and dates go through the shared range check.
 */
#include "workbench/windows/fmSTItemState.h"

#include "platform/rtl/DateUtils.h"
#include "tests/workbench/windows/ReportParamsTestSupport.h"

#include <gtest/gtest.h>

namespace {

// ASSERT_EQ on the size comes first, so a missing or extra parameter stops the test before the
// loop indexes past either array.
TEST(STItemReport, EveryParameterInOrderWithItsKind) {
    const std::pair<const char*, TParamKind> expected[] = {
        {"AllItem", TParamKind::AsBoolean},
        {"AllStockGroup", TParamKind::AsBoolean},
        {"AllCustomerPriceTag", TParamKind::AsBoolean},
        {"AllSupplierPriceTag", TParamKind::AsBoolean},
        {"CategoryData", TParamKind::AsBlob},
        {"CustomerPriceTagData", TParamKind::AsBlob},
        {"SupplierPriceTagData", TParamKind::AsBlob},
        {"DateFrom", TParamKind::AsDate},
        {"DateTo", TParamKind::AsDate},
        {"HasAltStockItem", TParamKind::AsBoolean},
        {"HasBarcode", TParamKind::AsBoolean},
        {"HasBOM", TParamKind::AsBoolean},
        {"HasCategory", TParamKind::AsBoolean},
        {"HasCustomerItem", TParamKind::AsBoolean},
        {"HasOpeningBalance", TParamKind::AsBoolean},
        {"HasPurchasePrice", TParamKind::AsBoolean},
        {"HasSellingPrice", TParamKind::AsBoolean},
        {"HasSupplierItem", TParamKind::AsBoolean},
        {"ItemData", TParamKind::AsBlob},
        {"PrintActive", TParamKind::AsBoolean},
        {"PrintInActive", TParamKind::AsBoolean},
        {"PrintNonStockControl", TParamKind::AsBoolean},
        {"PrintStockControl", TParamKind::AsBoolean},
        {"SelectCategory", TParamKind::AsBoolean},
        {"SelectDate", TParamKind::AsBoolean},
        {"StockGroupData", TParamKind::AsBlob},
    };
    std::vector<TReportParam> params = BuildSTItemReportParams({});
    ASSERT_EQ(params.size(), std::size(expected));
    for (size_t i = 0; i < params.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(params[i].Name, expected[i].first);
        EXPECT_EQ(params[i].Kind, expected[i].second);
    }
}

// A default input asks for everything: all four All flags and all four Print flags are on, all
// nine Has flags and both Select flags are off, the five data blobs are empty strings, and both
// dates are zero.
TEST(STItemReport, AsDesignedEverythingIsListed) {
    std::vector<TReportParam> params = BuildSTItemReportParams({});
    struct TCase {
        const char* name;
        bool value;
    } cases[] = {
        {"AllItem", true},
        {"AllStockGroup", true},
        {"AllCustomerPriceTag", true},
        {"AllSupplierPriceTag", true},
        {"PrintActive", true},
        {"PrintInActive", true},
        {"PrintNonStockControl", true},
        {"PrintStockControl", true},
        {"HasSellingPrice", false},
        {"HasPurchasePrice", false},
        {"HasAltStockItem", false},
        {"HasBarcode", false},
        {"HasBOM", false},
        {"HasCategory", false},
        {"HasCustomerItem", false},
        {"HasOpeningBalance", false},
        {"HasSupplierItem", false},
        {"SelectCategory", false},
        {"SelectDate", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Param(params, c.name).Value.AsBoolean(), c.value);
    }
    for (const char* data :
         {"CategoryData", "CustomerPriceTagData", "SupplierPriceTagData", "ItemData", "StockGroupData"})
        EXPECT_EQ(VarToStr(Param(params, data).Value), "") << data;
    EXPECT_DOUBLE_EQ(Param(params, "DateFrom").Value.AsDateTime(), 0);
    EXPECT_DOUBLE_EQ(Param(params, "DateTo").Value.AsDateTime(), 0);
}

TEST(STItemReport, EachFrameFeedsItsOwnPair) {
    // One frame ticked at a time: only its flag turns and only its data carries the selection.
    struct TCase {
        // A pointer to member lets one loop tick each frame of a fresh input in turn.
        TFrameChoice TSTItemReportInput::*frame;
        const char* flag; // nullptr: the frame has no flag of its own
        bool flagWhenTicked;
        const char* data;
    } cases[] = {
        {&TSTItemReportInput::Item, "AllItem", false, "ItemData"},
        {&TSTItemReportInput::StockGroup, "AllStockGroup", false, "StockGroupData"},
        {&TSTItemReportInput::CustomerPriceTag, "AllCustomerPriceTag", false, "CustomerPriceTagData"},
        {&TSTItemReportInput::SupplierPriceTag, "AllSupplierPriceTag", false, "SupplierPriceTagData"},
        {&TSTItemReportInput::Category, "SelectCategory", true, "CategoryData"},
    };
    const char* allData[] = {"ItemData", "StockGroupData", "CustomerPriceTagData", "SupplierPriceTagData",
                             "CategoryData"};
    const char* allFlags[] = {"AllItem", "AllStockGroup", "AllCustomerPriceTag", "AllSupplierPriceTag"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        TSTItemReportInput in;
        // The selection text reaches that frame's data parameter unchanged, CRLFs and "/"
        // included.
        in.*c.frame = {true, "K-1\r\nK/2\r\n"};
        std::vector<TReportParam> params = BuildSTItemReportParams(in);
        // The All flags are inverted: ticking a frame means a selection, so its All flag turns
        // false. Ticking Category instead raises SelectCategory.
        EXPECT_EQ(Param(params, c.flag).Value.AsBoolean(), c.flagWhenTicked);
        for (const char* data : allData)
            EXPECT_EQ(VarToStr(Param(params, data).Value),
                      std::string(data) == c.data ? "K-1\r\nK/2\r\n" : "")
                << data;
        // Frames that were not ticked keep their default All flag of true.
        for (const char* flag : allFlags) {
            if (std::string(flag) != c.flag) {
                EXPECT_TRUE(Param(params, flag).Value.AsBoolean()) << flag;
            }
        }
        // SelectCategory is not among the All flags, so outside the Category row it must stay at
        // its default false.
        if (std::string(c.flag) != "SelectCategory") {
            EXPECT_FALSE(Param(params, "SelectCategory").Value.AsBoolean());
        }
    }
}

// Each box is set both ways, including to its default, and its flag must follow. The other boxes
// are compared with a default-constructed input rather than with written-out values.
TEST(STItemReport, CheckBoxesGiveTheirFlags) {
    struct TCase {
        bool TSTItemReportInput::*box;
        const char* param;
    } cases[] = {
        {&TSTItemReportInput::PrintStockControl, "PrintStockControl"},
        {&TSTItemReportInput::PrintNonStockControl, "PrintNonStockControl"},
        {&TSTItemReportInput::PrintActive, "PrintActive"},
        {&TSTItemReportInput::PrintInActive, "PrintInActive"},
        {&TSTItemReportInput::HasSellingPrice, "HasSellingPrice"},
        {&TSTItemReportInput::HasPurchasePrice, "HasPurchasePrice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.param);
        for (bool value : {false, true}) {
            TSTItemReportInput in;
            in.*c.box = value;
            std::vector<TReportParam> params = BuildSTItemReportParams(in);
            EXPECT_EQ(Param(params, c.param).Value.AsBoolean(), value);
            // The others stay as designed.
            for (const auto& other : cases) {
                if (other.box != c.box) {
                    EXPECT_EQ(Param(params, other.param).Value.AsBoolean(), TSTItemReportInput{}.*other.box)
                        << other.param;
                }
            }
        }
    }
}

TEST(STItemFile, NamedAfterTheCodeWithoutInvalidCharacters) {
    struct TCase {
        const char* code;
        const char* name;
    } cases[] = {
        {"ITM-0001", "ST_Item.ITM-0001.xml"},
        {"ABC/1", "ST_Item.ABC1.xml"},
        {"A\\B:C*D?E\"F<G>H|I", "ST_Item.ABCDEFGHI.xml"},
        {"WITH BLANK", "ST_Item.WITH BLANK.xml"},
        {"", "ST_Item..xml"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(STItemFileName(c.code), c.name) << c.code;
}

// Runs the shared date-range checks with a March range on a default input.
TEST(STItemReport, DatesSentOnlyWhenTickedWithAClearedToOpen) {
    ExpectDateRangesSent(TSTItemReportInput{}, BuildSTItemReportParams, EncodeDate(2026, 3, 1),
                         EncodeDate(2026, 3, 31));
}

} // namespace
