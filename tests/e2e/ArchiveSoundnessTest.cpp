// Whole exports whose archives must be readable by anyone, whatever the host holds, whoever else
// writes beside them, and however the last run ended; the archives are read back by Python's
// zipfile and xml.etree, and the company's marks are compared with what the archive holds.

#include "workbench/export/Export.Pipeline.h"

#include "framework/StrUtilsEx.h"
#include "platform/registry/Registry.h"
#include "platform/rtl/Classes.h"
#include "platform/zip/ArchiveCommit.h"
#include "tests/e2e/ExportTestSupport.h"
#include "workbench/Workbench.Start.h"
#include "workbench/windows/fmGLState.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every entry as Python reads it: "OK <name> <DocKey> <DocNo>" for a well-formed record, each
// field as the hexadecimal of its UTF-8 bytes; "BAD <name> <reason>" for one that is not.
const char* kReader = R"(
import sys, zipfile, xml.etree.ElementTree as ET
out = sys.stdout.buffer
for info in zipfile.ZipFile(sys.argv[1]).infolist():
    data = zipfile.ZipFile(sys.argv[1]).read(info)
    if info.filename == 'Profile.txt':
        out.write(('PROFILE ' + info.filename + '\n').encode())
        continue
    try:
        root = ET.fromstring(data)
    except Exception as e:
        out.write(('BAD ' + ascii(info.filename) + ' ' + str(e) + '\n').encode())
        continue
    key = no = ''
    for el in root.iter():
        if 'DocKey' in el.attrib:
            key, no = el.attrib['DocKey'], el.attrib.get('DocNo', '')
            break
    hexed = [f.encode('utf-8', 'surrogateescape').hex() for f in (info.filename, key, no)]
    out.write(('OK ' + ' '.join(hexed) + '\n').encode())
)";

struct TRecordEntry {
    std::string Name, DocKey, DocNo;
};

struct TPythonView {
    std::vector<TRecordEntry> Records;
    std::vector<std::string> Bad;
    bool Profile = false;
    std::set<std::string> Keys() const {
        std::set<std::string> keys;
        for (const TRecordEntry& r : Records)
            keys.insert(r.DocKey);
        return keys;
    }
};

TPythonView ReadWithPython(const std::string& archive, const std::string& scratch) {
    TPythonView view;
    for (const std::string& line : PythonLines(kReader, archive, scratch)) {
        if (line.rfind("OK ", 0) == 0) {
            std::istringstream fields(line.substr(3));
            std::string name, key, no;
            fields >> name >> key >> no;
            view.Records.push_back({FromHex(name), FromHex(key), FromHex(no)});
        } else if (line.rfind("PROFILE ", 0) == 0) {
            view.Profile = true;
        } else {
            view.Bad.push_back(line);
        }
    }
    return view;
}

class ArchiveSoundness : public TExportFixture {
protected:
    void SetUp() override {
        TExportFixture::SetUp();
        // Sweeps and notes stay in this test's own temporary folder.
        fs::create_directories(dir_ + "/tmp");
        tmp_ = std::make_unique<TEnvGuard>("TMPDIR", (dir_ + "/tmp").c_str());
        Exec("UPDATE AR_IV SET UDF_Exported='F'");
    }
    void TearDown() override {
        ResetCommitCalls();
        tmp_.reset();
        TExportFixture::TearDown();
    }

    // The customer invoices, every filter open.
    std::string Listing() {
        std::vector<TReportParam> params{{"SelectDate", TParamKind::AsBoolean, Variant(false)},
                                         {"PrintDocumentStyle", TParamKind::AsBoolean, Variant(false)}};
        for (const char* all :
             {"AllAgent", "AllArea", "AllCompany", "AllCurrency", "AllDocProject", "AllCompanyCategory",
              "AllDocument", "IncludeCancelled", "AllItemProject", "AllPaymentMethod"})
            params.push_back({all, TParamKind::AsBoolean, Variant(true)});
        return ReportListing("Customer.IV.RO", params);
    }
    TListingExport::TOptions Options(const std::string& edition = "QuorvelExport.exe") {
        return InvoiceExportOptions(edition, true);
    }
    std::set<std::string> MarkedKeys(const std::string& table = "AR_IV") {
        return Rows("SELECT DocKey FROM " + table + " WHERE UDF_Exported='T'");
    }
    std::vector<std::string> Keys() { return Column("SELECT DocKey FROM AR_IV ORDER BY DocKey"); }

    // One export of the invoices to archive, chosen as it stands now; meanwhile runs as the zip
    // phase begins (another program's file appearing while the records are written).
    TExportResult ExportTo(const std::string& archive, std::function<void()> meanwhile = {}) {
        TListingExport run(app_, Listing(), Options());
        run.SetChosenTarget(ReadArchiveTarget(archive));
        TExportFeedback fb;
        fb.ZipBegin = std::move(meanwhile);
        run.SetFeedback(fb);
        return run.Execute(archive);
    }

    // The archive read by Python: every record well-formed, and the marks exactly its records.
    TPythonView ExpectSoundArchive(const std::string& archive, const std::string& table = "AR_IV") {
        TPythonView view = ReadWithPython(archive, dir_);
        EXPECT_TRUE(view.Bad.empty()) << view.Bad.front();
        EXPECT_TRUE(view.Profile);
        EXPECT_EQ(view.Keys(), MarkedKeys(table));
        return view;
    }

    // Puts a file of that content at path just before the commit's first rename, after the target
    // was looked at for the last time.
    void PutFileAtTheCommit(const std::string& path, const std::string& content) {
        const TCommitCalls system = CommitCalls();
        CommitCalls().Rename = [this, system, path, content, done = false](
                                   const std::string& from, const std::string& to, unsigned flags) mutable {
            if (!done) {
                done = true;
                WriteFileBytes(dir_ + "/.their-file", content);
                fs::rename(dir_ + "/.their-file", path);
            }
            return system.Rename(from, to, flags);
        };
    }

    std::unique_ptr<TEnvGuard> tmp_;
};

std::vector<std::string> Hidden(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string()[0] == '.')
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(ArchiveSoundness, CharactersXmlCannotCarryAreReplacedAndTheirRecordsExportedAndMarked) {
    const std::vector<std::string> keys = Keys();
    ASSERT_GE(keys.size(), 4u);
    // A vertical tab in a description; a newline, a tab and byte 1 in a number; bytes that are no UTF-8.
    Exec("UPDATE AR_IV SET DESCRIPTION='Boxes' || char(11) || 'crates' WHERE DocKey=" + keys[0]);
    Exec("UPDATE AR_IV SET DocNo='IV' || char(10) || 'A' || char(9) || 'B' || char(1) || 'C' WHERE DocKey=" +
         keys[1]);
    Exec("UPDATE AR_IV SET DocNo='IV-' || CAST(X'FFFE' AS TEXT) WHERE DocKey=" + keys[2]);
    const std::string invoices = std::to_string(keys.size());
    for (const std::string edition : {"QuorvelExportV5.exe", "QuorvelExport.exe"}) {
        SCOPED_TRACE(edition);
        Exec("UPDATE AR_IV SET UDF_Exported='F'");
        TListingExport run(app_, Listing(), Options(edition));
        TExportResult r = run.Execute(archive_);
        ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
        const TPythonView view = ExpectSoundArchive(archive_);
        EXPECT_EQ(std::to_string(view.Records.size()), invoices);
        EXPECT_EQ(MarkedKeys().size(), keys.size());
        for (const TRecordEntry& e : view.Records) {
            for (char c : e.Name)
                EXPECT_GE(static_cast<unsigned char>(c), 0x20) << e.Name;
            if (e.DocKey == keys[1]) {
                EXPECT_EQ(e.DocNo, "IV\nA\tB\xEF\xBF\xBD"
                                   "C");
            } else if (e.DocKey == keys[2]) {
                EXPECT_EQ(e.DocNo, "IV-\xEF\xBF\xBD\xEF\xBF\xBD");
            }
        }
        EXPECT_EQ(r.RecordsWithReplacedChars, 3);
        ASSERT_EQ(r.ReplacedCharFiles.size(), 3u);
        const std::string message = ExportEndMessage(r, archive_);
        EXPECT_EQ(message.rfind(SExportSucceeded, 0), 0u) << message;
        EXPECT_NE(message.find("3 records held characters that XML cannot carry"), std::string::npos)
            << message;
        for (const std::string& file : r.ReplacedCharFiles)
            EXPECT_NE(message.find(file), std::string::npos) << message;
        EXPECT_NE(std::find(r.ReplacedCharFiles.begin(), r.ReplacedCharFiles.end(),
                            "AR_IV.IVAB"
                            "C." +
                                Column("SELECT CODE FROM AR_IV WHERE DocKey=" + keys[1])[0] + ".xml"),
                  r.ReplacedCharFiles.end())
            << "control characters leave the name";
    }
}

// The editions that write the host's XML indented: a NUL, which XML cannot carry either, must not
// end the number there, or two journals would read alike.
TEST_F(ArchiveSoundness, ANulInTheHostsTextIsReplacedNotCutAndItsRecordTold) {
    const std::vector<std::string> keys = Column("SELECT DocKey FROM GL_JE ORDER BY DocKey");
    ASSERT_GE(keys.size(), 3u);
    Exec("UPDATE GL_JE SET DocNo='JV-A' WHERE DocKey=" + keys[0]);
    Exec("UPDATE GL_JE SET DocNo='JV-A' || char(0) || 'NUL' WHERE DocKey=" + keys[1]);
    ASSERT_EQ(Rows("SELECT length(CAST(DocNo AS BLOB)) FROM GL_JE WHERE DocKey=" + keys[1]),
              std::set<std::string>{"8"});
    const TDocType& journal = GLDocTypes()[2];
    for (const std::string edition : {"QuorvelExportSE.exe", "QuorvelExport.exe"}) {
        SCOPED_TRACE(edition);
        Exec("UPDATE GL_JE SET UDF_Exported='F'");
        TGLReportInput in;
        in.TypeIndex = 2;
        in.Edition = edition;
        const std::string listing =
            ReportListing(GetSemicolonItem(GetGLDocTypeEntry(2), 0), BuildGLReportParams(in));
        TListingExport run(app_, listing, GLExportOptions(2, "GL_JE", journal.Name, edition, true));
        TExportResult r = run.Execute(archive_);
        ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
        const TPythonView view = ExpectSoundArchive(archive_, "GL_JE");
        EXPECT_EQ(view.Records.size(), keys.size());
        EXPECT_EQ(MarkedKeys("GL_JE").size(), keys.size());
        std::map<std::string, std::string> numbers;
        for (const TRecordEntry& e : view.Records)
            numbers[e.DocKey] = e.DocNo;
        EXPECT_EQ(numbers[keys[0]], "JV-A");
        EXPECT_EQ(numbers[keys[1]], "JV-A\xEF\xBF\xBDNUL");
        EXPECT_EQ(r.RecordsWithReplacedChars, 1);
        ASSERT_EQ(r.ReplacedCharFiles, std::vector<std::string>{"GL_JE.JV-ANUL.xml"});
        const std::string message = ExportEndMessage(r, archive_);
        EXPECT_EQ(message.rfind(SExportSucceeded, 0), 0u) << message;
        EXPECT_NE(message.find("1 record held characters that XML cannot carry"), std::string::npos)
            << message;
        EXPECT_NE(message.find("GL_JE.JV-ANUL.xml"), std::string::npos) << message;
    }
}

TEST_F(ArchiveSoundness, AFileThatAppearsOrChangesAtTheTargetIsKeptAndTheArchiveGoesBesideIt) {
    enum class TOther { None, AppearsWhileExporting, ChangesAfterTheChoice, PutThereAtTheCommit };
    struct {
        const char* what;
        bool existsAtChoice;
        TOther other;
        const char* archiveAt;
        const char* theirs; // what stays at the chosen name when the archive goes beside it
    } cases[] = {
        {"a confirmed file is replaced", true, TOther::None, "out.zip", nullptr},
        {"another program's archive appears", false, TOther::AppearsWhileExporting, "out~2.zip",
         "their archive"},
        {"the confirmed file changes meanwhile", true, TOther::ChangesAfterTheChoice, "out~2.zip",
         "an old archive, rewritten"},
        {"another archive is put over the confirmed one at the commit", true, TOther::PutThereAtTheCommit,
         "out~2.zip", "their archive"},
        {"another archive appears at the commit", false, TOther::PutThereAtTheCommit, "out~2.zip",
         "their archive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Exec("UPDATE AR_IV SET UDF_Exported='F'");
        fs::remove(archive_);
        fs::remove(dir_ + "/out~2.zip");
        if (c.existsAtChoice)
            WriteFileBytes(archive_, "an old archive");
        if (c.other == TOther::PutThereAtTheCommit)
            PutFileAtTheCommit(archive_, "their archive");
        TExportResult r = ExportTo(archive_, [&] {
            if (c.other == TOther::AppearsWhileExporting)
                WriteFileBytes(archive_, "their archive");
            else if (c.other == TOther::ChangesAfterTheChoice)
                WriteFileBytes(archive_, "an old archive, rewritten");
        });
        ResetCommitCalls();
        ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
        const std::string where = dir_ + "/" + c.archiveAt;
        EXPECT_EQ(r.Archive, where);
        ExpectSoundArchive(where);
        EXPECT_EQ(MarkedKeys().size(), Keys().size());
        EXPECT_TRUE(Hidden(dir_).empty()) << Hidden(dir_).front();
        const std::string message = ExportEndMessage(r, archive_);
        if (!c.theirs) {
            EXPECT_EQ(message, SExportSucceeded);
        } else {
            EXPECT_EQ(ReadFileBytes(archive_), c.theirs);
            EXPECT_NE(message.find("was saved as " + where), std::string::npos) << message;
        }
    }
}

// Every archive name the file system takes is written: the partial archive beside it and a
// numbered name are cut to fit, never inside a character.
TEST_F(ArchiveSoundness, ArchiveNamesOfUpTo255BytesAreWrittenAndTheirRecordsMarked) {
    std::string cjk78;
    for (int i = 0; i < 78; ++i)
        cjk78 += "\xE6\xBC\xA2"; // U+6F22
    std::string cjk255 = "a";
    while (cjk255.size() + 3 + 4 <= 255)
        cjk255 += "\xE5\xAD\x97"; // U+5B57
    const std::string ascii255 = std::string(251, 'n') + ".zip";
    struct {
        const char* what;
        std::string name;
        bool fileAppears; // another program's file appears at the name while the export runs
        std::string archiveAt;
    } cases[] = {
        {"240 bytes", std::string(236, 'n') + ".zip", false, std::string(236, 'n') + ".zip"},
        {"255 bytes", ascii255, false, ascii255},
        {"78 CJK characters", cjk78 + ".zip", false, cjk78 + ".zip"},
        {"255 bytes of CJK characters", cjk255 + ".zip", false, cjk255 + ".zip"},
        {"255 bytes, a file there", ascii255, true, std::string(249, 'n') + "~2.zip"},
        {"255 bytes of CJK characters, a file there", cjk255 + ".zip", true,
         cjk255.substr(0, cjk255.size() - 3) + "~2.zip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LE(c.name.size(), 255u);
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.is_regular_file() && e.path().extension() == ".zip")
                fs::remove(e.path());
        Exec("UPDATE AR_IV SET UDF_Exported='F'");
        const std::string archive = dir_ + "/" + c.name;
        TExportResult r = ExportTo(archive, [&] {
            if (c.fileAppears)
                WriteFileBytes(archive, "their archive");
        });
        ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
        EXPECT_EQ(r.Archive, dir_ + "/" + c.archiveAt);
        const TPythonView view = ExpectSoundArchive(r.Archive);
        EXPECT_EQ(view.Records.size(), Keys().size());
        EXPECT_EQ(MarkedKeys().size(), Keys().size());
        if (c.fileAppears) {
            EXPECT_EQ(ReadFileBytes(archive), "their archive");
        }
        EXPECT_TRUE(Hidden(dir_).empty()) << Hidden(dir_).front();
    }
}

// The archive's name reaches the disk before the first record is marked, so a power cut cannot
// leave marks for an archive whose name was lost: the folder is synced after the last rename and
// before the host saves any mark. A folder that cannot be synced marks nothing.
TEST_F(ArchiveSoundness, TheArchivesFolderIsSyncedBeforeTheFirstMark) {
    THostDiagnostics& host = THostDiagnostics::Instance();
    host.SetLogging(true);
    struct stat folder {};
    ASSERT_EQ(::stat(dir_.c_str(), &folder), 0);
    const auto marksSaved = [&] { return host.CallsOf("BizObject.Save").size(); };
    struct {
        const char* what;
        bool existsAtChoice;
        bool fileAppears;
        int folderSyncError;
    } cases[] = {
        {"a new archive", false, false, 0},
        {"a confirmed file replaced", true, false, 0},
        {"a numbered name beside a file that appeared", false, true, 0},
        {"the folder cannot be synced", false, false, EIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"/out.zip", "/out~2.zip"})
            fs::remove(dir_ + name);
        Exec("UPDATE AR_IV SET UDF_Exported='F'");
        host.ClearCalls();
        if (c.existsAtChoice)
            WriteFileBytes(archive_, "an old archive");
        // Each rename that took and each sync of the archive's folder, with the marks saved by then.
        std::vector<std::pair<std::string, size_t>> steps;
        const TCommitCalls system = CommitCalls();
        CommitCalls().Rename = [&](const std::string& from, const std::string& to, unsigned flags) {
            const int result = system.Rename(from, to, flags);
            if (result == 0)
                steps.emplace_back("rename to " + fs::path(to).filename().string(), marksSaved());
            return result;
        };
        CommitCalls().Sync = [&](int fd) {
            struct stat st {};
            if (::fstat(fd, &st) != 0 || st.st_dev != folder.st_dev || st.st_ino != folder.st_ino)
                return system.Sync(fd);
            steps.emplace_back("sync folder", marksSaved());
            if (c.folderSyncError) {
                errno = c.folderSyncError;
                return -1;
            }
            return system.Sync(fd);
        };
        TExportResult r = ExportTo(archive_, [&] {
            if (c.fileAppears)
                WriteFileBytes(archive_, "their archive");
        });
        ResetCommitCalls();
        const std::string committed = c.fileAppears ? "out~2.zip" : "out.zip";
        EXPECT_EQ(steps, (std::vector<std::pair<std::string, size_t>>{{"rename to " + committed, 0},
                                                                      {"sync folder", 0}}));
        if (c.folderSyncError) {
            EXPECT_EQ(r.Outcome, TExportOutcome::Failed);
            EXPECT_NE(r.Message.find(dir_ + "/" + committed), std::string::npos) << r.Message;
            EXPECT_NE(r.Message.find(std::strerror(c.folderSyncError)), std::string::npos) << r.Message;
            EXPECT_TRUE(MarkedKeys().empty());
            EXPECT_EQ(marksSaved(), 0u);
            fs::remove_all(r.Folder);
            continue;
        }
        ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
        EXPECT_EQ(marksSaved(), Keys().size());
        ExpectSoundArchive(dir_ + "/" + committed);
    }
}

TEST_F(ArchiveSoundness, LongNumbersGiveShortenedNamesAndKeepTheirFullValues) {
    const std::vector<std::string> keys = Keys();
    ASSERT_GE(keys.size(), 3u);
    // 300 bytes and more, with two-byte characters where the cut falls; the two numbers differ only
    // in their middle, so their shortened names meet and the later one takes "~2".
    std::string head = "IV-";
    for (int i = 0; i < 75; ++i)
        head += "\xC3\xA9";
    const std::string tail = head;
    const std::string first = head + "FIRST1" + tail, second = head + "SECOND" + tail;
    Exec("UPDATE AR_IV SET CODE=(SELECT CODE FROM AR_IV WHERE DocKey=" + keys[0] + ") WHERE DocKey IN (" +
         keys[0] + "," + keys[1] + ")");
    Exec("UPDATE AR_IV SET DocNo='" + first + "' WHERE DocKey=" + keys[0]);
    Exec("UPDATE AR_IV SET DocNo='" + second + "' WHERE DocKey=" + keys[1]);
    TListingExport run(app_, Listing(), Options());
    TExportResult r = run.Execute(archive_);
    ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
    const TPythonView view = ExpectSoundArchive(archive_);
    EXPECT_EQ(view.Records.size(), keys.size());
    std::set<std::string> longNames;
    for (const TRecordEntry& e : view.Records) {
        EXPECT_LE(e.Name.size(), 255u) << e.Name;
        EXPECT_EQ(e.Name.substr(e.Name.size() - 4), ".xml");
        if (e.DocKey == keys[0] || e.DocKey == keys[1]) {
            EXPECT_EQ(e.DocNo, e.DocKey == keys[0] ? first : second) << "the content keeps the whole number";
            EXPECT_EQ(e.Name.rfind("AR_IV.IV-", 0), 0u) << e.Name;
            longNames.insert(e.Name);
        }
    }
    ASSERT_EQ(longNames.size(), 2u);
    EXPECT_EQ(std::count_if(longNames.begin(), longNames.end(),
                            [](const std::string& n) { return n.find("~2.xml") != std::string::npos; }),
              1)
        << *longNames.begin() << "\n"
        << *longNames.rbegin();
}

// Runs an export of the listing in a child process that stops for good at the zip step: crashes
// there (the leftovers stay as a killed program leaves them) or waits there until it is killed.
pid_t ExportInChild(TAutoObject app, const std::string& listing, TListingExport::TOptions options,
                    const std::string& archive, bool crash) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        options.WithStatus = false;
        TListingExport run(app, listing, options);
        TExportFeedback fb;
        fb.ZipProgress = [&](double, TZipProgressPhase phase, bool&) {
            if (phase != TZipProgressPhase::Process)
                return;
            (void)!::write(ready[1], "r", 1);
            if (crash)
                ::_exit(9);
            for (;;)
                ::pause();
        };
        run.SetFeedback(fb);
        (void)run.Execute(archive);
        ::_exit(1);
    }
    ::close(ready[1]);
    char answer = 0;
    EXPECT_EQ(::read(ready[0], &answer, 1), 1) << "the child export did not reach its zip step";
    ::close(ready[0]);
    if (crash) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 9);
    }
    return child;
}

TEST_F(ArchiveSoundness, LeftoversOfEndedRunsAreRemovedAndARunningProgramsWorkIsLeftAlone) {
    const std::string listing = Listing();
    const std::string temp = dir_ + "/tmp";
    const auto exportFolders = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(temp))
            n += e.is_directory();
        return n;
    };
    // Files of the other program's run bear its pid.
    const auto allOf = [](const std::vector<std::string>& names, pid_t pid) {
        for (const std::string& n : names)
            if (n.find("." + std::to_string(pid) + "-") == std::string::npos)
                return false;
        return !names.empty();
    };
    // A run that crashed while writing into another folder, and one that is still writing here.
    const std::string elsewhere = dir_ + "/elsewhere";
    fs::create_directories(elsewhere);
    ExportInChild(app_, listing, Options(), elsewhere + "/out.zip", true);
    const pid_t running = ExportInChild(app_, listing, Options(), archive_, false);
    struct TKill {
        pid_t pid;
        void Now() {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
            pid = 0;
        }
        ~TKill() { Now(); }
    } other{running};
    ASSERT_EQ(exportFolders(), 2);
    ASSERT_FALSE(Hidden(elsewhere).empty()) << "the crashed run left its partial archive";
    const std::vector<std::string> runningFiles = Hidden(dir_);
    ASSERT_TRUE(allOf(runningFiles, running));

    // The start of the program: the crashed run's folder and partial archive go, wherever it is.
    EXPECT_GE(RemoveExportLeftovers(), 2);
    EXPECT_TRUE(Hidden(elsewhere).empty());
    EXPECT_EQ(Hidden(dir_), runningFiles);
    EXPECT_EQ(exportFolders(), 1);

    // Another crash; the next export into the same folder takes its partial archive away.
    ExportInChild(app_, listing, Options(), archive_, true);
    ASSERT_GT(Hidden(dir_).size(), runningFiles.size());
    TListingExport run(app_, listing, Options());
    TExportResult r = run.Execute(archive_);
    ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
    ExpectSoundArchive(archive_);
    EXPECT_EQ(Hidden(dir_), runningFiles);

    // Once the other program has ended, its leftovers go at the next start; this program's own
    // export folder goes on its own thread.
    other.Now();
    RemoveExportLeftovers();
    WaitForFolderRemovals();
    EXPECT_TRUE(Hidden(dir_).empty());
    EXPECT_EQ(exportFolders(), 0);
    EXPECT_TRUE(fs::is_empty(temp));
}

// Runs an export that fails in a program of its own, which ends as the program does once its
// folders are removed. Answers the kept folder and the message, as "folder\nmessage"; empty when
// the export did not fail.
std::string FailedExportInAnotherProgram(const std::function<TExportResult()>& exportRun) {
    int pipe[2];
    if (::pipe(pipe) != 0) {
        ADD_FAILURE() << "no pipe";
        return "";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        const TExportResult r = exportRun();
        WaitForFolderRemovals();
        const std::string told = r.Folder + "\n" + r.Message;
        (void)!::write(pipe[1], told.data(), told.size());
        ::_exit(r.Outcome == TExportOutcome::Failed ? 0 : 1);
    }
    ::close(pipe[1]);
    std::string told;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        told.append(buffer, static_cast<size_t>(got));
    ::close(pipe[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the export did not fail: " << told;
        return "";
    }
    return told;
}

// The program's start as far as it cleans up: the leftovers go once the main window shows.
std::string StartProgram() {
    std::string notice = PrepareStart();
    AfterMainWindowShown();
    WaitForFolderRemovals();
    return notice;
}

// The folder a failed export keeps is named in its message for the user to look at: it stays at
// the next start of the program, in another process, while a crashed run's folder goes.
TEST_F(ArchiveSoundness, TheFolderAFailureKeptStaysAtTheNextStartAndACrashedRunsFolderGoes) {
    const std::string listing = Listing();
    const std::string temp = dir_ + "/tmp";
    const std::string crashedArchive = dir_ + "/crashed.zip";
    ExportInChild(app_, listing, Options(), crashedArchive, true);
    std::vector<std::string> crashedFolders;
    for (const auto& e : fs::directory_iterator(temp))
        if (e.is_directory())
            crashedFolders.push_back(e.path().string());
    ASSERT_EQ(crashedFolders.size(), 1u);
    ASSERT_FALSE(Hidden(dir_).empty()) << "the crashed run left its partial archive";

    // The failing export runs in a program of its own, which ends before the next start.
    const std::string told = FailedExportInAnotherProgram([&] {
        THostDiagnostics::Instance().FailOn("BizObject.Open", 2, "host went away");
        TListingExport run(app_, listing, Options());
        return run.Execute(archive_);
    });
    const std::string kept = told.substr(0, told.find('\n'));
    EXPECT_NE(told.find("host went away"), std::string::npos) << told;
    // A name that says whose it is and when it was kept.
    EXPECT_EQ(kept.rfind(temp + "/quorvel-export-kept-", 0), 0u) << kept;
    ASSERT_TRUE(fs::is_directory(kept)) << kept;
    EXPECT_EQ(KeptFiles(kept), 2); // Profile.txt and the record before the failing one
    const std::string profile = ReadFileBytes(kept + "/Profile.txt");

    // The start of the program.
    EXPECT_EQ(StartProgram(), "");
    EXPECT_TRUE(fs::is_directory(kept)) << kept;
    EXPECT_EQ(KeptFiles(kept), 2);
    EXPECT_EQ(ReadFileBytes(kept + "/Profile.txt"), profile);
    EXPECT_FALSE(fs::exists(crashedFolders[0])) << crashedFolders[0];
    EXPECT_TRUE(Hidden(dir_).empty()) << Hidden(dir_).front();
    EXPECT_FALSE(fs::exists(archive_));
    EXPECT_FALSE(fs::exists(crashedArchive));
    EXPECT_TRUE(MarkedKeys().empty());
    // And at every start after it, until the user removes it.
    EXPECT_EQ(StartProgram(), "");
    EXPECT_EQ(KeptFiles(kept), 2);
    fs::remove_all(kept);
}

// A small file system of its own at path, for as long as the object lives; Mounted() is false
// where the test may not mount one.
class TSmallDisk {
public:
    TSmallDisk(const std::string& path, const char* size) : path_(path) {
        fs::create_directories(path);
        mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
        error_ = mounted_ ? 0 : errno;
    }
    ~TSmallDisk() {
        if (mounted_)
            ::umount2(path_.c_str(), MNT_DETACH);
    }
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;
    bool Mounted() const { return mounted_; }
    int Error() const { return error_; }
    // Fills it up to the last room bytes.
    void Fill(off_t room) const {
        const std::string filler = path_ + "/filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        EXPECT_EQ(errno, ENOSPC);
        struct stat st {};
        ASSERT_EQ(::fstat(fd, &st), 0);
        ASSERT_EQ(::ftruncate(fd, std::max<off_t>(0, st.st_size - room)), 0);
        ::close(fd);
    }

private:
    std::string path_;
    bool mounted_ = false;
    int error_ = 0;
};

// A disk fills up under the export: the message gives the system's cause, no archive is left or
// reported, and nothing is marked. On a real full disk where the test may mount one, and with the
// system's write answering that the disk is full. When it is the export folder's disk, the message
// names the file in the folder as it is kept.
TEST_F(ArchiveSoundness, AFullDiskGivesTheSystemsCauseAndLeavesNoArchiveAndNoMark) {
    THostDiagnostics& host = THostDiagnostics::Instance();
    host.SetLogging(true);
    enum class TFull { ArchivesDisk, ArchivesWrite, FoldersDisk };
    for (const TFull full : {TFull::ArchivesDisk, TFull::ArchivesWrite, TFull::FoldersDisk}) {
        SCOPED_TRACE(full == TFull::ArchivesDisk    ? "the archive's file system is full"
                     : full == TFull::ArchivesWrite ? "the archive's write answers ENOSPC"
                                                    : "the export folder's file system is full");
        const std::string disk = dir_ + "/small";
        TSmallDisk small(disk, "256k");
        if (full != TFull::ArchivesWrite) {
            if (!small.Mounted()) {
                std::printf("No file system of its own can be mounted here (%s): only the write is failed.\n",
                            std::strerror(small.Error()));
                continue;
            }
            // The export folder's disk takes the note of the partial archive and Profile.txt.
            small.Fill(full == TFull::FoldersDisk ? 3 * 4096 : 0);
        } else {
            CommitCalls().Write = [](int, const void*, size_t) -> ssize_t {
                errno = ENOSPC;
                return -1;
            };
        }
        std::optional<TEnvGuard> tmp;
        if (full == TFull::FoldersDisk)
            tmp.emplace("TMPDIR", disk);
        Exec("UPDATE AR_IV SET UDF_Exported='F'");
        host.ClearCalls();
        const std::string archive = (full == TFull::FoldersDisk ? dir_ : disk) + "/out.zip";
        TExportResult r = ExportTo(archive);
        ResetCommitCalls();
        EXPECT_EQ(r.Outcome, TExportOutcome::Failed);
        ASSERT_FALSE(r.Folder.empty());
        if (full == TFull::FoldersDisk) {
            EXPECT_EQ(r.Folder.rfind(disk + "/quorvel-export-kept-", 0), 0u) << r.Folder;
            EXPECT_EQ(r.Message.rfind("Could not write file \"" + r.Folder + "/AR_IV.", 0), 0u) << r.Message;
            EXPECT_EQ(r.Message.find("qx-export-"), std::string::npos) << r.Message;
        } else {
            EXPECT_EQ(r.Message, "Could not write archive \"" + archive + "\": No space left on device");
        }
        EXPECT_NE(r.Message.find(": No space left on device"), std::string::npos) << r.Message;
        EXPECT_EQ(r.Archive, "");
        EXPECT_FALSE(fs::exists(archive));
        EXPECT_TRUE(Hidden(fs::path(archive).parent_path()).empty())
            << Hidden(fs::path(archive).parent_path()).front();
        EXPECT_TRUE(MarkedKeys().empty());
        EXPECT_TRUE(host.CallsOf("BizObject.Save").empty());
        EXPECT_TRUE(fs::exists(r.Folder + "/Profile.txt")) << r.Folder;
        fs::remove_all(r.Folder);
    }
}

TEST_F(ArchiveSoundness, ADamagedRegistryStoreIsKeptAsideAndTheProgramStartsWithDefaults) {
    fs::create_directories(dir_ + "/config/quorvel-export");
    TEnvGuard config("XDG_CONFIG_HOME", (dir_ + "/config").c_str());
    const std::string store = TRegistry::DefaultStoreFileName();
    const std::string folder = fs::path(store).parent_path().string();
    const char* damaged[] = {"", "<registry format=\"1\"><key name=", "<other/>"};
    for (const std::string bytes : damaged) {
        SCOPED_TRACE(bytes);
        for (const auto& e : fs::directory_iterator(folder))
            fs::remove(e.path());
        WriteFileBytes(store, bytes);
        const std::string message = PrepareStart();
        ASSERT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
        const std::string aside = fs::directory_iterator(folder)->path().string();
        EXPECT_EQ(aside.rfind(store + ".damaged-", 0), 0u) << aside;
        EXPECT_EQ(ReadFileBytes(aside), bytes);
        EXPECT_NE(message.find(aside), std::string::npos) << message;
        EXPECT_NE(message.find("default settings"), std::string::npos) << message;
        // A second start finds no store and says nothing; settings are written afresh.
        EXPECT_EQ(PrepareStart(), "");
        TRegistry registry(HKEY_CURRENT_USER, store);
        ASSERT_TRUE(registry.OpenKey("\\Software\\Test", true));
        registry.WriteString("Value", "written");
        EXPECT_EQ(registry.ReadString("Value"), "written");
    }
    // A sound store is left as it is; the export runs on it.
    const std::string sound = ReadFileBytes(store);
    EXPECT_EQ(PrepareStart(), "");
    EXPECT_EQ(ReadFileBytes(store), sound);
    TListingExport run(app_, Listing(), Options());
    TExportResult r = run.Execute(archive_);
    ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
    ExpectSoundArchive(archive_);
}

TEST_F(ArchiveSoundness, AListingTooLargeForAnArchiveWithoutZip64IsRefusedBeforeAnyRecordFile) {
    TClientDataSet listing;
    listing.FieldDefs().Add("DocKey", TFieldType::ftInteger);
    listing.FieldDefs().Add("DocNo", TFieldType::ftString, 20);
    listing.FieldDefs().Add("Code", TFieldType::ftString, 20);
    listing.FieldDefs().Add("UDF_Exported", TFieldType::ftString, 1);
    listing.CreateDataSet();
    for (int i = 0; i < 65535; ++i) {
        listing.Append();
        listing.FieldByName("DocKey")->SetAsInteger(i + 1);
        listing.FieldByName("DocNo")->SetAsString("IV-" + std::to_string(i));
        listing.FieldByName("Code")->SetAsString("C");
        listing.FieldByName("UDF_Exported")->SetAsString("F");
        listing.Post();
    }
    THostDiagnostics::Instance().Reset();
    TListingExport run(app_, listing.XMLData(), Options());
    TExportResult r = run.Execute(archive_);
    EXPECT_EQ(r.Outcome, TExportOutcome::Failed);
    EXPECT_NE(r.Message.find("65535 records"), std::string::npos) << r.Message;
    EXPECT_NE(r.Message.find("Zip64"), std::string::npos) << r.Message;
    // Profile.txt alone is no file for the user to look at: no folder is kept.
    EXPECT_EQ(r.Folder, "");
    WaitForFolderRemovals();
    EXPECT_TRUE(fs::is_empty(dir_ + "/tmp"));
    EXPECT_FALSE(fs::exists(archive_));
    EXPECT_TRUE(MarkedKeys().empty());
}

// A failed export keeps its folder only when it holds a record's file, and then under a name the
// next start leaves, also when every kept name for that second is taken; a failure before the
// first record keeps nothing. Each export runs in a program of its own that ends before the start.
TEST_F(ArchiveSoundness, AFailureKeepsItsFolderOnlyForARecordsFileAndTheNextStartLeavesIt) {
    const std::string listing = Listing();
    WriteFileBytes(dir_ + "/file", "a file");
    TReadOnlyFolder readOnly(dir_ + "/ro");
    enum class TFault { FirstRecord, SecondRecord, FolderTakesNoFile };
    struct {
        const char* what;
        TFault fault;
        std::string archive;
        bool namesTaken; // every kept name for the next seconds is another's already
        std::string message;
        int kept; // files in the kept folder; 0: no folder kept
    } cases[] = {
        {"the host fails at the first record", TFault::FirstRecord, archive_, false, "host went away", 0},
        {"the archive's folder is a file", TFault::FolderTakesNoFile, dir_ + "/file/out.zip", false,
         "Could not create archive \"" + dir_ + "/file/out.zip\": Not a directory", 0},
        {"the archive's folder is read-only", TFault::FolderTakesNoFile, dir_ + "/ro/out.zip", false,
         "Could not create archive \"" + dir_ + "/ro/out.zip\": " + readOnly.Cause(), 0},
        {"the host fails at the second record", TFault::SecondRecord, archive_, false, "host went away", 2},
        // Profile.txt, the record, and the mark that keeps the folder under its own name.
        {"... and every kept name is taken", TFault::SecondRecord, archive_, true, "host went away", 3},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.archive == dir_ + "/ro/out.zip" && !readOnly.Ready()) {
            std::printf("Skipped the read-only folder: %s.\n", readOnly.Why().c_str());
            continue;
        }
        const std::string temp = dir_ + "/tmp" + std::to_string(++n);
        fs::create_directories(temp);
        TEnvGuard tmp("TMPDIR", temp);
        if (c.namesTaken) {
            for (std::time_t t = std::time(nullptr), end = t + 20; t < end; ++t) {
                std::tm local{};
                ::localtime_r(&t, &local);
                char stamp[32];
                std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
                const std::string name = temp + "/quorvel-export-kept-" + stamp;
                for (int k = 1; k <= 100; ++k)
                    fs::create_directory(k == 1 ? name : name + "~" + std::to_string(k));
            }
        }
        const std::set<std::string> taken = [&] {
            std::set<std::string> names;
            for (const auto& e : fs::directory_iterator(temp))
                names.insert(e.path().string());
            return names;
        }();
        const std::string told = FailedExportInAnotherProgram([&] {
            if (c.fault != TFault::FolderTakesNoFile)
                THostDiagnostics::Instance().FailOn("BizObject.Open", c.fault == TFault::FirstRecord ? 1 : 2,
                                                    "host went away");
            TListingExport run(app_, listing, Options());
            return run.Execute(c.archive);
        });
        const std::string folder = told.substr(0, told.find('\n'));
        EXPECT_EQ(told.substr(told.find('\n') + 1), c.message);
        // What the export left beside the names that were there before it.
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(temp))
            if (e.is_directory() && !taken.count(e.path().string()))
                left.push_back(e.path().string());
        if (c.kept == 0) {
            EXPECT_EQ(folder, "");
            EXPECT_TRUE(left.empty()) << left.front();
        } else {
            ASSERT_EQ(left, std::vector<std::string>{folder});
            EXPECT_EQ(folder.rfind(temp + (c.namesTaken ? "/qx-export-" : "/quorvel-export-kept-"), 0), 0u)
                << folder;
            EXPECT_EQ(KeptFiles(folder), c.kept);
            // The next start, and the one after it, leave the folder the message named.
            EXPECT_EQ(StartProgram(), "");
            EXPECT_EQ(StartProgram(), "");
            ASSERT_TRUE(fs::is_directory(folder)) << folder;
            EXPECT_EQ(KeptFiles(folder), c.kept);
        }
        EXPECT_FALSE(fs::exists(c.archive));
        EXPECT_TRUE(MarkedKeys().empty());
    }
}

// A temporary folder that takes no export folder: the export fails before anything is written,
// naming the folder and the system's cause.
TEST_F(ArchiveSoundness, AnUnusableTemporaryFolderIsNamedWithItsCause) {
    WriteFileBytes(dir_ + "/file", "a file");
    TReadOnlyFolder readOnly(dir_ + "/ro");
    struct {
        std::string tmpdir;
        std::string cause;
    } cases[] = {
        {dir_ + "/missing", "No such file or directory"},
        {dir_ + "/file", "Not a directory"},
        {dir_ + "/ro", readOnly.Cause()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tmpdir);
        if (c.tmpdir == dir_ + "/ro" && !readOnly.Ready()) {
            std::printf("Skipped the read-only temporary folder: %s.\n", readOnly.Why().c_str());
            continue;
        }
        TEnvGuard tmp("TMPDIR", c.tmpdir);
        const TExportResult r = ExportTo(archive_);
        EXPECT_EQ(r.Outcome, TExportOutcome::Failed);
        EXPECT_EQ(r.Message, "Failed to create temporary folder. \"" + c.tmpdir + "\": " + c.cause);
        EXPECT_EQ(r.Folder, "");
        EXPECT_FALSE(fs::exists(archive_));
        EXPECT_TRUE(Hidden(dir_).empty()) << Hidden(dir_).front();
        EXPECT_TRUE(MarkedKeys().empty());
    }
    EXPECT_FALSE(fs::exists(dir_ + "/missing"));
    EXPECT_EQ(ReadFileBytes(dir_ + "/file"), "a file");
}

} // namespace
