// Stock item exports: the report parameters the stock item window builds, run by the stand-in
// host, and the archive of the listed items. The window marks nothing as exported.

#include "workbench/windows/fmSTItemState.h"

#include "framework/FileCtrlEx.h"
#include "platform/rtl/DateUtils.h"
#include "tests/e2e/ExportTestSupport.h"
#include "workbench/Workbench.Definitions.h"
#include "workbench/selectors/frRecordSelectorUnit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <tuple>

namespace {

// Fixture for stock item exports into items.zip. TSTItemExport takes no status options, and the
// tests confirm through Flags that no item is marked.
class StockItemExport : public TExportFixture {
protected:
    StockItemExport() : TExportFixture("items.zip") {}
    std::string Listing(const TSTItemReportInput& in) {
        return ReportListing(SSTItemReport, BuildSTItemReportParams(in));
    }
    // The archive the items chosen by the condition give.
    std::set<std::string> Expected(const std::string& condition) {
        std::set<std::string> names = {"Profile.txt"};
        for (const std::string& code : Column("SELECT CODE FROM ST_Item" + condition))
            names.insert(STItemFileName(code));
        return names;
    }
    // Every item's export flag, to tell that nothing was marked.
    std::vector<std::string> Flags() {
        // NULL flags read as '-', and rows are ordered by DocKey, so comparing two calls catches
        // any change, including a NULL becoming a value.
        return Column("SELECT DocKey || '=' || COALESCE(UDF_Exported, '-') FROM ST_Item ORDER BY DocKey");
    }
    TExportResult Export(const std::string& listing, const std::string& edition,
                         const TExportFeedback& feedback = {}) {
        TSTItemExport run(app_, listing, edition);
        run.SetProfileLine(TestProfileLine);
        run.SetFeedback(feedback);
        return run.Execute(archive_);
    }
};

TEST_F(StockItemExport, AsDesignedEveryItemIsWrittenByEditionAndNothingMarked) {
    const std::vector<std::string> flags = Flags();
    const std::string listing = Listing({});
    const std::set<std::string> expected = Expected("");
    // The fixture's 61 items, plus Profile.txt. ABC/1 loses its '/' in the file name.
    ASSERT_EQ(expected.size(), 61u);
    ASSERT_TRUE(expected.count("ST_Item.ABC1.xml")); // the item ABC/1
    struct TCase {
        const char* edition;
        const char* marker; // what every record entry holds
    } cases[] = {{EditionV5, "<DATAPACKET"}, {"QuorvelExport.exe", "\r\n  <"}, {EditionSE, "\r\n  <"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edition);
        auto entries = ExpectArchiveOf(Export(listing, c.edition), archive_, expected);
        // Three items by DocKey and CODE, including the one whose code needs cleaning, so each
        // entry's content is tied to the right item.
        for (const auto& [key, code] : std::vector<std::pair<std::string, std::string>>{
                 {"7", "ABC/1"}, {"1", "ITM-0001"}, {"60", "ITM-0060"}}) {
            const std::string& content = entries[STItemFileName(code)];
            EXPECT_NE(content.find(c.marker), std::string::npos) << code;
            EXPECT_NE(content.find("DocKey=\"" + key + "\""), std::string::npos) << code;
            EXPECT_NE(content.find("CODE=\"" + code + "\""), std::string::npos) << code;
        }
    }
    EXPECT_EQ(Flags(), flags);
}

TEST_F(StockItemExport, ArchiveHoldsExactlyTheChosenItems) {
    // The group of item 3, sent both as key lines and as a selection packet; both forms must give
    // the same archive.
    const std::string group = Column("SELECT STOCKGROUP FROM ST_Item WHERE DocKey = 3").at(0);
    // The other editions send a frame's selection as a packet.
    TRecordSelection groupPacket;
    // The packet carries one key field named Code of width 20, holding the group as its text.
    groupPacket.DefineKey("Code", 20);
    groupPacket.SetText(group);
    const std::string packet = groupPacket.GetSelectionPacket();
    const TDateTime from = EncodeDate(2026, 4, 1), to = EncodeDate(2026, 6, 30);

    // Each case sets one filter on a default input and gives the matching SQL suffix. The inactive
    // and no-stock-control cases count a NULL flag as not 'T', and the price-tag case expects
    // every item, since tags only shape prices.
    struct TCase {
        const char* what;
        std::function<void(TSTItemReportInput&)> set;
        std::string condition;
    } cases[] = {
        {"two items",
         [](TSTItemReportInput& in) {
             in.Item = {true, "ITM-0002\r\nABC/1\r\n"};
         },
         " WHERE CODE IN ('ITM-0002', 'ABC/1')"},
        {"stock group as key lines",
         [&](TSTItemReportInput& in) {
             in.StockGroup = {true, group + "\r\n"};
         },
         " WHERE STOCKGROUP = '" + group + "'"},
        {"stock group as packet",
         [&](TSTItemReportInput& in) {
             in.StockGroup = {true, packet};
         },
         " WHERE STOCKGROUP = '" + group + "'"},
        {"active only", [](TSTItemReportInput& in) { in.PrintInActive = false; }, " WHERE ISACTIVE = 'T'"},
        {"in-active only", [](TSTItemReportInput& in) { in.PrintActive = false; },
         " WHERE COALESCE(ISACTIVE, 'F') <> 'T'"},
        {"stock control only", [](TSTItemReportInput& in) { in.PrintNonStockControl = false; },
         " WHERE StockControl = 'T'"},
        {"no stock control", [](TSTItemReportInput& in) { in.PrintStockControl = false; },
         " WHERE COALESCE(StockControl, 'F') <> 'T'"},
        {"created in the range",
         [&](TSTItemReportInput& in) {
             in.SelectDate = true;
             in.DateFrom = from;
             in.DateTo = to;
         },
         " WHERE date(CreationDate) BETWEEN '2026-04-01' AND '2026-06-30'"},
        {"created from a date on, To cleared",
         [&](TSTItemReportInput& in) {
             // DateTo keeps its default here, which leaves the range open at the end.
             in.SelectDate = true;
             in.DateFrom = from;
         },
         " WHERE date(CreationDate) >= '2026-04-01'"},
        {"price tags shape prices only",
         [](TSTItemReportInput& in) {
             in.HasSellingPrice = true;
             in.CustomerPriceTag = {true, "RETAIL\r\n"};
         },
         ""},
    };
    const std::vector<std::string> flags = Flags();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TSTItemReportInput in;
        c.set(in);
        std::set<std::string> expected = Expected(c.condition);
        // At least one item must match, so an empty result cannot pass by matching only the
        // profile.
        ASSERT_GT(expected.size(), 1u);
        TExportResult r = Export(Listing(in), EditionV5);
        ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
        EXPECT_EQ(Names(ReadArchive(archive_)), expected);
    }
    EXPECT_EQ(Flags(), flags);
}

TEST_F(StockItemExport, ACodeWithoutAKeyGetsNoFileButMovesTheBar) {
    // Hand-written listing of three rows: a valid key and code, a key whose code the host lacks,
    // and ABC/1 with no DocKey. It tests that files follow the code, not the row's key.
    const std::string listing = R"(<?xml version="1.0" standalone="yes"?>
<DATAPACKET Version="2.0"><METADATA><FIELDS>
<FIELD attrname="DocKey" fieldtype="i4"/><FIELD attrname="CODE" fieldtype="string" WIDTH="30"/>
</FIELDS><PARAMS/></METADATA><ROWDATA>
<ROW DocKey="1" CODE="ITM-0001"/><ROW DocKey="999" CODE="GONE-1"/><ROW CODE="ABC/1"/>
</ROWDATA></DATAPACKET>
)";
    std::vector<std::tuple<std::string, int, int>> progress;
    TExportFeedback fb;
    fb.RecordProgress = [&](const std::string& caption, int max, int pos) {
        progress.emplace_back(caption, max, pos);
    };
    // Logging is switched on so CallsOf can count how often the business object is looked up.
    THostDiagnostics::Instance().SetLogging(true);
    TExportResult r = Export(listing, "QuorvelExport.exe", fb);
    ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
    EXPECT_EQ(Names(ReadArchive(archive_)),
              (std::set<std::string>{"Profile.txt", "ST_Item.ITM-0001.xml", "ST_Item.ABC1.xml"}));
    using P = std::tuple<std::string, int, int>;
    // All three rows move the bar, with max 3, even GONE-1, which gets no file.
    EXPECT_EQ(progress, (std::vector<P>{P{"Export Stock Item No : ITM-0001", 3, 1},
                                        P{"Export Stock Item No : GONE-1", 3, 2},
                                        P{"Export Stock Item No : ABC/1", 3, 3}}));
    // The business object is found once for the pass; the key comes from the code, not the row.
    EXPECT_EQ(THostDiagnostics::Instance().CallsOf("BizObjects.Find").size(), 1u);
    // A listed code the host does not find was removed since.
    EXPECT_EQ(r.RemovedBeforeWriting, std::vector<std::string>{"GONE-1"});
}

TEST_F(StockItemExport, EmptyListingGivesAnArchiveOfTheProfileOnly) {
    TSTItemReportInput in;
    // A code no item has gives an empty listing, so no record is written and the archive holds
    // only the profile.
    in.Item = {true, "NO-SUCH-ITEM\r\n"};
    TExportResult r = Export(Listing(in), EditionV5);
    ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
    EXPECT_EQ(r.RecordsWritten, 0);
    EXPECT_EQ(Names(ReadArchive(archive_)), std::set<std::string>{"Profile.txt"});
}

TEST_F(StockItemExport, HostFailureOrCancelLeavesNoArchiveAndMarksNothing) {
    const std::string listing = Listing({});
    const std::vector<std::string> flags = Flags();
    enum class TFault { Open, XMLData, Cancel };
    // Open fails on its third call, the host returns malformed XML, or the user cancels while the
    // archive is zipped.
    for (TFault fault : {TFault::Open, TFault::XMLData, TFault::Cancel}) {
        SCOPED_TRACE(static_cast<int>(fault));
        THostDiagnostics::Instance().Reset();
        TExportFeedback fb;
        if (fault == TFault::Open)
            THostDiagnostics::Instance().FailOn("BizObject.Open", 3, "record locked");
        else if (fault == TFault::XMLData)
            THostDiagnostics::Instance().SetMalformedXml(true);
        else
            CancelWhileZipping(fb);
        TExportResult r = Export(listing, EditionV5, fb);
        // The malformed-XML switch is cleared straight after the run, so it cannot reach the later
        // iterations.
        THostDiagnostics::Instance().SetMalformedXml(false);
        ExpectStopped(r, archive_, fault == TFault::Cancel,
                      fault == TFault::Open ? "record locked" : nullptr);
        EXPECT_EQ(Flags(), flags);
        // A kept partial folder is removed so the next fault starts with none.
        if (!r.Folder.empty())
            std::filesystem::remove_all(r.Folder);
    }
}

} // namespace
