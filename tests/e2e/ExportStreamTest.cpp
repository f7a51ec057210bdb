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
#include <set>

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
    std::function<std::string(int)> Name = [](int i) { return "rec." + std::to_string(i) + ".xml"; };
    std::function<std::string(int)> Content = [](int i) { return "<r n=\"" + std::to_string(i) + "\"/>"; };
    std::function<void(int, const std::string& folder)> Before;
    int Marked = 0;

protected:
    void DoExportRecords() override {
        for (int i = 1; i <= Count; ++i) {
            if (Before)
                Before(i, Folder());
            WriteRecordXml(Name(i), Content(i));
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

// The archive's entries in the order they were appended: name and content.
std::vector<std::pair<std::string, std::string>> EntriesInOrder(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> entries;
    TZipReader z = OpenArchive(path);
    if (!z)
        return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z.get(), 0); ++i) {
        zip_stat_t st;
        zip_file_t* f = zip_stat_index(z.get(), static_cast<zip_uint64_t>(i), 0, &st) == 0
                            ? zip_fopen_index(z.get(), static_cast<zip_uint64_t>(i), 0)
                            : nullptr;
        if (!f) {
            ADD_FAILURE() << path << " entry " << i;
            continue;
        }
        std::string data(st.size, '\0');
        EXPECT_EQ(zip_fread(f, data.data(), st.size), static_cast<zip_int64_t>(st.size)) << st.name;
        zip_fclose(f);
        entries.emplace_back(st.name, std::move(data));
    }
    return entries;
}

// Names that collide, raw, once cleaned and once fitted to 255 bytes, get their "~2", "~3" in the
// order the records were handed over, however many workers write them side by side and however
// long each takes: the archive of six workers is entry for entry that of one.
TEST_F(ExportStream, CollidingNamesAreNumberedInHandOverOrderWhateverTheWorkers) {
    fs::create_directories(fs::path(archive_).parent_path());
    const std::string head = "AR_IV." + std::string(150, 'a');
    const std::string tail = std::string(150, 'b') + ".xml";
    // Some records take far longer to indent than their neighbours.
    const auto content = [](int i) {
        std::string xml = "<r n=\"" + std::to_string(i) + "\">";
        for (int k = 0; k < (i % 7 == 0 ? 3000 : 1); ++k)
            xml += "<a>" + std::to_string(k) + "</a>";
        return xml + "</r>";
    };
    const auto run = [&](int workers) {
        TScriptedRun r;
        r.SetRecordWorkers(workers);
        r.Count = 240;
        r.Name = [&](int i) -> std::string {
            switch (i % 5) {
            case 1:
                return "dup.xml";
            case 2:
                return "a:b.xml"; // "ab.xml" once cleaned
            case 3:
                return "ab~2.xml"; // what the second "ab.xml" would take, but for this one
            case 4:
                return head + std::to_string(i) + tail; // fitted, every one the same name
            }
            return "rec." + std::to_string(i) + ".xml";
        };
        r.Content = content;
        TExportResult result = r.Execute(archive_);
        EXPECT_EQ(result.Outcome, TExportOutcome::Completed) << result.Message;
        EXPECT_EQ(result.RecordsWritten, 240);
        return EntriesInOrder(archive_);
    };
    const auto one = run(1);
    ASSERT_EQ(one.size(), 241u);
    const std::string fitted = FitFileName(head + "4" + tail);
    const std::vector<std::string> firstNames = {
        "Profile.txt", "dup.xml",
        "ab.xml",      "ab~2.xml",
        fitted,        "rec.5.xml",
        "dup~2.xml",   "ab~3.xml",
        "ab~2~2.xml",  FitFileName(head + "9" + tail.substr(0, 150) + "~2.xml"),
        "rec.10.xml",  "dup~3.xml",
        "ab~4.xml",    "ab~2~3.xml",
    };
    for (size_t i = 0; i < firstNames.size(); ++i)
        EXPECT_EQ(one[i].first, firstNames[i]) << i;
    for (size_t i = 1; i < one.size(); ++i)
        EXPECT_TRUE(one[i].second == FormatXMLData(content(static_cast<int>(i)))) << one[i].first;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const auto six = run(6);
        ASSERT_EQ(six.size(), one.size());
        for (size_t i = 0; i < one.size(); ++i) {
            EXPECT_EQ(six[i].first, one[i].first) << i;
            EXPECT_TRUE(six[i].second == one[i].second) << six[i].first;
        }
    }
}

// Of two failing records, the one handed over first is told, also when a later one fails sooner on
// another worker; the folder keeps the records before it and nothing handed over after it.
TEST_F(ExportStream, TheFirstFailureInHandOverOrderIsTheOneTold) {
    fs::create_directories(fs::path(archive_).parent_path());
    // Slow to find malformed: its error comes at its very end.
    std::string slow = "<r>";
    for (int k = 0; k < 100000; ++k)
        slow += "<a>" + std::to_string(k) + "</a>";
    slow += "</x>";
    const std::string fast = "<rec><open></rec>";
    const std::string later = "<late></early>";
    const auto messageOf = [](const std::string& xml) {
        try {
            FormatXMLData(xml);
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("well-formed");
    };
    ASSERT_EQ(std::set<std::string>({messageOf(slow), messageOf(fast), messageOf(later)}).size(), 3u);
    struct Case {
        const char* name;
        int workers;
        int first; // the failing records: first, with firstText, and second, with later
        const std::string& firstText;
        int second;
    };
    const Case cases[] = {
        {"one worker, neighbours", 1, 5, slow, 6},
        {"four workers, the later one fails sooner", 4, 5, slow, 6},
        {"four workers, the later one far behind", 4, 5, fast, 30},
        {"four workers, the first record slow", 4, 1, slow, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(archive_, "previous archive");
        TScriptedRun run;
        run.SetRecordWorkers(c.workers);
        run.Content = [&](int i) {
            if (i == c.first)
                return c.firstText;
            return i == c.second ? later : std::string("<rec/>");
        };
        TExportResult r = run.Execute(archive_);

        EXPECT_EQ(r.Outcome, TExportOutcome::Failed);
        EXPECT_EQ(r.Message, messageOf(c.firstText));
        EXPECT_EQ(run.Marked, 0);
        EXPECT_EQ(ReadFileBytes(archive_), "previous archive");
        if (c.first == 1) {
            EXPECT_EQ(r.Folder, "");
            continue;
        }
        ASSERT_FALSE(r.Folder.empty());
        EXPECT_EQ(KeptFiles(r.Folder), c.first); // Profile.txt and the records before the first
        for (int i = 1; i < c.first; ++i)
            EXPECT_TRUE(fs::exists(r.Folder + "/rec." + std::to_string(i) + ".xml")) << i;
        fs::remove_all(r.Folder);
    }
}

} // namespace
