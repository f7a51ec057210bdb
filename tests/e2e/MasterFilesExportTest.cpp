// Master tables and stock documents listed by their business objects and exported into one archive
// against the stand-in host, with the stock documents' export status.

#include "workbench/windows/fmMaintainState.h"

#include "framework/FileCtrlEx.h"
#include "platform/rtl/DateUtils.h"
#include "platform/xml/XMLDoc.h"
#include "tests/e2e/ExportTestSupport.h"
#include "workbench/Workbench.Definitions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

namespace {

class MasterFilesExport : public TExportFixture {
protected:
    // The first column of every row, each made a file name.
    std::set<std::string> Files(const std::string& sql) {
        std::set<std::string> rows;
        for (const std::string& value : Column(sql))
            rows.insert(RemoveInvalidFileNameChars(value));
        return rows;
    }
    // Every entry of the module, ticked.
    TMaintainExport::TOptions Options(const char* module, std::string condition = {}, bool status = false,
                                      const char* edition = "QuorvelExport.exe") {
        TMaintainExport::TOptions o;
        o.ModuleCode = module;
        o.Entries = MaintainEntriesOf(module, Variant(800));
        o.Condition = std::move(condition);
        o.WithStatus = status;
        o.Edition = edition;
        return o;
    }
    TExportResult Run(TMaintainExport::TOptions o, const TExportFeedback& fb = {}) {
        TMaintainExport run(app_, std::move(o));
        run.SetProfileLine(TestProfileLine);
        run.SetFeedback(fb);
        return run.Execute(archive_);
    }
    int64_t StockMarked() {
        return Count(
            "SELECT (SELECT COUNT(*) FROM ST_RC WHERE UDF_Exported='T') + (SELECT COUNT(*) FROM ST_IS "
            "WHERE UDF_Exported='T') + (SELECT COUNT(*) FROM ST_XF WHERE UDF_Exported='T') + "
            "(SELECT COUNT(*) FROM ST_AJ WHERE UDF_Exported='T')");
    }
};

TEST_F(MasterFilesExport, ArchiveHoldsEveryRecordOfTheTickedTables) {
    // A code that only differs from another by a character file names cannot hold.
    Exec("INSERT INTO Agent (CODE, DESCRIPTION) VALUES ('A/1', 'slash'), ('A1', 'plain')");
    struct TCase {
        const char* module;
        std::string expectedSql;
    } cases[] = {
        {"ST", "SELECT 'ST_Group.' || CODE || '.xml' FROM ST_Group UNION ALL "
               "SELECT 'ST_Category.' || CODE || '.xml' FROM ST_Category UNION ALL "
               "SELECT 'ST_PriceTag.' || CODE || '.xml' FROM ST_PriceTag UNION ALL "
               "SELECT 'ST_Location.' || CODE || '.xml' FROM ST_Location UNION ALL "
               "SELECT 'ST_Item_Matrix.' || CODE || '.xml' FROM ST_Item_Matrix"},
        {"Tools", "SELECT 'Agent.' || CODE || '.xml' FROM Agent WHERE CODE <> 'A/1' UNION ALL "
                  "SELECT 'Area.' || CODE || '.xml' FROM Area UNION ALL "
                  "SELECT 'Terms.' || CODE || '.xml' FROM Terms UNION ALL "
                  "SELECT 'Currency.' || CODE || '.xml' FROM Currency UNION ALL "
                  "SELECT 'Project.' || CODE || '.xml' FROM Project UNION ALL "
                  "SELECT 'Tax.' || CODE || '.xml' FROM Tax UNION ALL "
                  "SELECT 'CompanyCategory.' || CODE || '.xml' FROM CompanyCategory"},
        {"STDoc", "SELECT 'ST_RC.' || DocNo || '.xml' FROM ST_RC UNION ALL "
                  "SELECT 'ST_IS.' || DocNo || '.xml' FROM ST_IS UNION ALL "
                  "SELECT 'ST_XF.' || DocNo || '.xml' FROM ST_XF UNION ALL "
                  "SELECT 'ST_AJ.' || DocNo || '.xml' FROM ST_AJ"},
    };
    const int64_t marked = StockMarked();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        std::set<std::string> expected = Files(c.expectedSql);
        expected.insert("Profile.txt");
        if (std::string(c.module) == "Tools")
            expected.insert("Agent.A1~2.xml"); // A/1 after A1 in code order: both records are kept
        ExpectArchiveOf(Run(Options(c.module)), archive_, expected);
    }
    // Without export status no stock document is marked.
    EXPECT_EQ(StockMarked(), marked);
}

TEST_F(MasterFilesExport, RecordFilesFollowTheEdition) {
    TMaintainExport::TOptions o = Options("Tools");
    o.Entries = {{"Maintain Agent", "Agent"}};
    TAutoObject biz = app_.Get("BizObjects").Call("Find", {"Agent"});
    std::string code = *Files("SELECT CODE FROM Agent ORDER BY CODE LIMIT 1").begin();
    biz.Get("Params").Call("Find", {"Code"}).Put("Value", code);
    biz.Call("Open");
    const std::string xml = biz.Get("XMLData").AsString();

    for (const char* edition : {"QuorvelExport.exe", EditionV5}) {
        SCOPED_TRACE(edition);
        o.Edition = edition;
        ASSERT_EQ(Run(o).Outcome, TExportOutcome::Completed);
        auto entries = ReadArchive(archive_);
        const std::string& content = entries["Agent." + code + ".xml"];
        if (std::string(edition) == EditionV5) {
            TClientDataSet packet;
            packet.SetXMLData(content);
            EXPECT_EQ(packet.RecordCount(), 1);
            EXPECT_EQ(packet.FieldByName("Code")->AsString(), code);
        } else {
            EXPECT_EQ(content, FormatXMLData(xml));
        }
    }
}

TEST_F(MasterFilesExport, StockDocumentsInTheRangeAreExportedThenMarked) {
    const TDateTime from = EncodeDate(2026, 1, 1), to = EncodeDate(2026, 6, 30);
    const std::string range = "DocDate BETWEEN '2026-01-01' AND '2026-06-30 23:59:59'";
    struct TCase {
        bool dateTicked;
        bool status;
        std::string exported; // the documents of one table that go into the archive
    } cases[] = {
        {true, true, range + " AND UDF_Exported='F'"},
        {true, false, range},
        // Without a range there is no condition at all: everything is exported and marked.
        {false, true, "1=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exported);
        Exec("UPDATE ST_RC SET UDF_Exported = CASE WHEN DocKey % 2 = 0 THEN 'T' ELSE 'F' END");
        Exec("UPDATE ST_XF SET UDF_Exported = 'F'");
        // The ends of the range hold; the days just outside do not.
        Exec("UPDATE ST_RC SET DocDate = CASE DocKey WHEN 1 THEN '2026-03-01' WHEN 2 THEN '2026-06-30' "
             "ELSE '2026-09-01' END");
        Exec("UPDATE ST_XF SET DocDate = CASE DocKey WHEN 1 THEN '2026-01-01' WHEN 2 THEN '2026-05-05' "
             "WHEN 3 THEN '2025-12-31' ELSE '2026-07-01' END");
        // Documents as "table.DocKey".
        auto keys = [&](const std::string& where) {
            std::set<std::string> k = Files("SELECT 'ST_RC.' || DocKey FROM ST_RC WHERE " + where);
            for (const auto& x : Files("SELECT 'ST_XF.' || DocKey FROM ST_XF WHERE " + where))
                k.insert(x);
            return k;
        };
        std::set<std::string> marked = keys("UDF_Exported='T'");
        if (c.status)
            for (const auto& k : keys(c.exported))
                marked.insert(k);
        std::set<std::string> expected =
            Files("SELECT 'ST_RC.' || DocNo || '.xml' FROM ST_RC WHERE " + c.exported);
        for (const auto& f : Files("SELECT 'ST_XF.' || DocNo || '.xml' FROM ST_XF WHERE " + c.exported))
            expected.insert(f);
        ASSERT_GT(expected.size(), 1u);
        expected.insert("Profile.txt");
        std::set<std::string> waits;

        TMaintainExport::TOptions o =
            Options(StockDocModule, StockDocCondition(c.dateTicked, from, to, c.status), c.status);
        o.Entries = {{"Stock Received", "ST_RC"}, {"Stock Transfer", "ST_XF"}};
        o.ShowStatusWait = [&](const std::string& caption, const std::string& text) {
            waits.insert(
                RemoveInvalidFileNameChars(caption + "." + text.substr(text.find(": ") + 2) + ".xml"));
        };
        TExportResult r = Run(o);
        ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
        EXPECT_EQ(Names(ReadArchive(archive_)), expected);

        // Exactly the exported documents are marked when status is on; nothing else changes.
        EXPECT_EQ(keys("UDF_Exported='T'"), marked);
        if (c.status) {
            expected.erase("Profile.txt");
            EXPECT_EQ(waits, expected);
        } else {
            EXPECT_TRUE(waits.empty());
        }
    }
}

// A company need not keep its document numbers unique. Each row is found by its number, so both
// rows lead to the document the number finds: it is written once and the other row is named; only
// what the archive holds is marked.
TEST_F(MasterFilesExport, DocumentsSharingANumberMarkOnlyWhatTheArchiveHolds) {
    std::vector<std::string> keys;
    ASSERT_NO_FATAL_FAILURE(ShareTheFirstDocNo("ST_RC", keys));
    Exec("UPDATE ST_RC SET UDF_Exported = 'F'");
    TMaintainExport::TOptions o = Options(StockDocModule, "", true);
    o.Entries = {{"Stock Received", "ST_RC"}};
    TExportResult r = Run(o);
    ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;

    ExpectMarksAreWhatTheArchiveHolds("ST_RC", keys, r);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ST_RC WHERE UDF_Exported='F' AND DocKey IN (" + keys[0] + ", " +
                    keys[1] + ")"),
              1);
}

TEST_F(MasterFilesExport, FailureOrCancelLeavesNoArchiveAndMarksNothing) {
    Exec("UPDATE ST_IS SET UDF_Exported = 'F'");
    ASSERT_GE(Count("SELECT COUNT(*) FROM ST_IS"), 3);
    enum class TFault { HostOpen, MalformedListing, Cancel };
    for (TFault fault : {TFault::HostOpen, TFault::MalformedListing, TFault::Cancel}) {
        SCOPED_TRACE(static_cast<int>(fault));
        THostDiagnostics::Instance().Reset();
        std::filesystem::remove(archive_);
        TMaintainExport::TOptions o = Options(StockDocModule, "", true);
        o.Entries = {{"Stock Issue", "ST_IS"}};
        TExportFeedback fb;
        if (fault == TFault::HostOpen)
            THostDiagnostics::Instance().FailOn("Open", 3, "disk on fire");
        else if (fault == TFault::MalformedListing)
            THostDiagnostics::Instance().SetMalformedXml(true);
        else
            CancelWhileZipping(fb);
        TExportResult r = Run(o, fb);
        ExpectStopped(r, archive_, fault == TFault::Cancel,
                      fault == TFault::HostOpen ? "disk on fire" : nullptr);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM ST_IS WHERE UDF_Exported='T'"), 0);
        if (fault == TFault::HostOpen) {
            EXPECT_EQ(r.RecordsWritten, 0);
            // The folder keeps Profile.txt and the two records before the failing one.
            EXPECT_EQ(KeptFiles(r.Folder), 3);
        }
        if (!r.Folder.empty())
            std::filesystem::remove_all(r.Folder);
    }
}

// A failed status update after the archive: the archive stays, the error says so, the documents
// saved before it stay marked, and the pass's wait box is closed again.
TEST_F(MasterFilesExport, FailedStatusUpdateKeepsTheArchiveAndClosesItsWaitBox) {
    Exec("UPDATE ST_IS SET UDF_Exported = 'F'");
    ASSERT_GE(Count("SELECT COUNT(*) FROM ST_IS"), 3);
    TMaintainExport::TOptions o = Options(StockDocModule, "", true);
    o.Entries = {{"Stock Issue", "ST_IS"}};
    int shown = 0, closed = 0;
    o.ShowStatusWait = [&](const std::string&, const std::string&) { ++shown; };
    o.CloseStatusWait = [&] { ++closed; };
    THostDiagnostics::Instance().FailOn("Save", 2, "record locked");
    TExportResult r = Run(o);
    EXPECT_EQ(r.Outcome, TExportOutcome::Failed);
    EXPECT_NE(r.Message.find("record locked"), std::string::npos) << r.Message;
    EXPECT_EQ(ReadArchive(archive_).size(), static_cast<size_t>(Count("SELECT COUNT(*) FROM ST_IS")) + 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ST_IS WHERE UDF_Exported='T'"), 1);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(closed, 1);
}

TEST_F(MasterFilesExport, RowsWithoutKeyAndEmptyListingsAddNoFile) {
    Exec("DELETE FROM Tax");
    Exec("INSERT INTO ST_AJ (DocKey, DocNo, DocDate, UDF_Exported) VALUES (990001, NULL, '2026-02-02', 'F')");
    const int64_t adjustments = Count("SELECT COUNT(*) FROM ST_AJ");
    std::vector<std::pair<std::string, int>> progress;
    TExportFeedback fb;
    fb.RecordProgress = [&](const std::string& caption, int maximum, int position) {
        progress.emplace_back(caption.substr(0, caption.find(" No")) + " " + std::to_string(maximum),
                              position);
    };

    TMaintainExport::TOptions tools = Options("Tools");
    tools.Entries = {{"Maintain Tax", "Tax"}};
    TExportResult r = Run(tools, fb);
    ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
    EXPECT_EQ(Names(ReadArchive(archive_)), std::set<std::string>{"Profile.txt"});
    EXPECT_TRUE(progress.empty());

    // The keyless document adds no file, marks nothing and does not move the bar; the counter
    // starts again for each entry while the maximum is that entry's record count.
    TMaintainExport::TOptions docs = Options(StockDocModule, "", true);
    docs.Entries = {{"Stock Adjustment", "ST_AJ"}, {"Stock Issue", "ST_IS"}};
    const int64_t issues = Count("SELECT COUNT(*) FROM ST_IS");
    r = Run(docs, fb);
    ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
    EXPECT_EQ(r.RecordsWritten, adjustments - 1 + issues);
    EXPECT_EQ(r.RecordsWithoutNumber, 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ST_AJ WHERE DocKey = 990001 AND UDF_Exported = 'F'"), 1);
    std::vector<std::pair<std::string, int>> expected;
    for (int i = 1; i < adjustments; ++i)
        expected.emplace_back("Export Stock Adjustment " + std::to_string(adjustments), i);
    for (int i = 1; i <= issues; ++i)
        expected.emplace_back("Export Stock Issue " + std::to_string(issues), i);
    EXPECT_EQ(progress, expected);
}

TEST_F(MasterFilesExport, MasterRowsAreKeyedByTheirCode) {
    // A listed code the company no longer holds when its turn comes is not dropped without a word:
    // the others are exported and the end message names it as removed.
    TMaintainExport::TOptions agents = Options("Tools");
    agents.Entries = {{"Maintain Agent", "Agent"}};
    const std::vector<std::string> codes = Column("SELECT CODE FROM Agent ORDER BY CODE");
    ASSERT_GE(codes.size(), 2u);
    TExportFeedback fb;
    bool deleted = false;
    fb.RecordProgress = [&](const std::string&, int, int) {
        if (!deleted)
            Exec("DELETE FROM Agent WHERE CODE = '" + codes.back() + "'");
        deleted = true;
    };
    TExportResult r = Run(agents, fb);
    ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
    std::set<std::string> expected = {"Profile.txt"};
    for (size_t i = 0; i + 1 < codes.size(); ++i)
        expected.insert(RemoveInvalidFileNameChars(MaintainFileName("Agent", codes[i])));
    EXPECT_EQ(Names(ReadArchive(archive_)), expected);
    EXPECT_EQ(r.RemovedBeforeWriting, std::vector<std::string>{codes.back()});
    EXPECT_EQ(ExportEndMessage(r, archive_),
              std::string(SExportSucceeded) +
                  "\n1 record was removed by another program before its file was written, so it is not in "
                  "the archive: " +
                  codes.back());
}

} // namespace
