// Fast Export against the stand-in host: every job's listing runs on the company schema, and a run
// of several families over one range writes exactly their records into one archive, marking none.

#include "workbench/Workbench.Definitions.h"
#include "workbench/windows/fmFastExportState.h"

#include "framework/FileCtrlEx.h"
#include "platform/rtl/DateUtils.h"
#include "tests/e2e/ExportTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace {

// Fixture whose helpers compute, by queries of their own, what a Fast Export job should write,
// count the rows any job might mark, and build a job from its registered definition.
class FastExport : public TExportFixture {
protected:
    // The records a job should export, as (cleaned) file names, by a query of our own.
    std::set<std::string> ExpectedNames(const TFastJob& job, const std::string& from, const std::string& to) {
        // Both bounds are inclusive through BETWEEN on ISO date strings; documents are filtered by
        // DocDate, while masters and stock items are filtered by CreationDate.
        const std::string docs = " WHERE DocDate BETWEEN '" + from + "' AND '" + to + "'";
        const std::string masters = " WHERE CreationDate BETWEEN '" + from + "' AND '" + to + "'";
        const std::string& b = job.BizObject;
        std::string sql;
        switch (job.Kind) {
        // All-codes jobs take every row of the table with no date filter, named
        // "<BizObject>.<CODE>.xml".
        case TFastJobKind::AllCodes:
            sql = "SELECT '" + b + ".' || CODE || '.xml' FROM " + b;
            break;
        case TFastJobKind::Documents:
            // Stock and GL documents are named by DocNo alone; other documents append the CODE,
            // giving "<BizObject>.<DocNo>.<CODE>.xml".
            sql = IsStockOrGLObject(b)
                      ? "SELECT '" + b + ".' || DocNo || '.xml' FROM " + b + docs
                      : "SELECT '" + b + ".' || DocNo || '.' || CODE || '.xml' FROM " + b + docs;
            break;
        case TFastJobKind::Masters:
        case TFastJobKind::StockItems:
            sql = "SELECT '" + b + ".' || CODE || '.xml' FROM " + b + masters;
            break;
        // Receipts and payments both read GL_CB and keep only rows with no FromDocType; DocType
        // 'OR' or 'PV' picks the family, while the name still takes the job's BizObject as prefix.
        case TFastJobKind::CashBookReceipts:
        case TFastJobKind::CashBookPayments:
            sql = "SELECT '" + b + ".' || DocNo || '.xml' FROM GL_CB" + docs +
                  " AND FromDocType IS NULL AND DocType = '" +
                  (job.Kind == TFastJobKind::CashBookReceipts ? "OR" : "PV") + "'";
            break;
        }
        // Names are cleaned the way the export cleans them before going into the set, so names
        // repeated within one job collapse and the size counts distinct files.
        std::set<std::string> names;
        for (const std::string& n : Column(sql))
            names.insert(RemoveInvalidFileNameChars(n));
        return names;
    }
    // Sums the 'T' marks over seven tables; the tests compare this before and after a run to show
    // the run marked nothing.
    int64_t Marked() {
        int64_t n = 0;
        for (const char* t : {"AR_Customer", "AR_IV", "SL_IV", "GL_CB", "GL_JE", "ST_Item", "ST_AS"})
            n += Count(std::string("SELECT COUNT(*) FROM ") + t + " WHERE UDF_Exported = 'T'");
        return n;
    }
    // Matches the definition by exact BizObject; an unknown name fails the test and gives a
    // default-constructed job.
    TFastJob Job(const std::string& bizObject, TDateTime from, TDateTime to) {
        for (const TFastJobDef& d : FastExportJobs())
            if (bizObject == d.BizObject)
                return {d.BizObject, d.Description, d.Kind, from, to};
        ADD_FAILURE() << bizObject;
        return {};
    }
};

TEST_F(FastExport, EveryJobsListingRunsOnTheCompanySchema) {
    const TDateTime from = EncodeDate(2026, 1, 1), to = EncodeDate(2026, 12, 31);
    for (const TFastJobDef& def : FastExportJobs()) {
        SCOPED_TRACE(def.BizObject);
        TFastJob job{def.BizObject, def.Description, def.Kind, from, to};
        TJobListing l = JobListing(job.BizObject, job.Kind, from, to);
        TClientDataSet rows;
        // The job's listing SQL goes through the host's DBManager and its XML result loads into a
        // dataset; a throw at either step fails this job.
        ASSERT_NO_THROW(rows.SetXMLData(app_.Get("DBManager").Call("Execute", {l.Sql}).AsString()));
        EXPECT_NE(rows.FindField(l.KeyField), nullptr);
        EXPECT_NE(rows.FindField(l.CaptionField), nullptr);
        for (const std::string& f : l.NameFields)
            EXPECT_NE(rows.FindField(f), nullptr) << f;
        // The listing must return exactly as many rows as the fixture's own query over the whole
        // of 2026.
        EXPECT_EQ(rows.RecordCount(),
                  static_cast<int>(ExpectedNames(job, "2026-01-01", "2026-12-31").size()));
        // The first listed record opens under the job's business object and key parameter.
        TAutoObject biz;
        ASSERT_NO_THROW(biz = app_.Get("BizObjects").Call("Find", {job.BizObject}));
        EXPECT_GT(rows.RecordCount(), 0);
        // With no rows there is no record to open, so the Open check is skipped for this job.
        if (rows.RecordCount() == 0)
            continue;
        rows.First();
        // The first row's key value is put into the business object's key parameter, so Open loads
        // that record.
        biz.Get("Params").Call("Find", {l.KeyParam}).Put("Value", rows.FieldByName(l.KeyField)->AsString());
        EXPECT_NO_THROW(biz.Call("Open"));
        EXPECT_FALSE(biz.Get("XMLData").AsString().empty());
    }
}

TEST_F(FastExport, SeveralFamiliesOverARangeGoIntoOneArchiveAndNothingIsMarked) {
    const TDateTime from = EncodeDate(2026, 1, 1), to = EncodeDate(2026, 8, 31);
    std::vector<TFastJob> jobs;
    // Eight families over one range, mixing cash book, journal, masters, documents, stock and
    // agent jobs.
    for (const char* biz : {"GL_OR", "GL_JE", "AR_CUSTOMER", "AR_IV", "SL_IV", "ST_ITEM", "ST_AS", "AGENT"})
        jobs.push_back(Job(biz, from, to));
    std::set<std::string> expected = {"Profile.txt"};
    size_t records = 0;
    // The bar counts each job's records from 1 up to the size of its listing.
    std::vector<std::pair<int, int>> bar;
    for (const TFastJob& job : jobs) {
        std::set<std::string> names = ExpectedNames(job, "2026-01-01", "2026-08-31");
        EXPECT_FALSE(names.empty()) << job.BizObject;
        records += names.size();
        for (size_t i = 1; i <= names.size(); ++i)
            bar.emplace_back(static_cast<int>(names.size()), static_cast<int>(i));
        expected.insert(names.begin(), names.end());
    }
    // One entry per record plus Profile.txt; a smaller set means two jobs produced the same file
    // name.
    ASSERT_EQ(expected.size(), records + 1) << "two records share a file name";
    // Documents after the range stay out.
    ASSERT_GT(Count("SELECT COUNT(*) FROM AR_IV WHERE DocDate > '2026-08-31'"), 0);
    const int64_t markedBefore = Marked();
    // Logging is switched on so that the later check can show the host never received a Save call.
    THostDiagnostics::Instance().SetLogging(true);

    // The packet edition and one other edition run over the same jobs and must give the same set
    // of entry names.
    for (const std::string& edition : {std::string(EditionV5), std::string("QuorvelExport.exe")}) {
        SCOPED_TRACE(edition);
        std::vector<std::string> captions;
        TFastExportRun::TOptions o;
        o.Edition = edition;
        o.Caption = "Fast Export...";
        o.SetCaption = [&](const std::string& c) { captions.push_back(c); };
        TFastExportRun run(app_, jobs, o);
        // The profile line is stored as Profile.txt with a CRLF appended.
        run.SetProfileLine("\"Demo Company\";Remark");
        std::vector<std::string> progress;
        std::vector<std::pair<int, int>> positions;
        TExportFeedback feedback;
        feedback.RecordProgress = [&](const std::string& caption, int maximum, int position) {
            progress.push_back(caption);
            positions.emplace_back(maximum, position);
        };
        run.SetFeedback(feedback);
        const std::string archive = dir_ + "/fast.zip";
        TExportResult result = run.Execute(archive);
        ASSERT_EQ(result.Outcome, TExportOutcome::Completed) << result.Message;
        EXPECT_EQ(result.RecordsWritten, static_cast<int>(records));

        std::map<std::string, std::string> entries = ReadArchive(archive);
        std::set<std::string> names;
        for (const auto& [name, data] : entries)
            names.insert(name);
        EXPECT_EQ(names, expected);
        EXPECT_EQ(entries["Profile.txt"], "\"Demo Company\";Remark\r\n");
        // The packet edition writes data packets, the others the record's XML text.
        std::string invoice;
        // The map iterates by name, so the last AR_IV entry in name order is the one checked.
        for (const auto& [name, data] : entries)
            if (name.starts_with("AR_IV."))
                invoice = data;
        ASSERT_FALSE(invoice.empty());
        TClientDataSet record;
        ASSERT_NO_THROW(record.SetXMLData(invoice));
        EXPECT_EQ(record.RecordCount(), 1);
        // Only the packet edition's entry reloads to identical XMLData; the other edition writes
        // indented text with CRLF line breaks.
        EXPECT_EQ(record.XMLData() == invoice, edition == EditionV5);
        EXPECT_EQ(invoice.find("\r\n  <") != std::string::npos, edition != EditionV5);

        // One caption per job, then the window's own again.
        ASSERT_EQ(captions.size(), jobs.size() + 1);
        EXPECT_EQ(captions.front(), "Fast Export... - GL Cash Book - Official Receipt");
        EXPECT_EQ(captions.back(), "Fast Export...");
        EXPECT_EQ(positions, bar);
        EXPECT_NE(std::find(progress.begin(), progress.end(),
                            "Export Maintain Agent No : " + Column("SELECT MIN(CODE) FROM Agent")[0]),
                  progress.end());
    }
    EXPECT_EQ(Marked(), markedBefore);
    EXPECT_TRUE(THostDiagnostics::Instance().CallsOf("Save").empty());
}

// With no jobs and default options, the archive holds the profile alone.
TEST_F(FastExport, NoJobTickedWritesOnlyTheProfile) {
    TFastExportRun run(app_, {}, {});
    run.SetProfileLine("Demo");
    const std::string archive = dir_ + "/empty.zip";
    TExportResult result = run.Execute(archive);
    ASSERT_EQ(result.Outcome, TExportOutcome::Completed) << result.Message;
    std::map<std::string, std::string> entries = ReadArchive(archive);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries["Profile.txt"], "Demo\r\n");
}

TEST_F(FastExport, HostFailureOrCancelLeavesNoArchive) {
    const TDateTime from = EncodeDate(2026, 1, 1), to = EncodeDate(2026, 12, 31);
    std::vector<TFastJob> jobs = {Job("AR_IV", from, to), Job("AGENT", from, to), Job("ST_AS", from, to)};
    struct TCase {
        const char* what;
        const char* failMember; // nullptr: the user cancels the zip step
        int call;
    } cases[] = {
        {"listing refused", "DBManager.Execute", 2},
        {"record fails to open", "BizObject.Open", 3},
        {"cancel", nullptr, 0},
    };
    const int64_t markedBefore = Marked();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset clears the previous case's injected failure before this case sets its own.
        THostDiagnostics::Instance().Reset();
        if (c.failMember)
            THostDiagnostics::Instance().FailOn(c.failMember, c.call, "host says no");
        std::string caption = "?";
        TFastExportRun::TOptions o;
        o.Caption = "Fast Export...";
        o.SetCaption = [&](const std::string& text) { caption = text; };
        TFastExportRun run(app_, jobs, o);
        TExportFeedback feedback;
        feedback.ZipProgress = [&](double, TZipProgressPhase, bool& cancel) {
            // The handler is called in every case but requests cancel only in the case with no
            // host failure.
            cancel = c.failMember == nullptr;
        };
        run.SetFeedback(feedback);
        const std::string archive = dir_ + "/failed.zip";
        TExportResult result = run.Execute(archive);
        // For the cancel case ExpectStopped returns before it looks at the cause, so passing "host
        // says no" is harmless there.
        ExpectStopped(result, archive, c.failMember == nullptr, "host says no");
        // Whether the run fails or is cancelled, the window's own caption must be put back.
        EXPECT_EQ(caption, "Fast Export...");
        // A failure may keep a folder of the records written before it; removing it stops it
        // lingering after the test.
        if (!result.Folder.empty())
            std::filesystem::remove_all(result.Folder);
    }
    EXPECT_EQ(Marked(), markedBefore);
}

} // namespace
