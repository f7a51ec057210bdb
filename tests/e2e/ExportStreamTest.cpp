// An export whose archive is written while its records arrive, stopped at every point of the
// stream: by the user's Cancel in either box, by the host, or by the zip box. The archive's own
// failures while it is written are the archive component's tests.

#include "workbench/export/Export.Pipeline.h"

#include "platform/rtl/Classes.h"
#include "tests/e2e/ExportTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class ExportStream : public TExportFixture {
protected:
    ExportStream() : TExportFixture("out/archive.zip") {}

    int64_t Marked() { return Count("SELECT COUNT(*) FROM AR_IV WHERE UDF_Exported='T'"); }
};

enum class TStop {
    CancelRecords,  // Cancel in the record box as record N is about to be written
    HostFails,      // the host's Open fails at record N
    CancelZipStart, // Cancel in the zip box as it is shown after the last record
    CancelZipRest,  // Cancel in the zip box while the rest is written
    ZipBoxFails,    // the zip box's handler raises while the rest is written
};

TEST_F(ExportStream, StoppedAnywhereLeavesNoArchiveAndMarksNothing) {
    Exec("UPDATE AR_IV SET UDF_Exported='F'");
    const int64_t invoices = Count("SELECT COUNT(*) FROM AR_IV");
    ASSERT_GE(invoices, 4);
    const int last = static_cast<int>(invoices);
    const std::string listing = AllInvoicesListing();
    const int64_t marked = Marked();
    struct Case {
        const char* name;
        TStop stop;
        int at; // the record, where the point is a record
        TExportOutcome outcome;
    };
    const Case cases[] = {
        {"cancel at the first record", TStop::CancelRecords, 1, TExportOutcome::Cancelled},
        {"cancel part way", TStop::CancelRecords, 3, TExportOutcome::Cancelled},
        {"cancel at the last record", TStop::CancelRecords, last, TExportOutcome::Cancelled},
        {"host fails at the first record", TStop::HostFails, 1, TExportOutcome::Failed},
        {"host fails part way", TStop::HostFails, 3, TExportOutcome::Failed},
        {"host fails at the last record", TStop::HostFails, last, TExportOutcome::Failed},
        {"cancel as the rest begins", TStop::CancelZipStart, 0, TExportOutcome::Cancelled},
        {"cancel while the rest is written", TStop::CancelZipRest, 0, TExportOutcome::Cancelled},
        {"zip box fails", TStop::ZipBoxFails, 0, TExportOutcome::Failed},
    };
    fs::create_directories(fs::path(archive_).parent_path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        THostDiagnostics::Instance().Reset();
        WriteFileBytes(archive_, "previous archive");
        TListingExport::TOptions o;
        o.BizObject = "AR_IV";
        o.DocTypeText = "Customer Invoice";
        o.Edition = "QuorvelExport.exe";
        o.WithStatus = true;
        TListingExport run(app_, listing, o);
        TExportFeedback fb;
        bool cancel = false;
        fb.ZipBegin = [&] { cancel = false; };
        fb.RecordProgress = [&](const std::string&, int, int position) {
            if (c.stop == TStop::CancelRecords && position == c.at)
                cancel = true;
        };
        fb.RecordsCancelled = [&] { return cancel; };
        fb.ZipProgress = [&](double, TZipProgressPhase phase, bool& answer) {
            if ((c.stop == TStop::CancelZipStart && phase == TZipProgressPhase::Start) ||
                (c.stop == TStop::CancelZipRest && phase == TZipProgressPhase::Process))
                answer = true;
            if (c.stop == TStop::ZipBoxFails && phase == TZipProgressPhase::Process)
                throw Exception("zip box went away");
        };
        run.SetFeedback(fb);
        if (c.stop == TStop::HostFails)
            THostDiagnostics::Instance().FailOn("Open", c.at, "host went away");

        TExportResult r = run.Execute(archive_);

        EXPECT_EQ(r.Outcome, c.outcome) << r.Message;
        EXPECT_EQ(ReadFileBytes(archive_), "previous archive");
        // No temporary archive is left beside it either.
        int beside = 0;
        for (const auto& e : fs::directory_iterator(fs::path(archive_).parent_path()))
            beside += e.path() != archive_;
        EXPECT_EQ(beside, 0);
        EXPECT_EQ(Marked(), marked);
        if (c.outcome == TExportOutcome::Cancelled) {
            EXPECT_TRUE(r.Folder.empty());
            continue;
        }
        ASSERT_FALSE(r.Folder.empty());
        if (c.stop == TStop::HostFails) {
            EXPECT_NE(r.Message.find("host went away"), std::string::npos) << r.Message;
            EXPECT_EQ(KeptFiles(r.Folder), c.at); // Profile.txt and the records before the failing one
        } else {
            EXPECT_EQ(r.Message, "zip box went away");
            EXPECT_EQ(KeptFiles(r.Folder), 1 + last);
        }
        fs::remove_all(r.Folder);
    }
    // Nothing of the stopped runs stands in the way of the next one.
    TListingExport::TOptions o;
    o.BizObject = "AR_IV";
    o.DocTypeText = "Customer Invoice";
    o.Edition = "QuorvelExport.exe";
    TListingExport run(app_, listing, o);
    TExportResult r = run.Execute(archive_);
    ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
    EXPECT_EQ(static_cast<int64_t>(ReadArchive(archive_).size()), invoices + 1);
}

} // namespace
