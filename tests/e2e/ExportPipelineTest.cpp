// Whole exports of customer invoices through the pipeline against the stand-in host.

#include "workbench/export/Export.Pipeline.h"
#include "workbench/windows/fmARAPSLPHState.h"

#include "framework/FileCtrlEx.h"
#include "framework/StrUtilsEx.h"
#include "platform/rtl/Classes.h"
#include "tests/e2e/ExportTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

namespace {

class ExportPipeline : public TExportFixture {
protected:
    std::string Listing() { return AllInvoicesListing(); }
    TListingExport::TOptions Options(const std::string& edition, bool withStatus) {
        return InvoiceExportOptions(edition, withStatus);
    }
    int64_t Marked() { return Count("SELECT COUNT(*) FROM AR_IV WHERE UDF_Exported='T'"); }
};

TEST_F(ExportPipeline, WritesOneEntryPerRecordByEdition) {
    const std::string listing = Listing();
    const int64_t invoices = Count("SELECT COUNT(*) FROM AR_IV");
    const int64_t marked = Marked();
    ASSERT_GT(invoices, 1);
    struct {
        std::string edition;
        std::string marker; // what every record entry holds
    } cases[] = {{"QuorvelExportV5.exe", "<DATAPACKET"}, {"QuorvelExport.exe", "\r\n  <"}};
    for (const auto& c : cases) {
        TListingExport run(app_, listing, Options(c.edition, false));
        run.SetProfileLine(TestProfileLine);
        int hidden = 0;
        TExportFeedback fb;
        // Counts RecordsDone callbacks; at least one must arrive.
        fb.RecordsDone = [&] { ++hidden; };
        run.SetFeedback(fb);
        TExportResult r = run.Execute(archive_);
        ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
        EXPECT_EQ(r.RecordsWritten, invoices);
        // The temporary folder is gone after a completed run; an empty folder path is replaced by
        // a path that cannot exist.
        EXPECT_FALSE(std::filesystem::exists(r.Folder.empty() ? "/nonexistent" : r.Folder));
        EXPECT_GE(hidden, 1);
        auto entries = ReadArchive(archive_);
        // Profile.txt holds the profile line followed by CRLF.
        EXPECT_EQ(entries["Profile.txt"], std::string(TestProfileLine) + "\r\n");
        // One entry per invoice plus Profile.txt, since without export status every record is
        // written.
        EXPECT_EQ(static_cast<int64_t>(entries.size()), invoices + 1) << c.edition;
        TClientDataSet ds;
        ds.SetXMLData(listing);
        for (ds.First(); !ds.Eof(); ds.Next()) {
            // Uses the same DocumentFileName the export uses, cleaned the same way.
            std::string name = RemoveInvalidFileNameChars(TListingExport::DocumentFileName("AR_IV", ds));
            ASSERT_TRUE(entries.count(name)) << name;
            EXPECT_NE(entries[name].find(c.marker), std::string::npos) << name;
            // Each entry must carry the DocKey attribute of its own record.
            EXPECT_NE(entries[name].find("DocKey=\"" + ds.FieldByName("DocKey")->AsString() + "\""),
                      std::string::npos)
                << name;
        }
    }
    EXPECT_EQ(Marked(), marked); // without export status nothing is marked
}

TEST_F(ExportPipeline, WithStatusExportsAndThenMarksOnlyUnexported) {
    const int64_t unexported = Count("SELECT COUNT(*) FROM AR_IV WHERE UDF_Exported='F'");
    // Null or other values count as others, so after marking this count should rise by exactly the
    // number exported.
    const int64_t others =
        Count("SELECT COUNT(*) FROM AR_IV WHERE UDF_Exported IS NULL OR UDF_Exported<>'F'");
    const int64_t marked = Marked();
    ASSERT_GT(unexported, 0);
    TListingExport run(app_, Listing(), Options("QuorvelExport.exe", true));
    TExportResult r = run.Execute(archive_);
    ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
    // With export status on, only unexported records are written.
    EXPECT_EQ(r.RecordsWritten, unexported);
    EXPECT_EQ(static_cast<int64_t>(ReadArchive(archive_).size()), unexported + 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM AR_IV WHERE UDF_Exported='F'"), 0);
    EXPECT_EQ(Marked(), marked + unexported);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM AR_IV WHERE UDF_Exported IS NULL OR UDF_Exported<>'F'"),
              others + unexported);
}

TEST_F(ExportPipeline, FailureOrCancelMarksNothingAndKeepsOldArchive) {
    Exec("UPDATE AR_IV SET UDF_Exported='F'");
    ASSERT_GE(Count("SELECT COUNT(*) FROM AR_IV"), 3);
    const std::string listing = Listing();
    const int64_t marked = Marked();
    // The existing archive content must survive both the failure and the cancel.
    WriteFileBytes(archive_, "previous archive");
    enum class TFault { HostOpen, Cancel };
    for (TFault fault : {TFault::HostOpen, TFault::Cancel}) {
        THostDiagnostics::Instance().Reset();
        TListingExport run(app_, listing, Options("QuorvelExport.exe", true));
        TExportFeedback fb;
        if (fault == TFault::HostOpen)
            THostDiagnostics::Instance().FailOn("Open", 3, "disk on fire");
        else
            CancelWhileZipping(fb);
        run.SetFeedback(fb);
        TExportResult r = run.Execute(archive_);
        EXPECT_EQ(ReadFileBytes(archive_), "previous archive");
        EXPECT_EQ(Marked(), marked);
        if (fault == TFault::HostOpen) {
            EXPECT_EQ(r.Outcome, TExportOutcome::Failed);
            EXPECT_NE(r.Message.find("disk on fire"), std::string::npos) << r.Message;
            // The folder with what was written so far stays for the user to look at.
            ASSERT_TRUE(std::filesystem::exists(r.Folder + "/Profile.txt"));
            EXPECT_EQ(KeptFiles(r.Folder), 3); // Profile.txt and the two records before the failing one
            std::filesystem::remove_all(r.Folder);
        } else {
            EXPECT_EQ(r.Outcome, TExportOutcome::Cancelled);
            // A cancelled run leaves no folder behind.
            EXPECT_TRUE(r.Folder.empty());
        }
    }
}

// The zip-progress box's flag as the program keeps it: cleared before each archive.
TEST_F(ExportPipeline, CancelFlagIsClearedForEachArchive) {
    const std::string listing = Listing();
    bool cancelFlag = false;
    bool pressCancel = true;
    TExportFeedback fb;
    // ZipBegin clears the flag at the start of each archive, as the zip-progress box does.
    fb.ZipBegin = [&] { cancelFlag = false; };
    // While cancel is pressed, the Process phase sets the flag, and each callback reports the flag
    // as it stands.
    fb.ZipProgress = [&](double, TZipProgressPhase phase, bool& cancel) {
        if (phase == TZipProgressPhase::Process && pressCancel)
            cancelFlag = true;
        cancel = cancelFlag;
    };
    TListingExport first(app_, listing, Options("QuorvelExport.exe", false));
    first.SetFeedback(fb);
    EXPECT_EQ(first.Execute(archive_).Outcome, TExportOutcome::Cancelled);
    EXPECT_FALSE(std::filesystem::exists(archive_));
    // The flag is still set from the first run; the second run completes only because ZipBegin
    // clears it.
    pressCancel = false;
    TListingExport second(app_, listing, Options("QuorvelExport.exe", false));
    second.SetFeedback(fb);
    TExportResult r = second.Execute(archive_);
    EXPECT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
    EXPECT_GT(ReadArchive(archive_).size(), 1u);
}

TEST_F(ExportPipeline, CollidingNamesKeepEveryRecord) {
    const std::string listing = Listing();
    const int64_t invoices = Count("SELECT COUNT(*) FROM AR_IV");
    TListingExport::TOptions o = Options("QuorvelExport.exe", false);
    // IV/001 and IV001 both become IV001 once the "/" is dropped.
    o.FileName = [](TClientDataSet&) { return std::string("AR_IV.IV/001.xml"); };
    TListingExport run(app_, listing, o);
    TExportResult r = run.Execute(archive_);
    ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
    auto entries = ReadArchive(archive_);
    EXPECT_EQ(static_cast<int64_t>(entries.size()), invoices + 1);
    EXPECT_TRUE(entries.count("AR_IV.IV001.xml"));
    EXPECT_TRUE(entries.count("AR_IV.IV001~2.xml"));
}

TEST_F(ExportPipeline, OneExportAtATime) {
    const std::string listing = Listing();
    TListingExport outer(app_, listing, Options("QuorvelExport.exe", false));
    TExportResult inner;
    bool sawRunning = false;
    TExportFeedback fb;
    // Runs during the outer export: the first call records whether the run is shown as running and
    // starts a second export, which must fail with SExportRunning and write nothing.
    fb.ProcessMessages = [&] {
        if (sawRunning)
            return;
        sawRunning = TExportRun::AnyRunning() && outer.Running();
        TListingExport other(app_, listing, Options("QuorvelExport.exe", false));
        inner = other.Execute(dir_ + "/other.zip");
    };
    outer.SetFeedback(fb);
    EXPECT_EQ(outer.Execute(archive_).Outcome, TExportOutcome::Completed);
    EXPECT_TRUE(sawRunning);
    EXPECT_EQ(inner.Outcome, TExportOutcome::Failed);
    EXPECT_EQ(inner.Message, SExportRunning);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/other.zip"));
    EXPECT_FALSE(TExportRun::AnyRunning());
}

TEST_F(ExportPipeline, ProgressCountsRecordsWithShortenedCaptions) {
    Exec("UPDATE AR_IV SET UDF_Exported='F'");
    const int64_t invoices = Count("SELECT COUNT(*) FROM AR_IV");
    TListingExport::TOptions o = Options("QuorvelExport.exe", true);
    // The long type text forces captions to be shortened: each is 40 characters with "..." at
    // positions 18 to 20.
    o.DocTypeText = "Customer Invoice With A Rather Long Name";
    TListingExport run(app_, Listing(), o);
    std::vector<std::string> captions;
    std::vector<std::pair<int, int>> bars;
    TExportFeedback fb;
    fb.RecordProgress = [&](const std::string& caption, int max, int pos) {
        captions.push_back(caption);
        bars.emplace_back(max, pos);
    };
    run.SetFeedback(fb);
    ASSERT_EQ(run.Execute(archive_).Outcome, TExportOutcome::Completed);
    // Once per record while writing, once more per record while marking.
    ASSERT_EQ(static_cast<int64_t>(captions.size()), 2 * invoices);
    for (size_t i = 0; i < captions.size(); ++i) {
        EXPECT_EQ(captions[i].size(), 40u) << captions[i];
        EXPECT_EQ(captions[i].substr(0, 18),
                  i < captions.size() / 2 ? "Export Customer In" : "Update Status Cust");
        EXPECT_EQ(captions[i].substr(18, 3), "...");
        // The position starts again in each phase; with 5 invoices, the sixth caption (i=5) shows
        // 1 of 5.
        EXPECT_EQ(bars[i], std::make_pair(static_cast<int>(invoices), static_cast<int>(i % invoices) + 1));
    }
}

TEST_F(ExportPipeline, BadListingFailsWithClearError) {
    // A truncated packet that holds only the opening tag.
    TListingExport run(app_, "<DATAPACKET Version=\"2.0\">", Options("QuorvelExport.exe", false));
    TExportResult r = run.Execute(archive_);
    EXPECT_EQ(r.Outcome, TExportOutcome::Failed);
    EXPECT_FALSE(r.Message.empty());
    EXPECT_FALSE(std::filesystem::exists(archive_));
    // A failed run can still leave its folder, so it is removed.
    std::filesystem::remove_all(r.Folder);
}

} // namespace
