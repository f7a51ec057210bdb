/*
 * Checks that TTempFolder removes its whole tree without following links out of it, and that
 * TEnvGuard puts back whatever value, or absence, the variable had before.
 */
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

// What a folder points at from inside stays; the folder itself goes, even one a test locked.
TEST(TempFolderTest, RemovesItsTreeButNothingItsLinksPointAt) {
    TTempFolder outside("qx-outside");
    std::ofstream(outside / "keep.txt") << "keep";
    std::string path;
    {
        TTempFolder folder("qx-inside");
        path = folder.Path();
        // The folder sits directly below the system temporary folder.
        EXPECT_EQ(fs::path(path).parent_path(), fs::temp_directory_path());
        fs::create_directories(folder / "locked/deep");
        std::ofstream(folder / "locked/deep/file.txt") << "x";
        // One link points to a folder and one to a file, both outside, so removing the tree must
        // not follow either.
        fs::create_directory_symlink(outside.Path(), folder / "dirlink");
        fs::create_symlink(outside / "keep.txt", folder / "locked/filelink");
        // Without write rights on locked, its entries cannot be removed unless the destructor
        // first gives those rights back.
        fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    }
    // symlink_status looks at the path itself, so even a leftover link there would count as not
    // removed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    std::ifstream in(outside / "keep.txt");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "keep");
}

TEST(EnvGuardTest, SetsOrRemovesForOneScopeAndPutsTheOldValueBack) {
    const char* name = "QX_ENV_GUARD_TEST";
    struct TCase {
        std::optional<std::string> before;
        const char* during;
    };
    // The four cases cover each pairing of set or unset before with set or removed during.
    for (const TCase& c : {TCase{std::nullopt, "set"}, TCase{"old", "set"}, TCase{"old", nullptr},
                           TCase{std::nullopt, nullptr}}) {
        // Each case sets its starting state, since an earlier case may have changed the variable.
        if (c.before)
            ::setenv(name, c.before->c_str(), 1);
        else
            ::unsetenv(name);
        {
            TEnvGuard guard(name, c.during);
            const char* now = std::getenv(name);
            EXPECT_EQ(now ? std::optional<std::string>(now) : std::nullopt,
                      c.during ? std::optional<std::string>(c.during) : std::nullopt);
        }
        const char* after = std::getenv(name);
        // After the guard ends, the value matches the one before, including no value at all.
        EXPECT_EQ(after ? std::optional<std::string>(after) : std::nullopt, c.before);
    }
    ::unsetenv(name);
}

} // namespace
