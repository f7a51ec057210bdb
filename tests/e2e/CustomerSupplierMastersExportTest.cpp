// Customer and supplier master exports: the condition the masters window builds, listed by the
// stand-in host, and the archive of exactly the records it lists.

#include "workbench/windows/fmMaintainARAPState.h"

#include "framework/FileCtrlEx.h"
#include "platform/rtl/DateUtils.h"
#include "tests/e2e/ExportTestSupport.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace {

class MastersExport : public TExportFixture {
protected:
    // Every test in this fixture hands the base fixture the archive name masters.zip, and that
    // archive is what Run writes.
    MastersExport() : TExportFixture("masters.zip") {}
    // If the query returns no rows, this records a non-fatal failure naming the query and returns
    // an empty string, so the test goes on instead of reading front() of an empty vector.
    std::string First(const std::string& sql) {
        auto values = Column(sql);
        EXPECT_FALSE(values.empty()) << sql;
        return values.empty() ? std::string() : values.front();
    }
    // Profile.txt and the cleaned file name of every code the query lists.
    std::set<std::string> Expected(const std::string& module, const std::string& where) {
        // The set starts with Profile.txt because each archive checked here holds it beside the
        // record files; the where text is spliced into the SQL as given.
        std::set<std::string> names = {"Profile.txt"};
        for (const auto& code : Column("SELECT CODE FROM " + module + " WHERE " + where))
            names.insert(RemoveInvalidFileNameChars(module + "." + code + ".xml"));
        return names;
    }
    // The status flags of every company of both ledgers, to see that nothing was marked.
    std::vector<std::string> Flags() {
        // IFNULL shows a null flag as '-', so even a change from null is caught; UNION ALL puts
        // customers and suppliers in one list that is compared as a whole.
        return Column("SELECT CODE || '=' || IFNULL(UDF_Exported, '-') FROM AR_Customer UNION ALL "
                      "SELECT CODE || '=' || IFNULL(UDF_Exported, '-') FROM AP_Supplier");
    }
    // Builds a masters export for one module, condition and edition, sets the test profile line
    // and the feedback, which is empty by default, and runs it into the fixture's archive.
    TExportResult Run(const std::string& module, const std::string& condition, const std::string& edition,
                      const TExportFeedback& feedback = {}) {
        TMastersExport run(app_, {module, condition, edition});
        run.SetProfileLine(TestProfileLine);
        run.SetFeedback(feedback);
        return run.Execute(archive_);
    }
};

TEST_F(MastersExport, ArchiveHoldsExactlyTheListedRecords) {
    // Takes the agent with the most active customers, so the first case has as many records as the
    // data allows.
    const std::string agent = First("SELECT AGENT FROM AR_Customer WHERE Status='A' GROUP BY AGENT "
                                    "ORDER BY COUNT(*) DESC LIMIT 1");
    // Takes the first non-active supplier by code, so the area filter of the third case matches at
    // least that supplier.
    const std::string area = First("SELECT AREA FROM AP_Supplier WHERE Status <> 'A' ORDER BY CODE LIMIT 1");
    // A customer code with a slash, which cannot appear in a file name as it stands.
    const std::string slashed = First("SELECT CODE FROM AR_Customer WHERE CODE LIKE '%/%'");
    const std::string day =
        First("SELECT CreationDate FROM AP_Supplier WHERE Status <> 'A' ORDER BY CODE LIMIT 1");
    // Splits the date text by position: characters 0 to 3 are the year, 5 and 6 the month, 8 and 9
    // the day.
    const int y = std::stoi(day.substr(0, 4)), m = std::stoi(day.substr(5, 2)),
              d = std::stoi(day.substr(8, 2));

    struct TCase {
        const char* name;
        std::string module;
        TMasterConditionInput in;
        std::string where; // the same choice in SQL over the file
    };
    std::vector<TCase> cases;
    {
        TCase c{"customers of one agent, active",
                CustomerMastersModule,
                {},
                "AGENT = '" + agent + "' AND Status = 'A'"};
        // Each chosen value goes in as a CRLF-terminated line of the list text.
        c.in.Agent = {true, agent + "\r\n"};
        cases.push_back(c);
    }
    {
        // The where clause 1 matches every row; with Active cleared, the test expects the built
        // condition to put no filter on status.
        TCase c{"every supplier", SupplierMastersModule, {}, "1"};
        c.in.Status.Active = false;
        cases.push_back(c);
    }
    {
        TCase c{"suppliers of an area created up to a day, not active",
                SupplierMastersModule,
                {},
                "AREA = '" + area + "' AND CreationDate <= '" + day + "' AND Status IN ('P','N','S','I')"};
        c.in.Area = {true, area + "\r\n"};
        c.in.SelectDate = true;
        c.in.DateFrom = EncodeDate(y - 1, 1, 1);
        // The range ends on the chosen supplier's creation day, so that supplier falls inside it.
        c.in.DateTo = EncodeDate(y, m, d);
        // The four flags after Active stand for the statuses P, N, S and I, in the same order as
        // the where clause.
        c.in.Status = {false, true, true, true, true};
        cases.push_back(c);
    }
    {
        TCase c{"a code a file name cannot hold", CustomerMastersModule, {}, "CODE = '" + slashed + "'"};
        // The second code exists nowhere, so this case shows that an unmatched choice adds nothing
        // to the archive.
        c.in.Company = {true, slashed + "\r\nNO-SUCH-CODE\r\n"};
        c.in.Status.Active = false;
        cases.push_back(c);
    }
    // The flags are read once before all four runs, so the check at the end covers every run.
    const std::vector<std::string> flags = Flags();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<std::string> expected = Expected(c.module, c.where);
        // There must be at least one record besides Profile.txt, or the comparison would prove
        // nothing.
        ASSERT_GT(expected.size(), 1u);
        ExpectArchiveOf(Run(c.module, BuildMastersCondition(c.in), "QuorvelExport.exe"), archive_, expected);
    }
    // The last run's archive holds the slashed code exactly once, under its cleaned name.
    EXPECT_EQ(
        Names(ReadArchive(archive_)).count("AR_Customer." + RemoveInvalidFileNameChars(slashed) + ".xml"),
        1u);
    // This window never marks a record as exported.
    EXPECT_EQ(Flags(), flags);
}

TEST_F(MastersExport, CodesThatCleanToOneNameKeepBothRecords) {
    const std::string slashed = First("SELECT CODE FROM AR_Customer WHERE CODE LIKE '%/%'");
    const std::string clean = RemoveInvalidFileNameChars(slashed);
    // A code that cleaning leaves unchanged could not produce the collision this test needs.
    ASSERT_NE(clean, slashed);
    // Inserts a second customer whose code is the cleaned name, so two records clean to the same
    // file name.
    Exec("INSERT INTO AR_Customer (CODE, CompanyName, Status, UDF_Exported) VALUES ('" + clean +
         "', 'Twin', 'A', 'F')");

    TMasterConditionInput in;
    in.Company = {true, slashed + "\r\n" + clean + "\r\n"};
    TExportResult r = Run(CustomerMastersModule, BuildMastersCondition(in), "QuorvelExport.exe");
    ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
    auto entries = ReadArchive(archive_);
    // Listed by code, the slashed one comes first and keeps the plain name.
    const std::string first = "AR_Customer." + clean + ".xml", second = "AR_Customer." + clean + "~2.xml";
    // The second record with that name gets ~2 before the extension instead of overwriting the
    // first.
    ASSERT_EQ(Names(entries), (std::set<std::string>{"Profile.txt", first, second}));
    // Each entry has one row, and its CODE shows which record was written under which name.
    EXPECT_EQ(ReadPacket(entries[first]).rows.at(0)["CODE"], slashed);
    EXPECT_EQ(ReadPacket(entries[second]).rows.at(0)["CODE"], clean);
}

TEST_F(MastersExport, RecordFilesByEdition) {
    const std::string code = First("SELECT CODE FROM AP_Supplier ORDER BY CODE LIMIT 1");
    TMasterConditionInput in;
    in.Company = {true, code + "\r\n"};
    in.Status.Active = false;
    const std::string name = RemoveInvalidFileNameChars("AP_Supplier." + code + ".xml");
    struct TCase {
        const char* edition;
        bool packet;
    } cases[] = {{"QuorvelExportV5.exe", true}, {"QuorvelExport.exe", false}, {"QuorvelExportSE.exe", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edition);
        TExportResult r = Run(SupplierMastersModule, BuildMastersCondition(in), c.edition);
        ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
        auto entries = ReadArchive(archive_);
        // The archive holds Profile.txt plus the one chosen supplier.
        ASSERT_EQ(entries.size(), 2u);
        ASSERT_TRUE(entries.count(name));
        TPacketView view = ReadPacket(entries[name]);
        ASSERT_EQ(view.rows.size(), 1u);
        EXPECT_EQ(view.rows[0]["CODE"], code);
        // The indented host text keeps its line structure; the data packet is one line.
        EXPECT_EQ(entries[name].find("\r\n  <") != std::string::npos, !c.packet)
            << entries[name].substr(0, 300);
    }
}

TEST_F(MastersExport, HostIsAskedOnceForTheCodesAndOncePerRecord) {
    TMasterConditionInput in;
    // Only the second status flag is set, which the expected Select argument shows as Status
    // IN('P').
    in.Status = {false, true, false, false, false};
    const std::string condition = BuildMastersCondition(in);
    const int64_t prospects = Count("SELECT COUNT(*) FROM AR_Customer WHERE Status = 'P'");
    ASSERT_GT(prospects, 0);
    auto& diag = THostDiagnostics::Instance();
    diag.SetLogging(true);
    std::vector<std::tuple<std::string, int, int>> progress;
    TExportFeedback fb;
    // Keeps each progress callback's caption, bar maximum and position.
    fb.RecordProgress = [&](const std::string& caption, int max, int pos) {
        progress.emplace_back(caption, max, pos);
    };
    TExportResult r = Run(CustomerMastersModule, condition, "QuorvelExport.exe", fb);
    ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
    auto finds = diag.CallsOf("BizObjects.Find");
    ASSERT_EQ(finds.size(), 1u);
    EXPECT_EQ(finds[0].args, std::vector<std::string>{"AR_Customer"});
    auto selects = diag.CallsOf("BizObject.Select");
    ASSERT_EQ(selects.size(), 1u);
    // The codes are listed with Code as the only field and the ordering, and the condition begins
    // with 0=0 so each filter joins with AND.
    EXPECT_EQ(selects[0].args,
              (std::vector<std::string>{"Code", "0=0 AND Status IN('P')", "Code", "SX", "", ""}));
    // Each prospect is opened once and nothing is closed.
    EXPECT_EQ(static_cast<int64_t>(diag.CallsOf("BizObject.Open").size()), prospects);
    EXPECT_TRUE(diag.CallsOf("BizObject.Close").empty());
    ASSERT_EQ(static_cast<int64_t>(progress.size()), prospects);
    // The last callback names the highest code and has both the maximum and the position at the
    // count, so records run in ascending code order.
    const auto& [caption, max, pos] = progress.back();
    EXPECT_EQ(caption,
              "Export AR_Customer No : " +
                  First("SELECT CODE FROM AR_Customer WHERE Status = 'P' ORDER BY CODE DESC LIMIT 1"));
    EXPECT_EQ(max, prospects);
    EXPECT_EQ(pos, prospects);
}

TEST_F(MastersExport, QuotesInAChosenCodeCannotWidenTheListing) {
    TMasterConditionInput in;
    in.Status.Active = false;
    // Pasted in raw, these quotes would turn the filter into one that matches every row; an
    // archive holding only Profile.txt shows the text was taken as one literal code.
    in.Company = {true, "x') OR ('1'='1\r\n"};
    TExportResult r = Run(CustomerMastersModule, BuildMastersCondition(in), "QuorvelExport.exe");
    ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
    EXPECT_EQ(Names(ReadArchive(archive_)), std::set<std::string>{"Profile.txt"});
}

TEST_F(MastersExport, HostFailureOrCancelLeavesNoArchiveAndMarksNothing) {
    const std::vector<std::string> flags = Flags();
    // At least three active customers are needed so that the failing third Open has two records
    // before it.
    ASSERT_GE(Count("SELECT COUNT(*) FROM AR_Customer WHERE Status = 'A'"), 3);
    enum class TFault { Open, Select, Rejected, Malformed, Cancel };
    for (TFault fault : {TFault::Open, TFault::Select, TFault::Rejected, TFault::Malformed, TFault::Cancel}) {
        SCOPED_TRACE(static_cast<int>(fault));
        auto& diag = THostDiagnostics::Instance();
        // Clears faults left by the previous pass and removes its archive, so the check after this
        // run sees only what this run writes.
        diag.Reset();
        std::filesystem::remove(archive_);
        TExportFeedback fb;
        std::string condition = BuildMastersCondition({});
        switch (fault) {
        case TFault::Open:
            // The third Open fails, so the failure comes while the third record is being read.
            diag.FailOn("Open", 3, "record locked");
            break;
        case TFault::Select:
            // The first Select fails, which is the listing of codes itself.
            diag.FailOn("Select", 1, "server busy");
            break;
        case TFault::Rejected:
            // The unknown column makes the host reject the condition.
            condition += " AND NoSuchColumn IN ('A')";
            break;
        case TFault::Malformed:
            diag.SetMalformedXml(true);
            break;
        case TFault::Cancel:
            // The helper sets up the feedback to cancel while the archive is being zipped.
            CancelWhileZipping(fb);
            break;
        }
        TExportResult r = Run(CustomerMastersModule, condition, "QuorvelExport.exe", fb);
        // Resets right after the run so the injected fault ends with this pass.
        diag.Reset();
        // Only the Open and Select faults have a message to check; the others pass null.
        ExpectStopped(r, archive_, fault == TFault::Cancel,
                      fault == TFault::Open     ? "record locked"
                      : fault == TFault::Select ? "server busy"
                                                : nullptr);
        EXPECT_EQ(Flags(), flags);
        if (fault == TFault::Open) {
            // Profile.txt and the two records before the failing one.
            EXPECT_EQ(KeptFiles(r.Folder), 3);
        }
        // A failed run can leave the folder of partial output, so it is removed before the next
        // pass.
        if (!r.Folder.empty())
            std::filesystem::remove_all(r.Folder);
    }
}

} // namespace
