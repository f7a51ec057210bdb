/*
 * Tests the pure helpers behind the AR, AP, SL and PH document window. They cover the per-module
 * table of document types and their "report;business object;" entries, the window colour per
 * ledger side, the date filter text, the ordered report parameter list, and the remapping of sales
 * and purchase objects onto ledger objects. Each test feeds fixed inputs to one helper and
 * compares the result with literal expectations, so any change to a table shows up as a failing
 * case. The frame and date range checks are shared and come from ReportParamsTestSupport.
 */
#include "workbench/windows/fmARAPSLPHState.h"

#include "framework/StrUtilsEx.h"
#include "platform/rtl/DateUtils.h"
#include "tests/workbench/windows/ReportParamsTestSupport.h"
#include "workbench/Workbench.Definitions.h"

#include <gtest/gtest.h>

namespace {

// Each case checks GetDocTypeEntry and DocTypesOf for one module and index together. A null name
// marks an index outside the table, and there the entry must be the empty string. GL is not one of
// the four modules, so even index 0 yields nothing for it.
TEST(DocWindowTypes, EntriesByModuleAndIndex) {
    struct TCase {
        const char* module;
        int index;
        const char* name; // nullptr: no type at that index
        const char* entry;
    } cases[] = {
        {"AR", 0, "Customer Invoice", "Customer.IV.RO;AR_IV;"},
        {"AR", 5, "Customer Contra", "Customer.CT.RO;AR_CT;"},
        {"AR", 6, nullptr, ""},
        {"AP", 0, "Supplier Invoice", "Supplier.Invoice.RO;AP_PI;"},
        {"AP", 4, "Supplier Refund", "Supplier.SF.RO;AP_SF;"},
        {"AP", 5, "Supplier Contra", "Supplier.ST.RO;AP_ST;"},
        {"SL", 0, "Quotation", "Sales.QT.RO;SL_QT;"},
        {"SL", 3, "Invoice", "Sales.IV.RO;SL_IV;"},
        {"SL", 7, "Credit Note", "Sales.CN.RO;SL_CN;"},
        {"SL", 8, nullptr, ""},
        {"PH", 0, "Purchase Request", "Purchase.PQ.RO;PH_PQ;"},
        {"PH", 6, "Purchase Debit Note", "Purchase.SD.RO;PH_SD;"},
        {"PH", 7, "Purchase Returned", "Purchase.SC.RO;PH_SC;"},
        {"PH", -1, nullptr, ""},
        {"GL", 0, nullptr, ""},
    };
    for (const auto& c : cases) {
        // Tags each failure with its module and index, so one case in the loop can be told from
        // another.
        SCOPED_TRACE(std::string(c.module) + " " + std::to_string(c.index));
        EXPECT_EQ(GetDocTypeEntry(c.module, c.index), c.entry);
        const auto& types = DocTypesOf(c.module);
        if (c.name) {
            // ASSERT ends this case before the name check would index past the end of the table.
            ASSERT_LT(c.index, static_cast<int>(types.size()));
            EXPECT_STREQ(types[static_cast<size_t>(c.index)].Name, c.name);
        } else {
            // An index with no type must be negative or at least the table size. For example, AR 6
            // fails against an AR table of 6 entries.
            EXPECT_TRUE(c.index < 0 || c.index >= static_cast<int>(types.size()));
        }
    }
    // Pinning the sizes makes sure the boundary cases above, such as AR 6 and SL 8, really are the
    // first missing index.
    EXPECT_EQ(DocTypesOf("AR").size(), 6u);
    EXPECT_EQ(DocTypesOf("AP").size(), 6u);
    EXPECT_EQ(DocTypesOf("SL").size(), 8u);
    EXPECT_EQ(DocTypesOf("PH").size(), 8u);
}

// Every entry keeps one format: item 0 is a report ending in ".RO" and item 1 is a business object
// prefixed by its own module and an underscore. Nothing follows the trailing semicolon, so item 2
// is empty.
TEST(DocWindowTypes, EveryEntrySplitsIntoReportAndBusinessObjectOfItsLedger) {
    for (const char* module : {"AR", "AP", "SL", "PH"}) {
        for (const TDocType& t : DocTypesOf(module)) {
            SCOPED_TRACE(t.Entry);
            std::string report = GetSemicolonItem(t.Entry, 0), biz = GetSemicolonItem(t.Entry, 1);
            EXPECT_TRUE(report.ends_with(".RO"));
            // substr(0, 3) takes the two-letter module plus "_", so "SL_IV" gives "SL_".
            EXPECT_EQ(biz.substr(0, 3), std::string(module) + "_");
            EXPECT_EQ(GetSemicolonItem(t.Entry, 2), "");
        }
    }
}

// The receivable side (AR, SL) shares one colour and the payable side (AP, PH) shares another.
TEST(DocWindowTypes, ColourFollowsTheLedgerSide) {
    EXPECT_EQ(DocWindowColor("AR"), 16644332u);
    EXPECT_EQ(DocWindowColor("SL"), 16644332u);
    EXPECT_EQ(DocWindowColor("AP"), 14674943u);
    EXPECT_EQ(DocWindowColor("PH"), 14674943u);
    // blue-green-red: red 236, green 248, blue 253
    EXPECT_EQ(DocWindowColor("AR") & 0xFF, 236u);
    // The low byte holds red. Shifting by 16 and masking picks the third byte, which holds blue,
    // in the blue-green-red order noted above.
    EXPECT_EQ((DocWindowColor("AR") >> 16) & 0xFF, 253u);
}

// A time of day in the working date must not leak into the bounds. 14 Feb 2026 at 18:00 (0.75 of a
// day) still gives whole days 1 Feb and 28 Feb. Leap year 2024 ends on 29 Feb, and the December
// case covers the month at the end of the year.
TEST(DocWindowFilter, WorkingMonthIsWholeDays) {
    struct TCase {
        TDateTime working, first, last;
    } cases[] = {
        {EncodeDate(2026, 2, 14) + 0.75, EncodeDate(2026, 2, 1), EncodeDate(2026, 2, 28)},
        {EncodeDate(2024, 2, 29), EncodeDate(2024, 2, 1), EncodeDate(2024, 2, 29)},
        {EncodeDate(2026, 12, 31), EncodeDate(2026, 12, 1), EncodeDate(2026, 12, 31)},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(FirstDayOfMonth(c.working), c.first);
        EXPECT_DOUBLE_EQ(LastDayOfMonth(c.working), c.last);
    }
}

// When unticked there is no filter, whatever the dates. EmptyDocDate at one end turns BETWEEN into
// a one-sided comparison, and at both ends it leaves no filter at all. Every non-empty filter ends
// in a space, which is part of the expected text.
TEST(DocWindowFilter, DateRangeQuotedOrOpenEnded) {
    TDateTime from = EncodeDate(2026, 3, 1), to = EncodeDate(2026, 3, 31);
    struct TCase {
        bool ticked;
        TDateTime from, to;
        const char* filter;
    } cases[] = {
        {true, from, to, "DocDate BETWEEN '01 Mar 2026' AND '31 Mar 2026' "},
        {false, from, to, ""},
        {true, EmptyDocDate, to, "DocDate <= '31 Mar 2026' "},
        {true, from, EmptyDocDate, "DocDate >= '01 Mar 2026' "},
        {true, EmptyDocDate, EmptyDocDate, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DocNoFilter(c.ticked, c.from, c.to), c.filter);
}

// The lists are joined in the order the builder must emit them. The company category pair is
// missing for AR build 448 and for PH with an unassigned build, but present for AR 449, AP 900, SL
// 775/776 and PH 776. SL 776 adds AllTariff after AllBatch, PH 776 has AllTariff without AllBatch,
// and AR and AP end with AllPaymentMethod after the tail.
TEST(DocWindowReport, ParameterOrderByModuleBuildAndEdition) {
    const std::vector<std::string> head = {"SelectDate",    "DateFrom",    "DateTo",       "AllAgent",
                                           "AgentData",     "AllArea",     "AreaData",     "AllCompany",
                                           "CompanyData",   "AllCurrency", "CurrencyData", "AllDocProject",
                                           "DocProjectData"};
    const std::vector<std::string> category = {"AllCompanyCategory", "CompanyCategoryData"};
    const std::vector<std::string> doc = {"AllDocument", "DocumentData"};
    const std::vector<std::string> stock = {"AllItem", "AllItemProject", "AllLocation", "AllStockGroup",
                                            "HasCategory"};
    const std::vector<std::string> tail = {"IncludeCancelled", "PrintDocumentStyle", "AllItemProject"};
    struct TCase {
        const char* module;
        Variant build;
        const char* edition;
        std::vector<std::string> names;
    } cases[] = {
        {"AR", 448, EditionV5, Join({head, doc, tail, {"AllPaymentMethod"}})},
        {"AR", 449, EditionV5, Join({head, category, doc, tail, {"AllPaymentMethod"}})},
        {"AP", 900, EditionSE, Join({head, category, doc, tail, {"AllPaymentMethod"}})},
        {"SL", 775, EditionV5, Join({head, category, doc, stock, {"AllBatch"}, tail})},
        {"SL", 776, EditionV5, Join({head, category, doc, stock, {"AllBatch", "AllTariff"}, tail})},
        {"PH", 776, EditionSE, Join({head, category, doc, stock, {"AllTariff"}, tail})},
        {"PH", Variant(), EditionSE, Join({head, doc, stock, tail})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.module) + " " + VarToStr(c.build) + " " + c.edition);
        TDocReportInput in;
        in.ModuleCode = c.module;
        in.BuildNo = c.build;
        in.Edition = c.edition;
        // Names reduces the built parameters to their names, so both order and repeats count. SL
        // and PH expect AllItemProject twice, once from the stock list and once from the tail.
        EXPECT_EQ(Names(BuildDocReportParams(in)), c.names);
    }
}

// Each row names an input member, its All and Data parameter names, and a flag-and-text pair for
// ExpectFramesSent. The helper returns the built parameters for the checks below.
TEST(DocWindowReport, FramesGiveAllFlagsAndTheirSelections) {
    TDocReportInput in;
    in.ModuleCode = "SL";
    in.BuildNo = 800;
    auto params =
        ExpectFramesSent(in, BuildDocReportParams,
                         {
                             {&TDocReportInput::Agent, "AllAgent", "AgentData", {true, "A1\r\nA2\r\n"}},
                             {&TDocReportInput::Area, "AllArea", "AreaData", {false, ""}},
                             {&TDocReportInput::Company, "AllCompany", "CompanyData", {true, "300-C001\r\n"}},
                             {&TDocReportInput::CompanyCategory,
                              "AllCompanyCategory",
                              "CompanyCategoryData",
                              {true, "<DATAPACKET/>"}},
                             {&TDocReportInput::DocNo, "AllDocument", "DocumentData", {false, ""}},
                         });
    // These parameters are tied to no frame and carry fixed values: HasCategory is off,
    // IncludeCancelled is on and PrintDocumentStyle is off.
    EXPECT_FALSE(Find(params, "HasCategory")->Value.AsBoolean());
    EXPECT_TRUE(Find(params, "IncludeCancelled")->Value.AsBoolean());
    EXPECT_FALSE(Find(params, "PrintDocumentStyle")->Value.AsBoolean());
}

// Only the module is set here. The shared ExpectDateRangesSent runs the date cases with March 2026
// as the range.
TEST(DocWindowReport, DatesSentOnlyWhenTickedWithClearedEndsOpen) {
    TDocReportInput in;
    in.ModuleCode = "AR";
    ExpectDateRangesSent(in, BuildDocReportParams, EncodeDate(2026, 3, 1), EncodeDate(2026, 3, 31));
}

// For the SE mapping, sales and purchase documents with a ledger counterpart map onto it. Invoice
// and cash sales both become AR_IV, and invoice and cash purchase both become AP_PI. Quotations,
// orders and extra deliveries keep their own object and come back unsupported, while AR and AP
// objects pass through as supported.
TEST(DocWindowRemap, SEObjectsBySalesAndPurchaseIndex) {
    struct TCase {
        const char* module;
        int index;
        const char* biz;
        const char* mapped;
        bool supported;
    } cases[] = {
        {"SL", 0, "SL_QT", "SL_QT", false},
        {"SL", 3, "SL_IV", "AR_IV", true},
        {"SL", 4, "SL_CS", "AR_IV", true},
        {"SL", 6, "SL_DN", "AR_DN", true},
        {"SL", 7, "SL_CN", "AR_CN", true},
        {"SL", 5, "SL_ED", "SL_ED", false},
        {"PH", 3, "PH_PI", "AP_PI", true},
        {"PH", 4, "PH_CP", "AP_PI", true},
        {"PH", 6, "PH_SD", "AP_SD", true},
        {"PH", 7, "PH_SC", "AP_SC", true},
        {"PH", 1, "PH_PO", "PH_PO", false},
        // ledger documents are already ledger objects
        {"AR", 3, "AR_CN", "AR_CN", true},
        {"AP", 6, "AP_SD", "AP_SD", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.module) + " " + std::to_string(c.index));
        // The remap takes the module and the index as well as the object name. It returns the
        // mapped name together with a Supported flag.
        TSERemap r = RemapSEBizObject(c.module, c.index, c.biz);
        EXPECT_EQ(r.BizObject, c.mapped);
        EXPECT_EQ(r.Supported, c.supported);
    }
}

} // namespace
