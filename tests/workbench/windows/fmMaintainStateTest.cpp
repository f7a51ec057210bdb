/*
 * Checks the pure helpers of the stock and tools maintain window: which entries a module lists and
 * with which business object, the window colour, whether a module is the stock-document one, the
 * date and export condition for stock documents, and the select arguments, file names and captions
 * used during export. The tests are table-driven, and a SCOPED_TRACE names the row that failed.
 */
#include "workbench/windows/fmMaintainState.h"

#include "platform/rtl/DateUtils.h"
#include "workbench/Workbench.Definitions.h"

#include <gtest/gtest.h>

namespace {

// Captions and BizObjects each reduce the entries to a single field, so a whole list, order
// included, is compared in one EXPECT_EQ and printed in full on a mismatch.
std::vector<std::string> Captions(const std::vector<TMaintainEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.Caption);
    return out;
}

std::vector<std::string> BizObjects(const std::vector<TMaintainEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.BizObject);
    return out;
}

// The build number may be an integer or a numeric string; an empty or non-numeric Variant counts
// as an old build. So "Tools" lists six entries through 448, and from 449 up a seventh is appended
// last. The ST lists are the same for builds 100 and 800. Module names match exactly: "AR" and
// lowercase "st" give no entries.
TEST(MaintainEntries, EachModuleListsItsBusinessObjectsByPosition) {
    const std::vector<std::string> tools = {"Maintain Agent",    "Maintain Area",    "Maintain Terms",
                                            "Maintain Currency", "Maintain Project", "Maintain Tax"};
    const std::vector<std::string> toolsBiz = {"Agent", "Area", "Terms", "Currency", "Project", "Tax"};
    std::vector<std::string> toolsCat = tools, toolsCatBiz = toolsBiz;
    toolsCat.push_back("Maintain Company Category");
    toolsCatBiz.push_back("CompanyCategory");
    struct TCase {
        const char* module;
        Variant build;
        std::vector<std::string> captions, biz;
    } cases[] = {
        {"ST",
         Variant(800),
         {"Maintain Stock Group", "Maintain Stock Category", "Maintain Stock Price Tag",
          "Maintain Stock Location", "Maintain Stock Item Matrix"},
         {"ST_Group", "ST_Category", "ST_PriceTag", "ST_Location", "ST_Item_Matrix"}},
        {"STDoc",
         Variant(800),
         {"Stock Received", "Stock Issue", "Stock Transfer", "Stock Adjustment"},
         {"ST_RC", "ST_IS", "ST_XF", "ST_AJ"}},
        // Company categories come with builds above 448; the other positions keep their objects.
        {"Tools", Variant(448), tools, toolsBiz},
        {"Tools", Variant(449), toolsCat, toolsCatBiz},
        {"Tools", Variant("1200"), toolsCat, toolsCatBiz},
        {"Tools", Variant(), tools, toolsBiz},
        {"Tools", Variant("not a number"), tools, toolsBiz},
        {"ST",
         Variant(100),
         {"Maintain Stock Group", "Maintain Stock Category", "Maintain Stock Price Tag",
          "Maintain Stock Location", "Maintain Stock Item Matrix"},
         {"ST_Group", "ST_Category", "ST_PriceTag", "ST_Location", "ST_Item_Matrix"}},
        {"AR", Variant(800), {}, {}},
        {"st", Variant(800), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.module) + " " + VarToStr(c.build));
        auto entries = MaintainEntriesOf(c.module, c.build);
        EXPECT_EQ(Captions(entries), c.captions);
        EXPECT_EQ(BizObjects(entries), c.biz);
    }
}

// Both stock modules share one colour, and the other names here, lowercase "STDOC" included, get
// the other colour. Only the exact name "STDoc" counts as the stock-document module.
TEST(MaintainEntries, ColourAndDateRangeByModule) {
    struct TCase {
        const char* module;
        uint32_t colour;
        bool stockDocs;
    } cases[] = {
        {"ST", 12444140u, false},
        {"STDoc", 12444140u, true},
        {"Tools", 16644332u, false},
        {"STDOC", 16644332u, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        EXPECT_EQ(MaintainWindowColor(c.module), c.colour);
        EXPECT_EQ(IsStockDocModule(c.module), c.stockDocs);
    }
}

// EmptyDocDate marks a cleared date edit. A condition is built only when the range is ticked and
// at least one end is set. Each date fragment ends with a blank, and when export status is asked
// for, " AND UDF_Exported='F'" is appended after it.
TEST(MaintainListing, StockDocumentConditionOnlyWithADateRange) {
    const TDateTime jan1 = EncodeDate(2019, 1, 1), jan31 = EncodeDate(2019, 1, 31);
    struct TCase {
        bool ticked;
        TDateTime from, to;
        bool status;
        const char* condition;
    } cases[] = {
        {true, jan1, jan31, false, "DocDate BETWEEN '01 Jan 2019' AND '31 Jan 2019' "},
        // Two blanks stand before the status condition.
        {true, jan1, jan31, true, "DocDate BETWEEN '01 Jan 2019' AND '31 Jan 2019'  AND UDF_Exported='F'"},
        // Without a range there is no condition at all, export status or not.
        {false, jan1, jan31, true, ""},
        {false, jan1, jan31, false, ""},
        {true, EmptyDocDate, EmptyDocDate, true, ""},
        // A cleared end leaves the range open on that side.
        {true, jan1, EmptyDocDate, true, "DocDate >= '01 Jan 2019'  AND UDF_Exported='F'"},
        {true, EmptyDocDate, jan31, false, "DocDate <= '31 Jan 2019' "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        EXPECT_EQ(StockDocCondition(c.ticked, c.from, c.to, c.status), c.condition);
    }
}

// Stock documents select "Dockey,DocNo", ordered and keyed by DocNo, under the window's condition.
// Master modules select, order and key by Code with an empty condition. File names join the
// object, the code and "xml" with dots and keep characters such as "/" as given. Captions put " No
// : " before the number.
TEST(MaintainListing, SelectTextsFileNamesAndCaptions) {
    const std::string condition = "DocDate BETWEEN '01 Jan 2019' AND '31 Jan 2019' ";
    struct TCase {
        const char* module;
        const char* fields;
        const char* condition;
        const char* order;
        const char* key;
    } cases[] = {
        {"STDoc", "Dockey,DocNo", condition.c_str(), "DocNo", "DocNo"},
        // Master tables are listed whole, whatever condition the window holds.
        {"ST", "Code", "", "Code", "Code"},
        {"Tools", "Code", "", "Code", "Code"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        TMaintainSelect s = MaintainSelectArgs(c.module, condition);
        EXPECT_EQ(s.Fields, c.fields);
        EXPECT_EQ(s.Condition, c.condition);
        EXPECT_EQ(s.Order, c.order);
        EXPECT_EQ(s.KeyField, c.key);
    }
    EXPECT_EQ(MaintainFileName("ST_RC", "RC-0001"), "ST_RC.RC-0001.xml");
    EXPECT_EQ(MaintainFileName("Agent", "A/1"), "Agent.A/1.xml");
    EXPECT_EQ(MaintainFileName("Tax", ""), "Tax..xml");
    EXPECT_EQ(MaintainProgressCaption("Maintain Agent", "JOHN"), "Export Maintain Agent No : JOHN");
    EXPECT_EQ(MaintainStatusText("XF-00012"), "Update Status No : XF-00012");
}

} // namespace
