/*
 * Checks the stock assembly and disassembly export helpers: the document type table, the report
 * parameter list for each edition, the frame and fixed flags sent to the report, and the record
 * file names before and after cleaning. Shared helpers from the test support header carry out the
 * table and frame checks.
 */
#include "workbench/windows/fmStockState.h"

#include "framework/FileCtrlEx.h"
#include "framework/StrUtilsEx.h"
#include "platform/rtl/DateUtils.h"
#include "tests/workbench/windows/ReportParamsTestSupport.h"
#include "workbench/Workbench.Definitions.h"

#include <gtest/gtest.h>

namespace {

// Each row gives index, caption, combined text, report name and object. The combined text is the
// last two, each followed by a semicolon. Indexes outside 0 and 1 give no caption and empty
// strings.
TEST(StockBOMTypes, EntriesByIndex) {
    ExpectDocTypes(StockDocTypes(), GetStockDocTypeEntry,
                   {
                       {0, "Stock Assembly", "Stock.AS.RO;ST_AS;", "Stock.AS.RO", "ST_AS"},
                       {1, "Stock DisAssembly", "Stock.DS.RO;ST_DS;", "Stock.DS.RO", "ST_DS"},
                       {2, nullptr, "", "", ""},
                       {-1, nullptr, "", "", ""},
                   });
}

// Only the V5 edition adds AllMasterBatch, as its last parameter. Every other edition text here,
// an executable name and an empty string included, gets the V5 list without it. The ASSERT makes
// sure that dropping the last element removes that name.
TEST(StockBOMReport, ParameterOrderByEdition) {
    const std::vector<std::string>& v5 = StockBOMParamsV5;
    ASSERT_EQ(v5.back(), "AllMasterBatch");
    const std::vector<std::string> common(v5.begin(), v5.end() - 1);
    struct TCase {
        const char* edition;
        std::vector<std::string> names;
    } cases[] = {{EditionV5, v5}, {EditionSE, common}, {"QuorvelExport.exe", common}, {"", common}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edition);
        TStockReportInput in;
        in.Edition = c.edition;
        EXPECT_EQ(Names(BuildStockReportParams(in)), c.names);
    }
}

// V5 is chosen so that AllMasterBatch is present among the fixed flags. ASSERT_NE ends the test on
// a missing name before the null that Find returns would be dereferenced.
TEST(StockBOMReport, FramesGiveAllFlagsAndTheirSelections) {
    TStockReportInput in;
    in.Edition = EditionV5;
    auto params = ExpectFramesSent(
        in, BuildStockReportParams,
        {
            {&TStockReportInput::DocNo, "AllDocument", "DocumentData", {true, "AS-001\r\nAS-002\r\n"}},
            {&TStockReportInput::BOMItem, "AllMasterItem", "MasterItemData", {false, ""}},
            {&TStockReportInput::Location,
             "AllMasterLocation",
             "MasterLocationData",
             {true, "<DATAPACKET/>"}},
            {&TStockReportInput::DocProject, "AllMasterProject", "MasterProjectData", {false, ""}},
            {&TStockReportInput::STGroup, "AllMasterStockGroup", "MasterStockGroupData", {true, "FG\r\n"}},
        });
    struct TFixed {
        const char* name;
        bool value;
    } fixed[] = {{"IncludeCancelled", true}, {"PrintDocumentStyle", false}, {"AllDetailLocation", true},
                 {"AllDetailProject", true}, {"AllDetailStockGroup", true}, {"AllDetailItem", true},
                 {"AllMasterBatch", true}};
    for (const auto& f : fixed) {
        SCOPED_TRACE(f.name);
        ASSERT_NE(Find(params, f.name), nullptr);
        EXPECT_EQ(Find(params, f.name)->Kind, TParamKind::AsBoolean);
        EXPECT_EQ(Find(params, f.name)->Value.AsBoolean(), f.value);
    }
}

TEST(StockBOMReport, DatesSentOnlyWhenTickedWithClearedEndsOpen) {
    ExpectDateRangesSent(TStockReportInput{}, BuildStockReportParams, EncodeDate(2026, 5, 1),
                         EncodeDate(2026, 5, 31));
}

// StockFileName keeps the document number as given. Cleaning is a separate
// RemoveInvalidFileNameChars step over the whole name, which drops / : * ? " < > | and \.
TEST(StockBOMFiles, ThreePartNamesCleanedOfInvalidCharacters) {
    struct TCase {
        const char* biz;
        const char* docNo;
        const char* name;
        const char* clean;
    } cases[] = {
        {"ST_AS", "AS-00012", "ST_AS.AS-00012.xml", "ST_AS.AS-00012.xml"},
        {"ST_DS", "DS/2026:07", "ST_DS.DS/2026:07.xml", "ST_DS.DS202607.xml"},
        {"ST_AS", "A*B?\"<>|\\C", "ST_AS.A*B?\"<>|\\C.xml", "ST_AS.ABC.xml"},
        {"ST_DS", "", "ST_DS..xml", "ST_DS..xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.docNo);
        EXPECT_EQ(StockFileName(c.biz, c.docNo), c.name);
        EXPECT_EQ(RemoveInvalidFileNameChars(StockFileName(c.biz, c.docNo)), c.clean);
    }
}

} // namespace
