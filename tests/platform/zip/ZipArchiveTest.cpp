/*
 * Exercises TZipArchive end to end: each test fills a source folder, builds an archive at a target
 * path, and reads the result back through libzip to check entry names, order, compression method
 * and content. Progress handlers are used to watch the phases and to cancel, and `CommitCalls()`
 * is swapped for fakes to simulate a full disk. Every failure or cancel path must raise or report,
 * leave the object inactive, and leave the old target file as it was with nothing beside it. The
 * Zip64 tests check both limits of the plain format: file size and entry count.
 */
#include "platform/zip/ZipArchive.h"
#include "platform/rtl/Scope.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One entry as libzip reads it back; `method` holds libzip's compression code, compared against
// ZIP_CM_DEFLATE or ZIP_CM_STORE, and `compressedSize` shows whether deflate actually shrank the
// data.
struct TEntry {
    std::string name;
    std::string content;
    uint16_t method = 0;
    uint64_t compressedSize = 0;
};

// Deleter for the read-only handle: `zip_discard` closes the archive without writing anything
// back, which is all a reader needs.
struct TZipClose {
    void operator()(zip_t* z) const { zip_discard(z); }
};

// The entries of an archive as libzip reads them back, in the archive's order.
std::vector<TEntry> ReadArchive(const fs::path& path) {
    // `zip_open` fills this with libzip's error code on failure, so the failure message can report
    // why the archive did not open.
    int error = 0;
    std::unique_ptr<zip_t, TZipClose> z(zip_open(path.c_str(), ZIP_RDONLY, &error));
    if (!z) {
        ADD_FAILURE() << "cannot open " << path << ": libzip error " << error;
        return {};
    }
    std::vector<TEntry> entries;
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_index(z.get(), static_cast<zip_uint64_t>(i), 0, &st);
        // The content buffer is sized to the uncompressed size first, so `zip_fread` can fill it
        // in place.
        TEntry e{st.name, std::string(st.size, '\0'), st.comp_method, st.comp_size};
        zip_file_t* f = zip_fopen_index(z.get(), static_cast<zip_uint64_t>(i), 0);
        EXPECT_NE(f, nullptr);
        if (f) {
            // The whole entry is read in one call; a short read fails the expectation instead of
            // silently truncating the content.
            EXPECT_EQ(zip_fread(f, e.content.data(), st.size), static_cast<zip_int64_t>(st.size));
            zip_fclose(f);
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& content) {
    // Unlike a plain write, this creates missing parent folders, so the fixture can write
    // `source_/sub/c.xml` directly.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// Sorted, so that comparisons do not depend on the order in which the directory lists its entries.
std::vector<std::string> FolderListing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Fixture: a fresh temporary folder per test with a source tree under `export` and an `out` folder
// that should end up holding only `archive.zip`.
class ZipArchiveTest : public ::testing::Test {
protected:
    TTempFolder folder_{"ziptest"};
    fs::path root_, source_, out_, target_;
    std::string bigText_;

    void SetUp() override {
        root_ = folder_.Path();
        source_ = root_ / "export";
        out_ = root_ / "out";
        target_ = out_ / "archive.zip";
        fs::create_directories(out_);
        // 4000 near-identical rows make a large, repetitive file that deflate must shrink to under
        // a tenth of its size.
        for (int i = 0; i < 4000; ++i)
            bigText_ += "<ROW DocNo=\"IV-" + std::to_string(i) + "\" Amount=\"100.00\"/>\n";
        // The tree mixes upper and lower case, a hidden file, a name without extension and a
        // subfolder; in byte order that gives ".hidden", "A.XML", "Profile.txt", "b.xml", "noext",
        // "sub/c.xml".
        WriteFile(source_ / "Profile.txt", "Demo Company;Remark\r\n");
        WriteFile(source_ / "b.xml", bigText_);
        WriteFile(source_ / "A.XML", "<a/>");
        WriteFile(source_ / "sub" / "c.xml", "<c/>");
        WriteFile(source_ / ".hidden", "h");
        WriteFile(source_ / "noext", "n");
    }

    // Common settings; tests that need another level or Zip64 mode call the setter again after
    // this.
    void Prepare(TZipArchive& zipper) {
        zipper.SetFileName(target_.string());
        zipper.SetBaseDir(source_.string());
        zipper.SetCompressionLevel(TZipCompressionLevel::Fastest);
        zipper.SetZip64Mode(TZip64Mode::Disabled);
    }
    // After a failed or cancelled archive: the old file as it was, and nothing else beside it.
    void ExpectTargetUntouched(const std::string& old) {
        EXPECT_EQ(ReadFile(target_), old);
        // Exactly one name in the folder: no partial archive or swapped-out copy may be left
        // beside the target.
        EXPECT_EQ(FolderListing(out_), std::vector<std::string>{"archive.zip"});
    }
};

TEST_F(ZipArchiveTest, WritesEveryFileInNameOrderAtTheFastestLevel) {
    TZipArchive zipper;
    Prepare(zipper);
    std::vector<std::pair<TZipProgressPhase, double>> events;
    zipper.SetOnOverallProgress(
        [&](double p, TZipProgressPhase phase, bool&) { events.emplace_back(phase, p); });
    // The progress handler never cancels here, so it only records each phase with its percentage.
    zipper.OpenArchive(TZipOpenMode::Create);
    zipper.AddFiles("*.*");
    EXPECT_EQ(zipper.CloseArchive(), TZipCloseResult::Completed);
    EXPECT_FALSE(zipper.Active());

    const std::vector<TEntry> entries = ReadArchive(target_);
    std::vector<std::string> names;
    for (const TEntry& e : entries)
        names.push_back(e.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{".hidden", "A.XML", "Profile.txt", "b.xml", "noext", "sub/c.xml"}));
    for (const TEntry& e : entries) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.content, ReadFile(source_ / e.name));
        EXPECT_EQ(e.method, ZIP_CM_DEFLATE);
    }
    // Index 3 is `b.xml` in the sorted order, the only entry large enough to measure compression.
    EXPECT_LT(entries[3].compressedSize, bigText_.size() / 10);
    EXPECT_EQ(FolderListing(out_), std::vector<std::string>{"archive.zip"});
    // The committed archive must at least be readable by its owner.
    EXPECT_EQ(fs::status(target_).permissions() & fs::perms::owner_read, fs::perms::owner_read);

    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front().first, TZipProgressPhase::Start);
    EXPECT_GE(events.front().second, 0.0);
    // The last event must be End at exactly 100; a missing End or a lower final value fails.
    EXPECT_EQ(events.back(), std::make_pair(TZipProgressPhase::End, 100.0));
    // Every event between the first and the last is a Process event, never going down and never
    // above 100.
    for (size_t i = 1; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i].first, TZipProgressPhase::Process);
        EXPECT_GE(events[i].second, events[i - 1].second);
        EXPECT_LE(events[i].second, 100.0);
    }
}

TEST_F(ZipArchiveTest, MasksLevelsAndFolders) {
    struct Case {
        const char* mask;
        bool recursive;
        TZipCompressionLevel level;
        std::vector<std::string> names;
        uint16_t method;
    };
    // Masks match regardless of case ("*.xml" takes A.XML), "noext.*" also matches a name with no
    // extension, "?" stands for one character in every folder, and a mask matching nothing still
    // yields an archive; level None stores entries instead of deflating them.
    const Case cases[] = {
        {"*",
         true,
         TZipCompressionLevel::Fastest,
         {".hidden", "A.XML", "Profile.txt", "b.xml", "noext", "sub/c.xml"},
         ZIP_CM_DEFLATE},
        {"*.xml", true, TZipCompressionLevel::Maximum, {"A.XML", "b.xml", "sub/c.xml"}, ZIP_CM_DEFLATE},
        {"*.xml", false, TZipCompressionLevel::Normal, {"A.XML", "b.xml"}, ZIP_CM_DEFLATE},
        {"noext.*", true, TZipCompressionLevel::None, {"noext"}, ZIP_CM_STORE},
        {"?.xml", true, TZipCompressionLevel::None, {"A.XML", "b.xml", "sub/c.xml"}, ZIP_CM_STORE},
        {"*.zip", true, TZipCompressionLevel::Fastest, {}, ZIP_CM_DEFLATE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // Each case starts without a target, so the archive read back is this case's alone.
        fs::remove(target_);
        TZipArchive zipper;
        Prepare(zipper);
        zipper.SetCompressionLevel(c.level);
        zipper.OpenArchive();
        zipper.AddFiles(c.mask, c.recursive);
        ASSERT_EQ(zipper.CloseArchive(), TZipCloseResult::Completed);
        std::vector<std::string> names;
        for (const TEntry& e : ReadArchive(target_)) {
            names.push_back(e.name);
            EXPECT_EQ(e.method, c.method) << e.name;
        }
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(ZipArchiveTest, ReplacesAnExistingFileAndCanBeUsedAgain) {
    WriteFile(target_, "an older file");
    TZipArchive zipper;
    Prepare(zipper);
    zipper.OpenArchive();
    zipper.AddFiles("*.*");
    ASSERT_EQ(zipper.CloseArchive(), TZipCloseResult::Completed);
    // All six source files went in, replacing the older plain-text file.
    EXPECT_EQ(ReadArchive(target_).size(), 6u);

    // Create mode starts from an empty archive, not from what the file held.
    fs::remove_all(source_ / "sub");
    // The same object is opened a second time after a completed close; the new archive must hold
    // only what was added this time.
    zipper.OpenArchive();
    zipper.AddFiles("Profile.txt");
    ASSERT_EQ(zipper.CloseArchive(), TZipCloseResult::Completed);
    const std::vector<TEntry> entries = ReadArchive(target_);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "Profile.txt");
    EXPECT_EQ(FolderListing(out_), std::vector<std::string>{"archive.zip"});
}

// A folder with no files still commits a file, and libzip reads it back as an archive with zero
// entries.
TEST_F(ZipArchiveTest, AnEmptyFolderGivesAnEmptyArchive) {
    fs::create_directories(root_ / "empty");
    TZipArchive zipper;
    Prepare(zipper);
    zipper.SetBaseDir((root_ / "empty").string());
    zipper.OpenArchive();
    zipper.AddFiles("*.*");
    ASSERT_EQ(zipper.CloseArchive(), TZipCloseResult::Completed);
    ASSERT_TRUE(fs::exists(target_));
    EXPECT_TRUE(ReadArchive(target_).empty());
}

TEST_F(ZipArchiveTest, CancelLeavesNothingAndKeepsTheOldFile) {
    // Cancel at the start, part way through, and when the handler fails.
    struct Case {
        const char* name;
        TZipProgressPhase cancelIn;
        bool raise;
    };
    const Case cases[] = {
        {"at start", TZipProgressPhase::Start, false},
        {"while writing", TZipProgressPhase::Process, false},
        {"handler raises", TZipProgressPhase::Process, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(target_, "keep me");
        TZipArchive zipper;
        Prepare(zipper);
        bool endSeen = false;
        // Depending on the case, the handler sets the cancel flag or throws when its phase
        // arrives; it records End in every case.
        zipper.SetOnOverallProgress([&](double, TZipProgressPhase phase, bool& cancel) {
            if (phase == TZipProgressPhase::End)
                endSeen = true;
            if (phase == c.cancelIn) {
                // The handler's own exception must come out of `CloseArchive` unchanged, not
                // wrapped in an EZipError.
                if (c.raise)
                    throw Exception("handler failed");
                cancel = true;
            }
        });
        zipper.OpenArchive();
        zipper.AddFiles("*.*");
        if (c.raise) {
            try {
                (void)zipper.CloseArchive();
                ADD_FAILURE() << "no error";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), "handler failed");
            }
        } else {
            EXPECT_EQ(zipper.CloseArchive(), TZipCloseResult::Cancelled);
        }
        // End is still reported after a cancel or a throwing handler.
        EXPECT_TRUE(endSeen);
        EXPECT_FALSE(zipper.Active());
        ExpectTargetUntouched("keep me");
    }
}

TEST_F(ZipArchiveTest, FailuresRaiseAndLeaveNothingBehind) {
    WriteFile(target_, "keep me");
    {
        // A file that cannot be read: the error names it and the archive is discarded.
        TZipArchive zipper;
        Prepare(zipper);
        zipper.OpenArchive();
        try {
            // The entry is named `b.xml`, but its source file does not exist; the error must name
            // the missing source path, not the entry name.
            zipper.AppendFile("b.xml", (source_ / "gone.xml").string());
            (void)zipper.CloseArchive();
            ADD_FAILURE() << "no error";
        } catch (const EZipError& e) {
            EXPECT_NE(e.Message().find("gone.xml"), std::string::npos) << e.Message();
        }
        EXPECT_FALSE(zipper.Active());
        ExpectTargetUntouched("keep me");
    }
    {
        // The disk fills up while the archive is written.
        TZipArchive zipper;
        Prepare(zipper);
        zipper.SetCompressionLevel(TZipCompressionLevel::None);
        zipper.OpenArchive();
        // A file size limit of 4096 bytes makes writing the archive fail; ignoring SIGXFSZ turns
        // the overrun into a write error with EFBIG instead of killing the process.
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = 4096;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        bool failed = false;
        try {
            // Entries are written while they are added, so the failure may come from either call.
            zipper.AddFiles("*.*");
            (void)zipper.CloseArchive();
        } catch (const EZipError& e) {
            failed = true;
            // The system's cause, not libarchive's bare "Write error".
            EXPECT_EQ(e.Message(),
                      "Could not write archive \"" + target_.string() + "\": " + std::strerror(EFBIG));
        }
        // The limit and the signal handler are restored before the remaining checks, so later
        // writes in this test run without the cap.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        EXPECT_TRUE(failed);
        ExpectTargetUntouched("keep me");
    }
    struct Case {
        const char* name;
        fs::path target;
        fs::path base;
        bool failsOnOpen;
    };
    WriteFile(root_ / "plainfile", "x");
    fs::create_directory_symlink(out_, root_ / "link.zip");
    // The first four targets cannot take a file, so OpenArchive must refuse them; a missing base
    // folder only fails once files are added or the archive is closed.
    const Case cases[] = {
        {"missing folder", root_ / "nowhere" / "a.zip", source_, true},
        {"folder under a file", root_ / "plainfile" / "a.zip", source_, true},
        {"target is a folder", out_, source_, true},
        {"target is a link to a folder", root_ / "link.zip", source_, true},
        {"missing base folder", target_, root_ / "nothing", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZipArchive zipper;
        zipper.SetFileName(c.target.string());
        zipper.SetBaseDir(c.base.string());
        if (c.failsOnOpen) {
            try {
                zipper.OpenArchive();
                ADD_FAILURE() << "no error";
            } catch (const EZipError& e) {
                // The message quotes the target path, so the user can see which name was refused.
                EXPECT_NE(e.Message().find("\"" + c.target.string() + "\""), std::string::npos)
                    << e.Message();
            }
            EXPECT_FALSE(zipper.Active());
            continue;
        }
        zipper.OpenArchive();
        try {
            zipper.AddFiles("*.*");
            (void)zipper.CloseArchive();
            ADD_FAILURE() << "no error";
        } catch (const EZipError& e) {
            EXPECT_FALSE(e.Message().empty());
        }
        EXPECT_FALSE(zipper.Active());
        ExpectTargetUntouched("keep me");
    }
}

TEST_F(ZipArchiveTest, AnUnwritableFolderIsReported) {
    // A folder that is a regular file takes no archive, whoever asks, root included.
    WriteFile(root_ / "blocker", "x");
    const fs::path below = root_ / "blocker" / "archive.zip";
    TZipArchive zipper;
    Prepare(zipper);
    zipper.SetFileName(below.string());
    try {
        zipper.OpenArchive();
        ADD_FAILURE() << "no error";
    } catch (const EZipError& e) {
        EXPECT_NE(e.Message().find(below.string()), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find("Not a directory"), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(zipper.Active());
    EXPECT_EQ(ReadFile(root_ / "blocker"), "x");
    // A folder without write permission stops everyone but root.
    if (geteuid() != 0) {
        // Read and exec are kept so the folder can still be listed, but without write permission
        // no file can be created in it.
        fs::permissions(out_, fs::perms::owner_read | fs::perms::owner_exec);
        Prepare(zipper);
        try {
            zipper.OpenArchive();
            ADD_FAILURE() << "no error";
        } catch (const EZipError& e) {
            EXPECT_NE(e.Message().find("Permission denied"), std::string::npos) << e.Message();
        }
        // Write permission is restored so the temporary folder can be removed afterwards.
        fs::permissions(out_, fs::perms::owner_all);
    }
}

// A full disk is told as the system tells it, wherever the archive's bytes meet it: while the
// entries are written (a short write first, then none), or only with the last block and the
// central directory. The failure comes out of whichever call follows it.
TEST_F(ZipArchiveTest, AFullDiskGivesTheSystemsCauseAndLeavesNothing) {
    struct {
        const char* what;
        TZipCompressionLevel level;
        size_t room; // bytes the disk still takes
    } cases[] = {
        {"full part way through the entries", TZipCompressionLevel::None, 100000},
        {"full from the first byte, met at the close", TZipCompressionLevel::Fastest, 0},
    };
    // Puts the real system calls back even if an assertion ends the test early.
    TScopeExit reset([] { ResetCommitCalls(); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(target_, "keep me");
        size_t room = c.room;
        // Fake write with a byte budget: a request larger than the remaining room writes only the
        // room, so with room 100000 a 150000-byte request writes 100000 bytes, and every call
        // after that fails with ENOSPC.
        CommitCalls().Write = [&room](int fd, const void* data, size_t size) -> ssize_t {
            if (room == 0) {
                errno = ENOSPC;
                return -1;
            }
            const ssize_t written = ::write(fd, data, std::min(size, room));
            if (written > 0)
                room -= static_cast<size_t>(written);
            return written;
        };
        TZipArchive zipper;
        Prepare(zipper);
        zipper.SetCompressionLevel(c.level);
        zipper.OpenArchive();
        try {
            zipper.AddFiles("*.*");
            (void)zipper.CloseArchive();
            ADD_FAILURE() << "no error";
        } catch (const EZipError& e) {
            EXPECT_EQ(e.Message(),
                      "Could not write archive \"" + target_.string() + "\": No space left on device");
        }
        // Puts the real write back before the checks and before the next case installs its own
        // budget.
        ResetCommitCalls();
        EXPECT_FALSE(zipper.Active());
        // A failed archive has no committed name.
        EXPECT_EQ(zipper.CommittedName(), "");
        ExpectTargetUntouched("keep me");
    }
}

TEST_F(ZipArchiveTest, Zip64DisabledRefusesAFileOf4GiB) {
    // A sparse file: the size is checked before anything is read.
    { std::ofstream(source_ / "huge.bin"); }
    // 0x100000000 bytes is 4 GiB, one byte past the largest size a 32-bit field holds; the sparse
    // file takes almost no disk space.
    fs::resize_file(source_ / "huge.bin", 0x100000000ull);
    WriteFile(target_, "keep me");
    TZipArchive zipper;
    Prepare(zipper);
    zipper.OpenArchive();
    try {
        zipper.AddFiles("*.*");
        (void)zipper.CloseArchive();
        ADD_FAILURE() << "no error";
    } catch (const EZipError& e) {
        EXPECT_NE(e.Message().find("Zip64"), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find("huge.bin"), std::string::npos) << e.Message();
    }
    ExpectTargetUntouched("keep me");
}

TEST_F(ZipArchiveTest, AbandonedArchiveLeavesNothing) {
    WriteFile(target_, "keep me");
    {
        TZipArchive zipper;
        Prepare(zipper);
        zipper.OpenArchive();
        zipper.AddFiles("*.*");
    }
    ExpectTargetUntouched("keep me");
    TZipArchive notOpen;
    // An object that was never opened refuses AddFiles and CloseArchive, and OpenArchive refuses
    // to start without a file name.
    EXPECT_THROW(notOpen.AddFiles("*.*"), EZipError);
    EXPECT_THROW((void)notOpen.CloseArchive(), EZipError);
    EXPECT_THROW(notOpen.OpenArchive(), EZipError); // no file name
}

} // namespace

namespace {

// Past 65,535 entries the plain format has no room: refused when Zip64 is off, written with its
// Zip64 records when it is on.
TEST_F(ZipArchiveTest, EntriesPastThePlainLimitFollowTheZip64Mode) {
    // 0xFFFF + 2 = 65537 entries, two more than the 65535 that the plain format's 16-bit count
    // holds; the 65536th is the first that needs Zip64.
    constexpr size_t kEntries = 0xFFFF + 2;
    for (TZip64Mode mode : {TZip64Mode::Disabled, TZip64Mode::Auto}) {
        SCOPED_TRACE(mode == TZip64Mode::Auto ? "auto" : "disabled");
        WriteFile(target_, "keep me");
        TZipArchive zipper;
        Prepare(zipper);
        zipper.SetZip64Mode(mode);
        // Stored: the entries' number matters here, and a deflate state per entry would make the
        // sanitizer builds crawl.
        zipper.SetCompressionLevel(TZipCompressionLevel::None);
        zipper.OpenArchive();
        // With Zip64 disabled either AppendEntry or CloseArchive must throw; in Auto mode the
        // close must complete.
        try {
            for (size_t i = 0; i < kEntries; ++i)
                zipper.AppendEntry("r" + std::to_string(i) + ".xml", "<r n=\"" + std::to_string(i) + "\"/>");
            ASSERT_EQ(zipper.CloseArchive(), TZipCloseResult::Completed);
            // Reaching this point is correct only in Auto mode.
            EXPECT_EQ(mode, TZip64Mode::Auto);
        } catch (const EZipError& e) {
            EXPECT_EQ(mode, TZip64Mode::Disabled);
            EXPECT_NE(e.Message().find("65536 files need Zip64"), std::string::npos) << e.Message();
        }
        if (mode == TZip64Mode::Disabled) {
            ExpectTargetUntouched("keep me");
            continue;
        }
        const std::vector<TEntry> entries = ReadArchive(target_);
        ASSERT_EQ(entries.size(), kEntries);
        // Appended in the order they were handed over, whichever worker packed them.
        for (size_t i : {size_t(0), size_t(1), size_t(0xFFFF), kEntries - 1}) {
            EXPECT_EQ(entries[i].name, "r" + std::to_string(i) + ".xml");
            EXPECT_EQ(entries[i].content, "<r n=\"" + std::to_string(i) + "\"/>");
        }
    }
}

} // namespace
