#include "platform/zip/ArchiveCommit.h"

#include "platform/rtl/XmlChars.h"
#include "platform/zip/ZipArchive.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs body in a child process that ends without any clean-up, as a crash would; answers the
// child's owner tag, which names no running process any more.
template <class Body> std::string InEndedProcess(Body body) {
    int pipeFd[2];
    EXPECT_EQ(::pipe(pipeFd), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFd[0]);
        body();
        const std::string tag = ProcessOwnerTag();
        (void)!::write(pipeFd[1], tag.data(), tag.size());
        ::_exit(0);
    }
    ::close(pipeFd[1]);
    std::string tag;
    char buffer[64];
    for (ssize_t n; (n = ::read(pipeFd[0], buffer, sizeof buffer)) > 0;)
        tag.append(buffer, static_cast<size_t>(n));
    ::close(pipeFd[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    return tag;
}

bool IsUtf8(const std::string& s) {
    for (size_t at = 0; at < s.size();) {
        const size_t n = Utf8SequenceAt(s, at);
        if (n == 0)
            return false;
        at += n;
    }
    return true;
}

class ArchiveCommitTest : public ::testing::Test {
protected:
    TTempFolder folder_{"commit"};
    fs::path root_ = folder_.Path();
    fs::path out_ = root_ / "out";
    fs::path temp_ = root_ / "tmp"; // the notes of partial archives go here, away from other programs'
    std::optional<TEnvGuard> tmpdir_;

    void SetUp() override {
        fs::create_directories(out_);
        fs::create_directories(temp_);
        tmpdir_.emplace("TMPDIR", temp_.string());
    }
    void TearDown() override { ResetCommitCalls(); }

    // The hidden files beside the archives: partial archives and what was swapped out.
    std::vector<std::string> Hidden() {
        std::vector<std::string> names;
        for (const std::string& n : Listing(out_))
            if (n[0] == '.')
                names.push_back(n);
        return names;
    }
};

TEST_F(ArchiveCommitTest, ReplacesOnlyTheFileThatWasChosen) {
    enum class TThen { Unchanged, Appeared, Rewritten, Replaced, Removed };
    struct {
        const char* what;
        bool existedAtChoice;
        TThen then;
        bool secondNameTaken;
        const char* committedAs;
        const char* otherFileKeeps; // what stays at the chosen name when it is not ours; null: ours
    } cases[] = {
        {"absent and still absent", false, TThen::Unchanged, false, "a.zip", nullptr},
        {"confirmed and unchanged", true, TThen::Unchanged, false, "a.zip", nullptr},
        {"another program's archive appeared", false, TThen::Appeared, false, "a~2.zip", "theirs"},
        {"appeared and a~2 is taken too", false, TThen::Appeared, true, "a~3.zip", "theirs"},
        {"the confirmed file was rewritten", true, TThen::Rewritten, false, "a~2.zip", "theirs, longer"},
        {"the confirmed file was replaced", true, TThen::Replaced, false, "a~2.zip", "theirs"},
        {"the confirmed file was removed", true, TThen::Removed, false, "a.zip", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out_);
        fs::create_directories(out_);
        const fs::path target = out_ / "a.zip";
        if (c.existedAtChoice)
            WriteFile(target, "old");
        const TArchiveTarget chosen = ReadArchiveTarget(target.string());
        EXPECT_EQ(chosen.Exists, c.existedAtChoice);
        const std::string partial = CreatePartialArchive(target.string());
        WriteFile(partial, "ours");
        switch (c.then) {
        case TThen::Unchanged:
            break;
        case TThen::Appeared:
        case TThen::Replaced: {
            const fs::path other = out_ / ".other";
            WriteFile(other, "theirs");
            fs::rename(other, target);
            break;
        }
        case TThen::Rewritten:
            WriteFile(target, "theirs, longer");
            break;
        case TThen::Removed:
            fs::remove(target);
            break;
        }
        if (c.secondNameTaken)
            WriteFile(out_ / "a~2.zip", "older copy");

        const std::string committed = CommitArchive(partial, target.string(), chosen);
        EXPECT_EQ(committed, (out_ / c.committedAs).string());
        EXPECT_EQ(ReadFile(committed), "ours");
        EXPECT_FALSE(fs::exists(partial));
        if (c.otherFileKeeps) {
            EXPECT_EQ(ReadFile(target), c.otherFileKeeps);
        }
        if (c.secondNameTaken) {
            EXPECT_EQ(ReadFile(out_ / "a~2.zip"), "older copy");
        }
        EXPECT_TRUE(fs::is_empty(temp_)) << "the note of a committed archive is dropped";
    }
}

// A link at the chosen name is what the user agreed to replace, whether it leads anywhere or not:
// the archive takes the link's place and the file it points to stays. A link that appears later is
// another program's, kept as it is.
TEST_F(ArchiveCommitTest, ALinkAtTheChosenNameIsReadAsALink) {
    struct {
        const char* what;
        const char* linkAtChoice; // where the link at the chosen name points; null: nothing there
        bool linkAppears;         // a dangling link is put there after the choice
        const char* committedAs;
    } cases[] = {
        {"a dangling link is replaced", "nowhere.zip", false, "a.zip"},
        {"a link to a file is replaced, the file kept", "real.zip", false, "a.zip"},
        {"a dangling link that appeared is kept", nullptr, true, "a~2.zip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out_);
        fs::create_directories(out_);
        WriteFile(out_ / "real.zip", "the real one");
        const fs::path target = out_ / "a.zip";
        if (c.linkAtChoice)
            fs::create_symlink(c.linkAtChoice, target);
        const TArchiveTarget chosen = ReadChosenTarget(target.string());
        EXPECT_EQ(chosen.Exists, c.linkAtChoice != nullptr);
        const std::string partial = CreatePartialArchive(target.string());
        WriteFile(partial, "ours");
        if (c.linkAppears)
            fs::create_symlink("theirs.zip", target);

        const std::string committed = CommitArchive(partial, target.string(), chosen);
        EXPECT_EQ(committed, (out_ / c.committedAs).string());
        EXPECT_FALSE(fs::is_symlink(committed));
        EXPECT_EQ(ReadFile(committed), "ours");
        EXPECT_EQ(ReadFile(out_ / "real.zip"), "the real one");
        EXPECT_FALSE(fs::exists(out_ / "nowhere.zip"));
        if (c.linkAppears) {
            EXPECT_TRUE(fs::is_symlink(target));
            EXPECT_EQ(fs::read_symlink(target), "theirs.zip");
        }
        EXPECT_TRUE(Hidden().empty()) << Hidden().front();
    }
}

// A name no archive can take is refused when it is chosen, with the system's cause, and nothing is
// left in its folder: a folder there, or a folder that takes no file.
TEST_F(ArchiveCommitTest, TheChosenNameIsRefusedWhereNoArchiveCanBeCreated) {
    WriteFile(root_ / "file", "a file");
    fs::create_directories(out_ / "folder.zip");
    fs::create_directory_symlink(out_ / "folder.zip", out_ / "link.zip");
    TReadOnlyFolder readOnly((root_ / "ro").string());
    struct {
        fs::path name;
        std::string message;
    } cases[] = {
        {out_ / "folder.zip",
         "Could not write archive \"" + (out_ / "folder.zip").string() + "\": Is a directory"},
        {out_ / "link.zip",
         "Could not write archive \"" + (out_ / "link.zip").string() + "\": Is a directory"},
        {root_ / "file" / "a.zip",
         "Could not create archive \"" + (root_ / "file" / "a.zip").string() + "\": Not a directory"},
        {root_ / "missing" / "a.zip", "Could not create archive \"" + (root_ / "missing" / "a.zip").string() +
                                          "\": No such file or directory"},
        {root_ / "ro" / "a.zip",
         "Could not create archive \"" + (root_ / "ro" / "a.zip").string() + "\": " + readOnly.Cause()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.string());
        if (c.name.parent_path() == root_ / "ro" && !readOnly.Ready()) {
            std::printf("Skipped the read-only folder: %s.\n", readOnly.Why().c_str());
            continue;
        }
        try {
            ReadChosenTarget(c.name.string());
            ADD_FAILURE() << "not refused";
        } catch (const EZipError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    EXPECT_EQ(Listing(out_), (std::vector<std::string>{"folder.zip", "link.zip"}));
    EXPECT_TRUE(fs::is_empty(out_ / "folder.zip"));
    EXPECT_TRUE(fs::is_empty(temp_));
    // Where a file can be created, nothing is left of the trial either.
    EXPECT_FALSE(ReadChosenTarget((out_ / "a.zip").string()).Exists);
    EXPECT_EQ(Listing(out_), (std::vector<std::string>{"folder.zip", "link.zip"}));
}

// A file put at the target after it was checked, just before the archive takes the name.
TEST_F(ArchiveCommitTest, AFileThatAppearsInTheLastMomentIsNeverReplaced) {
    enum class TIntrusion { None, Replaced, Removed, Appeared };
    struct {
        const char* what;
        bool existedAtChoice;
        TIntrusion intrusion;
        int exchangeRefused; // the errno the file system answers an exchange with; 0: it exchanges
        const char* committedAs;
        const char* targetHolds;
    } cases[] = {
        {"the chosen file is exchanged and removed", true, TIntrusion::None, 0, "a.zip", "ours"},
        {"another file was put over the chosen one", true, TIntrusion::Replaced, 0, "a~2.zip", "theirs"},
        {"the chosen file went", true, TIntrusion::Removed, 0, "a.zip", "ours"},
        {"a file appeared where there was none", false, TIntrusion::Appeared, 0, "a~2.zip", "theirs"},
        {"no exchange here: renamed over it", true, TIntrusion::None, EINVAL, "a.zip", "ours"},
        {"no exchange here (ENOSYS)", true, TIntrusion::None, ENOSYS, "a.zip", "ours"},
        {"no exchange here (EOPNOTSUPP)", true, TIntrusion::None, EOPNOTSUPP, "a.zip", "ours"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out_);
        fs::create_directories(out_);
        const fs::path target = out_ / "a.zip";
        if (c.existedAtChoice)
            WriteFile(target, "old");
        const TArchiveTarget chosen = ReadArchiveTarget(target.string());
        const std::string partial = CreatePartialArchive(target.string());
        WriteFile(partial, "ours");
        bool intruded = false;
        const TCommitCalls system = CommitCalls();
        CommitCalls().Rename = [&](const std::string& from, const std::string& to, unsigned flags) {
            if (!intruded) {
                intruded = true;
                if (c.intrusion == TIntrusion::Replaced || c.intrusion == TIntrusion::Appeared) {
                    WriteFile(out_ / ".other", "theirs");
                    fs::rename(out_ / ".other", target);
                } else if (c.intrusion == TIntrusion::Removed) {
                    fs::remove(target);
                }
            }
            if (flags == RENAME_EXCHANGE && c.exchangeRefused) {
                errno = c.exchangeRefused;
                return -1;
            }
            return system.Rename(from, to, flags);
        };

        const std::string committed = CommitArchive(partial, target.string(), chosen);
        EXPECT_TRUE(intruded);
        EXPECT_EQ(committed, (out_ / c.committedAs).string());
        EXPECT_EQ(ReadFile(committed), "ours");
        EXPECT_EQ(ReadFile(target), c.targetHolds);
        EXPECT_TRUE(Hidden().empty()) << Hidden().front();
        EXPECT_TRUE(fs::is_empty(temp_)) << "the note of a committed archive is dropped";
        ResetCommitCalls();
    }
}

// Files that keep changing while the archive is put in place: what is found there is never
// removed, and the commit fails rather than report an archive that is gone.
TEST_F(ArchiveCommitTest, FilesThatKeepChangingAtTheTargetAreKeptAndTheCommitFails) {
    const fs::path target = out_ / "a.zip";
    WriteFile(target, "old");
    const TArchiveTarget chosen = ReadArchiveTarget(target.string());
    const std::string partial = CreatePartialArchive(target.string());
    WriteFile(partial, "ours");
    // One file is put over the chosen one before the exchange, a third one over the archive after it.
    int calls = 0;
    const TCommitCalls system = CommitCalls();
    CommitCalls().Rename = [&](const std::string& from, const std::string& to, unsigned flags) {
        if (++calls <= 2) {
            WriteFile(out_ / ".other", calls == 1 ? "theirs" : "a third");
            fs::rename(out_ / ".other", target);
        }
        return system.Rename(from, to, flags);
    };
    try {
        CommitArchive(partial, target.string(), chosen);
        ADD_FAILURE() << "the commit did not fail";
    } catch (const EZipError& e) {
        EXPECT_NE(e.Message().find("changed while it was put in place"), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find((out_ / "a~2.zip").string()), std::string::npos) << e.Message();
    }
    EXPECT_EQ(ReadFile(target), "theirs");
    EXPECT_EQ(ReadFile(out_ / "a~2.zip"), "a third");
    EXPECT_TRUE(Hidden().empty());
}

// The archive's name is on disk before the caller goes on to mark its records: the archive's
// data first, then its name, then the folder that holds the name.
TEST_F(ArchiveCommitTest, TheFolderIsSyncedOnceTheArchiveHasItsName) {
    struct {
        const char* what;
        bool existedAtChoice;
        bool appears; // a file appears at the target while the archive is written
        const char* committedAs;
    } cases[] = {
        {"a new name", false, false, "a.zip"},
        {"the chosen file replaced", true, false, "a.zip"},
        {"a numbered name beside a file that appeared", false, true, "a~2.zip"},
    };
    const fs::path source = root_ / "export";
    fs::create_directories(source);
    WriteFile(source / "Profile.txt", "Demo\r\n");
    struct stat folder {};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out_);
        fs::create_directories(out_);
        ASSERT_EQ(::stat(out_.c_str(), &folder), 0);
        const fs::path target = out_ / "a.zip";
        if (c.existedAtChoice)
            WriteFile(target, "old");
        std::vector<std::string> calls;
        const TCommitCalls system = CommitCalls();
        CommitCalls().Rename = [&](const std::string& from, const std::string& to, unsigned flags) {
            const int result = system.Rename(from, to, flags);
            if (result == 0)
                calls.push_back("rename to " + fs::path(to).filename().string());
            return result;
        };
        CommitCalls().Sync = [&](int fd) {
            struct stat st {};
            EXPECT_EQ(::fstat(fd, &st), 0);
            const bool isFolder = st.st_dev == folder.st_dev && st.st_ino == folder.st_ino;
            calls.push_back(isFolder                                ? "sync folder"
                            : S_ISREG(st.st_mode) && st.st_size > 0 ? "sync archive"
                                                                    : "sync ?");
            return system.Sync(fd);
        };
        TZipArchive zipper;
        zipper.SetFileName(target.string());
        zipper.SetBaseDir(source.string());
        zipper.OpenArchive(TZipOpenMode::Create);
        zipper.AddFiles("*.*");
        if (c.appears)
            WriteFile(target, "theirs");
        ASSERT_EQ(zipper.CloseArchive(), TZipCloseResult::Completed);
        EXPECT_EQ(zipper.CommittedName(), (out_ / c.committedAs).string());
        EXPECT_EQ(calls, (std::vector<std::string>{"sync archive", std::string("rename to ") + c.committedAs,
                                                   "sync folder"}));
        ResetCommitCalls();
    }

    // A folder that cannot be synced fails the commit, naming the archive, so no caller counts on it.
    fs::remove_all(out_);
    fs::create_directories(out_);
    const TCommitCalls system = CommitCalls();
    CommitCalls().Sync = [&](int fd) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            errno = EIO;
            return -1;
        }
        return system.Sync(fd);
    };
    TZipArchive zipper;
    zipper.SetFileName((out_ / "a.zip").string());
    zipper.SetBaseDir(source.string());
    zipper.OpenArchive(TZipOpenMode::Create);
    zipper.AddFiles("*.*");
    try {
        (void)zipper.CloseArchive();
        ADD_FAILURE() << "the commit did not fail";
    } catch (const EZipError& e) {
        EXPECT_NE(e.Message().find((out_ / "a.zip").string()), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find(std::strerror(EIO)), std::string::npos) << e.Message();
    }
    EXPECT_TRUE(Hidden().empty());
}

TEST_F(ArchiveCommitTest, NumberedNamesGoBeforeTheExtension) {
    EXPECT_EQ(NumberedArchiveName("/x/a.zip", 2), "/x/a~2.zip");
    EXPECT_EQ(NumberedArchiveName("/x/a.b.zip", 3), "/x/a.b~3.zip");
    EXPECT_EQ(NumberedArchiveName("/x.d/archive", 2), "/x.d/archive~2");
    EXPECT_EQ(NumberedArchiveName("/x/.zip", 2), "/x/.zip~2");
    // A long name makes room for the number, never inside a character.
    const std::string cjk = "\xE6\xBC\xA2"; // 3 bytes
    EXPECT_EQ(NumberedArchiveName("/x/" + std::string(251, 'a') + ".zip", 2),
              "/x/" + std::string(249, 'a') + "~2.zip");
    for (size_t ascii = 0; ascii < 3; ++ascii) {
        std::string stem(ascii, 'a');
        while (stem.size() + cjk.size() <= 251)
            stem += cjk;
        const std::string numbered = NumberedArchiveName("/x/" + stem + ".zip", 10);
        const std::string name = fs::path(numbered).filename().string();
        EXPECT_LE(name.size(), 255u) << ascii;
        EXPECT_GE(name.size(), 253u) << ascii;
        EXPECT_TRUE(IsUtf8(name)) << ascii;
        EXPECT_EQ(name.substr(name.size() - 7), "~10.zip");
        EXPECT_EQ(stem.rfind(name.substr(0, name.size() - 7), 0), 0u) << "the head of the name is kept";
    }
}

// Every name the file system takes gets its partial archive, whose owner the sweeps still read.
TEST_F(ArchiveCommitTest, PartialArchivesOfLongNamesFitAndKeepTheirOwner) {
    const std::string cjk = "\xE6\xBC\xA2", emoji = "\xF0\x9F\x93\xA6";
    std::vector<std::pair<std::string, std::string>> names = {
        {"240 bytes", std::string(236, 'a') + ".zip"},
        {"255 bytes", std::string(251, 'a') + ".zip"},
    };
    // Each offset puts the cut at another byte of the characters.
    for (size_t ascii = 0; ascii < 4; ++ascii) {
        std::string cjkName(ascii, 'a'), emojiName(ascii, 'a');
        while (cjkName.size() + cjk.size() + 4 <= 255)
            cjkName += cjk;
        while (emojiName.size() + emoji.size() + 4 <= 255)
            emojiName += emoji;
        names.emplace_back("CJK after " + std::to_string(ascii) + " letters", cjkName + ".zip");
        names.emplace_back("4-byte characters after " + std::to_string(ascii) + " letters",
                           emojiName + ".zip");
    }
    for (const auto& [what, name] : names) {
        SCOPED_TRACE(what);
        ASSERT_LE(name.size(), 255u);
        fs::remove_all(out_);
        fs::create_directories(out_);
        const std::string target = (out_ / name).string();
        std::string partial;
        const std::string owner = InEndedProcess([&] { CreatePartialArchive(target); });
        ASSERT_EQ(Hidden().size(), 1u) << "the partial archive was made";
        partial = Hidden().front();
        EXPECT_LE(partial.size(), 255u);
        EXPECT_TRUE(IsUtf8(partial)) << partial;
        EXPECT_EQ(("." + name).rfind(partial.substr(0, partial.size() - owner.size() - 8), 0), 0u)
            << "the head of the name is kept: " << partial;
        EXPECT_EQ(partial.substr(partial.size() - owner.size() - 8, owner.size() + 1), "." + owner);
        // The sweep at start-up finds it through its note, the sweep of its folder by its name.
        EXPECT_EQ(RemoveNotedStalePartialArchives(), 1);
        EXPECT_TRUE(Hidden().empty());
        InEndedProcess([&] { CreatePartialArchive(target); });
        EXPECT_EQ(RemoveStalePartialArchives(out_.string()), 1);
        EXPECT_TRUE(Hidden().empty());
        RemoveNotedStalePartialArchives();
        EXPECT_TRUE(fs::is_empty(temp_));

        // And this process writes the archive itself under the name.
        const std::string live = CreatePartialArchive(target);
        WriteFile(live, "ours");
        EXPECT_EQ(CommitArchive(live, target, ReadArchiveTarget(target)), target);
        EXPECT_EQ(ReadFile(target), "ours");
    }
}

TEST_F(ArchiveCommitTest, OwnersAreRunningProcessesOnly) {
    EXPECT_TRUE(OwnerRunning(ProcessOwnerTag()));
    const std::string own = ProcessOwnerTag();
    const std::string pid = own.substr(0, own.find('-'));
    EXPECT_FALSE(OwnerRunning(pid + "-1")) << "same pid, another start: a reused pid";
    EXPECT_FALSE(OwnerRunning(InEndedProcess([] {})));
    for (const char* bad : {"", "-", "12", "12-", "-5", "a-1", "1-b", "12-3-4"})
        EXPECT_FALSE(OwnerRunning(bad)) << bad;
}

TEST_F(ArchiveCommitTest, StaleSweepsRemoveOnlyLeftoversOfEndedRuns) {
    const fs::path target = out_ / "a.zip";
    // A run that crashed while writing, one still running (this process), and files that are not
    // partial archives of the program at all.
    const std::string deadTag = InEndedProcess([&] { CreatePartialArchive(target.string()); });
    const std::string live = CreatePartialArchive(target.string());
    const std::vector<std::string> foreign = {".a.zip.Xy12Ab", ".a.zip.12.Xy12Ab", "a.zip",
                                              ".a.zip.1x-2.Xy12Ab"};
    for (const std::string& name : foreign)
        WriteFile(out_ / name, "x");
    const std::vector<std::string> before = Listing(out_);
    ASSERT_EQ(before.size(), foreign.size() + 2);
    const auto deadPartial = std::find_if(before.begin(), before.end(), [&](const std::string& n) {
        return n.find(deadTag) != std::string::npos;
    });
    ASSERT_NE(deadPartial, before.end());
    EXPECT_EQ(*deadPartial, ".a.zip." + deadTag + deadPartial->substr(deadPartial->size() - 7));
    EXPECT_EQ(Listing(temp_).size(), 2u) << "one note per partial archive";

    // At start-up the notes lead to the crashed run's file wherever it is.
    EXPECT_EQ(RemoveNotedStalePartialArchives(), 1);
    std::vector<std::string> expected = foreign;
    expected.push_back(fs::path(live).filename().string());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listing(out_), expected);
    EXPECT_EQ(Listing(temp_).size(), 1u);

    // An export into a folder finds a crashed run's file there even without its note.
    InEndedProcess([&] { CreatePartialArchive(target.string()); });
    for (const auto& e : fs::directory_iterator(temp_))
        if (e.path().filename().string().find(ProcessOwnerTag()) == std::string::npos)
            fs::remove(e.path());
    EXPECT_EQ(RemoveStalePartialArchives(out_.string()), 1);
    EXPECT_EQ(Listing(out_), expected);

    RemovePartialArchive(live);
    EXPECT_FALSE(fs::exists(live));
    EXPECT_TRUE(fs::is_empty(temp_));
}

// The archive component keeps to the same rules: a file that appeared while it wrote stays, and
// the archive goes beside it.
TEST_F(ArchiveCommitTest, TheArchiveComponentCommitsBesideAFileThatAppeared) {
    const fs::path source = root_ / "export";
    fs::create_directories(source);
    WriteFile(source / "Profile.txt", "Demo\r\n");
    const fs::path target = out_ / "a.zip";
    TZipArchive zipper;
    zipper.SetFileName(target.string());
    zipper.SetBaseDir(source.string());
    zipper.OpenArchive(TZipOpenMode::Create);
    zipper.AddFiles("*.*");
    WriteFile(target, "theirs");
    ASSERT_EQ(zipper.CloseArchive(), TZipCloseResult::Completed);
    EXPECT_EQ(zipper.CommittedName(), (out_ / "a~2.zip").string());
    EXPECT_EQ(ReadFile(target), "theirs");
    EXPECT_EQ(ReadFile(out_ / "a~2.zip").substr(0, 2), "PK");
    EXPECT_EQ(Listing(out_), (std::vector<std::string>{"a.zip", "a~2.zip"}));
}

} // namespace
