// An export whose archive is written while its records arrive, stopped at every point of the
// stream: by the user's Cancel in either box, by the host, by the zip box, or by the worker that
// writes the record files. The archive's own failures while it is written are the archive
// component's tests.

#include "workbench/export/Export.Pipeline.h"

#include "platform/rtl/Classes.h"
#include "platform/xml/XMLDoc.h"
#include "tests/e2e/ExportTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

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
        // A failure at the first record leaves no record's file to keep.
        if (c.stop == TStop::HostFails && c.at == 1) {
            EXPECT_EQ(r.Folder, "");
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

// Records handed straight to the pipeline, with a hook before each.
class TScriptedRun : public TExportRun {
public:
    int Count = 40;
    std::function<std::string(int)> Content = [](int i) { return "<r n=\"" + std::to_string(i) + "\"/>"; };
    std::function<void(int, const std::string& folder)> Before;
    int Marked = 0;

protected:
    void DoExportRecords() override {
        for (int i = 1; i <= Count; ++i) {
            if (Before)
                Before(i, Folder());
            WriteRecordXml("rec." + std::to_string(i) + ".xml", Content(i));
        }
    }
    void DoMarkRecords() override { ++Marked; }
};

// A failure on the record files' worker ends the export with the worker's own message, whether the
// export thread meets it at a later record or at the end: no archive, nothing marked, and the
// records written before it are kept.
TEST_F(ExportStream, AWorkerFailureFailsTheExportWithItsMessage) {
    struct Case {
        const char* name;
        int at; // the record that fails
        const char* message;
    };
    const Case cases[] = {
        {"the folder is gone at the first record", 1, "Cannot create file"},
        {"the folder is gone part way", 5, "Cannot create file"},
        {"a malformed record part way", 5, "XML is not well-formed: "},
        {"a malformed last record", 40, "XML is not well-formed: "},
    };
    fs::create_directories(fs::path(archive_).parent_path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(archive_, "previous archive");
        const bool folderGone = std::string(c.message) == "Cannot create file";
        TScriptedRun run;
        std::string moved;
        if (folderGone) {
            // Once the records before it are written, the folder goes away under the worker.
            run.Before = [&](int i, const std::string& folder) {
                if (i != c.at)
                    return;
                WaitForFolderRemovals();
                moved = folder + ".moved";
                // The worker may still be writing the earlier records: they fail as well then.
                ASSERT_EQ(::rename(folder.c_str(), moved.c_str()), 0);
            };
        } else {
            run.Content = [&](int i) { return i == c.at ? std::string("<rec><open></rec>") : "<rec/>"; };
        }
        TExportResult r = run.Execute(archive_);

        EXPECT_EQ(r.Outcome, TExportOutcome::Failed);
        EXPECT_NE(r.Message.find(c.message), std::string::npos) << r.Message;
        EXPECT_EQ(run.Marked, 0);
        EXPECT_EQ(ReadFileBytes(archive_), "previous archive");
        int beside = 0;
        for (const auto& e : fs::directory_iterator(fs::path(archive_).parent_path()))
            beside += e.path() != archive_;
        EXPECT_EQ(beside, 0);
        if (folderGone) {
            // The folder is not there to keep: the message names where the file was to go.
            EXPECT_EQ(r.Folder, "");
            EXPECT_NE(r.Message.find(moved.substr(0, moved.size() - 6) + "/rec."), std::string::npos)
                << r.Message;
            fs::remove_all(moved);
        } else {
            ASSERT_FALSE(r.Folder.empty());
            // Profile.txt and the records before the malformed one, written in their order.
            EXPECT_EQ(KeptFiles(r.Folder), c.at);
            EXPECT_FALSE(fs::exists(r.Folder + "/rec." + std::to_string(c.at) + ".xml"));
            fs::remove_all(r.Folder);
        }
    }
}

// The worker writes every record, indented, in its order; the export folder goes once the export
// has ended, on a thread of its own.
TEST_F(ExportStream, EveryRecordIsWrittenIndentedAndTheFolderGoesOnceTheExportEnds) {
    const std::string temp = dir_ + "/tmp";
    fs::create_directories(temp);
    fs::create_directories(fs::path(archive_).parent_path());
    TEnvGuard tmp("TMPDIR", temp);
    const auto check = [&](TScriptedRun& run) {
        TExportResult r = run.Execute(archive_);
        ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
        EXPECT_EQ(r.RecordsWritten, run.Count);
        EXPECT_TRUE(r.Folder.empty());
        auto entries = ReadArchive(archive_);
        ASSERT_EQ(static_cast<int>(entries.size()), run.Count + 1);
        for (int i = 1; i <= run.Count; ++i)
            EXPECT_EQ(entries["rec." + std::to_string(i) + ".xml"], FormatXMLData(run.Content(i))) << i;
    };
    {
        TScriptedRun run;
        run.Count = 300;
        run.Content = [](int i) {
            return "<r n=\"" + std::to_string(i) + "\"><a/><b>" + std::to_string(i) + "</b></r>";
        };
        check(run);
    }
    WaitForFolderRemovals();
    EXPECT_TRUE(fs::is_empty(temp));
    TScriptedRun run;
    check(run);
    WaitForFolderRemovals();
    EXPECT_TRUE(fs::is_empty(temp));
}

} // namespace
