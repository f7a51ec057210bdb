#include "platform/zip/ArchiveCommit.h"

#include "platform/zip/ZipArchive.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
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

TEST_F(ArchiveCommitTest, NumberedNamesGoBeforeTheExtension) {
    EXPECT_EQ(NumberedArchiveName("/x/a.zip", 2), "/x/a~2.zip");
    EXPECT_EQ(NumberedArchiveName("/x/a.b.zip", 3), "/x/a.b~3.zip");
    EXPECT_EQ(NumberedArchiveName("/x.d/archive", 2), "/x.d/archive~2");
    EXPECT_EQ(NumberedArchiveName("/x/.zip", 2), "/x/.zip~2");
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
