/*
 * Checks the registry wrapper that keeps its keys in a file store. Each test points
 * XDG_CONFIG_HOME at a temporary folder, so the store lands at quorvel-export/registry.xml inside
 * it. Values go in through a TWinRegistry rooted at HKEY_CURRENT_USER and are read back either
 * through that object or straight from the file through TRegistry. The cases cover how base paths
 * join sub-keys, defaults for missing values, typed round trips, string lists, a damaged store,
 * version-info lookups and the application key.
 */
#include "framework/App.Registry.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class AppRegistryTest : public ::testing::Test {
protected:
    IPtr<IRegistry> Make(const std::string& basePath) {
        return MakeAs<IRegistry, TWinRegistry>(HKEY_CURRENT_USER, basePath);
    }
    // Reads a value straight from the store, by its full key path.
    std::string Stored(const std::string& key, const std::string& name) {
        TRegistry reg(HKEY_CURRENT_USER, store_.string());
        // OpenKey is asked not to create the key, so a look at a missing key leaves the store as
        // it was; the angle-bracket markers keep a missing key apart from a missing value.
        if (!reg.OpenKey(key, false))
            return "<no key>";
        return reg.ValueExists(name) ? reg.ReadString(name) : "<no value>";
    }

    TTempFolder folder_{"qx-appreg"};
    // Members start in declaration order, so folder_ must stay above dir_ and store_, which are
    // built from its path.
    fs::path dir_ = folder_.Path();
    fs::path store_ = dir_ / "quorvel-export" / "registry.xml";
    TEnvGuard config_{"XDG_CONFIG_HOME", folder_.Path()};
};

TEST_F(AppRegistryTest, BasePathGetsOneTrailingBackslashAndSubKeysHangBelowIt) {
    // storedAt is both the text written and the full key path it must end up under; e.g. base
    // "Company\\Tool\\" keeps its one trailing backslash, and sub-key "Run" lands at
    // "\\Company\\Tool\\Run".
    struct Case {
        const char* base;
        const char* baseKey;
        const char* subKey;
        const char* storedAt;
    } cases[] = {
        {"Company\\Tool", "Company\\Tool\\", "", "\\Company\\Tool"},
        {"Company\\Tool\\", "Company\\Tool\\", "Run", "\\Company\\Tool\\Run"},
        {"", "\\", "", "\\"},
        {"", "\\", "Run", "\\Run"},
        {"\\", "\\", "A\\B", "\\A\\B"},
    };
    for (const auto& c : cases) {
        auto reg = Make(c.base);
        EXPECT_EQ(reg->GetBaseKey(), c.baseKey) << c.base;
        reg->WriteString("Where", c.storedAt, c.subKey);
        EXPECT_EQ(Stored(c.storedAt, "Where"), c.storedAt) << c.base << " + " << c.subKey;
        // Reading "where" finds the value written as "Where", so value names match without regard
        // to case.
        EXPECT_EQ(reg->ReadString("where", c.subKey), c.storedAt);
    }
}

TEST_F(AppRegistryTest, MissingKeysAndValuesGiveDefaultsAndCreateNothing) {
    auto reg = Make("Company\\Tool");
    std::vector<std::string> untouched{"keep"};
    // With no key at all the reads give -1, the bool default or an empty text, and the later
    // fs::exists check shows that no read or delete wrote the store file.
    EXPECT_EQ(reg->ReadInteger("N", ""), -1);
    EXPECT_TRUE(reg->ReadBool("B", "", true));
    EXPECT_FALSE(reg->ReadBool("B", "", false));
    EXPECT_EQ(reg->ReadString("S", "Sub"), "");
    EXPECT_FALSE(reg->ValueExists("S", ""));
    EXPECT_FALSE(reg->DeleteValue("S", ""));
    reg->GetValueNames(untouched, "");
    EXPECT_FALSE(reg->ReadStringList("L", untouched, ""));
    EXPECT_EQ(untouched, std::vector<std::string>{"keep"});
    EXPECT_FALSE(fs::exists(store_));

    // The key exists now, the values still do not.
    reg->WriteInteger("Other", 5, "");
    EXPECT_EQ(reg->ReadInteger("N", ""), -1);
    EXPECT_TRUE(reg->ReadBool("B", "", true));
    EXPECT_FALSE(reg->ReadStringList("L", untouched, ""));
    // While the key was missing, ReadStringList left the vector holding "keep"; once the key
    // exists it empties the vector even though it still returns false.
    EXPECT_TRUE(untouched.empty());
    reg->GetValueNames(untouched, "");
    EXPECT_EQ(untouched, std::vector<std::string>{"Other"});
}

TEST_F(AppRegistryTest, TypedValuesRoundTripAndWrongKindsRaise) {
    auto reg = Make("Company\\Tool");
    reg->WriteBool("On", true, "");
    reg->WriteBool("Off", false, "");
    reg->WriteInteger("Minus", -1, "");
    reg->WriteString("Text", "main", "");
    EXPECT_TRUE(reg->ReadBool("On", "", false));
    EXPECT_FALSE(reg->ReadBool("Off", "", true));
    // Booleans are stored as integers: true reads back as 1, and -1 reads as true, so a nonzero
    // value counts as true.
    EXPECT_EQ(reg->ReadInteger("On", ""), 1);
    EXPECT_EQ(reg->ReadInteger("Minus", ""), -1);
    EXPECT_TRUE(reg->ReadBool("Minus", "", false));
    EXPECT_TRUE(reg->ValueExists("Text", ""));
    EXPECT_EQ(reg->ReadString("Text", ""), "main");
    EXPECT_THROW(reg->ReadInteger("Text", ""), ERegistryException);
    EXPECT_THROW(reg->ReadBool("Text", "", false), ERegistryException);
    EXPECT_THROW(reg->ReadString("On", ""), ERegistryException);
    EXPECT_TRUE(reg->DeleteValue("Text", ""));
    EXPECT_FALSE(reg->ValueExists("Text", ""));

    // An expanded text reads back as it was stored.
    TRegistry raw(HKEY_CURRENT_USER, store_.string());
    ASSERT_TRUE(raw.OpenKey("\\Company\\Tool", false));
    // Written through TRegistry at "\\Company\\Tool", the key Make("Company\\Tool") resolves to;
    // ReadString returns "$HOME/db" without expanding it.
    raw.WriteExpandString("Path", "$HOME/db");
    EXPECT_EQ(reg->ReadString("Path", ""), "$HOME/db");
}

TEST_F(AppRegistryTest, StringListsEndAtTheirFirstEmptyItem) {
    auto reg = Make("Company\\Tool");
    struct Case {
        std::vector<std::string> written;
        std::vector<std::string> read;
    } cases[] = {
        {{}, {}},
        {{"a", "b"}, {"a", "b"}},
        {{"a", "", "b"}, {"a"}},
        {{"", "b"}, {}},
    };
    for (const auto& c : cases) {
        reg->WriteStringList("L", c.written, "Lists");
        // Seeding with "stale" shows that ReadStringList replaces the contents; e.g. {"a","","b"}
        // reads back as {"a"}.
        std::vector<std::string> got{"stale"};
        EXPECT_TRUE(reg->ReadStringList("L", got, "Lists"));
        EXPECT_EQ(got, c.read);
    }
    reg->WriteString("S", "x", "Lists");
    std::vector<std::string> got;
    try {
        reg->ReadStringList("S", got, "Lists");
        ADD_FAILURE() << "a text read as a list";
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "String list expected");
    }
    try {
        // The length 3 keeps the embedded NUL in the item; the write raises, and the ValueExists
        // check after it shows no value was left behind.
        reg->WriteStringList("Bad", {std::string("a\0b", 3)}, "Lists");
        ADD_FAILURE() << "an item with a NUL was written";
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "Unable to write MULTI_SZ value");
    }
    EXPECT_FALSE(reg->ValueExists("Bad", "Lists"));
}

TEST_F(AppRegistryTest, ADamagedStoreIsReportedNotReadAsEmpty) {
    fs::create_directories(store_.parent_path());
    const std::string damaged = "<registry format=\"1\"><key name=\"HKEY_CURRENT_USER\">";
    { std::ofstream(store_) << damaged; }
    auto reg = Make("Company");
    EXPECT_THROW(reg->ReadString("LastDB", ""), ERegistryException);
    EXPECT_THROW(reg->WriteString("LastDB", "x", ""), ERegistryException);
    EXPECT_EQ(fs::file_size(store_), damaged.size());
}

TEST_F(AppRegistryTest, VersionValuesComeFromTheBlockOrAreEmpty) {
    struct Case {
        const char* key;
        std::string file;
        const char* value;
    } cases[] = {
        {"InternalName", QX_VERSION_SAMPLE_EXE, "QuorvelExportSE.exe"},
        {"productedition", QX_VERSION_SAMPLE_EXE, "Standard Edition"},
        {"AppRegistryPath", QX_VERSION_SAMPLE_EXE, ""},
        {"InternalName", (dir_ / "missing").string(), ""},
        {"InternalName", QX_VERSION_PLAIN_EXE, ""},
        {"InternalName", "", "test_framework"},
    };
    // An empty file name reads the running test program's own block, hence "test_framework"; a
    // missing file or one with no block gives an empty text.
    for (const auto& c : cases)
        EXPECT_EQ(TAppInfo::GetVersionInfoValue(c.key, c.file), c.value) << c.key << " in " << c.file;
    // The test program's block has a product name and, like the program's own, no edition and
    // no registry path.
    EXPECT_EQ(TAppInfo::GetProductName(), "Quorvel Export");
    EXPECT_EQ(TAppInfo::GetProductEdition(), "");
    EXPECT_EQ(TAppInfo::GetAppRegistryPath(), "");
}

TEST_F(AppRegistryTest, TheApplicationKeyIsANewObjectOnTheUserRoot) {
    auto a = TAppRegistry::GetRegistry();
    auto b = TAppRegistry::GetRegistry();
    // The two calls give separate objects over one store: a value written through a is found
    // through b under a differently cased name.
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a->GetBaseKey(), "\\");
    a->WriteString("x", "1", "Run");
    EXPECT_TRUE(b->ValueExists("X", "Run"));
    EXPECT_EQ(Stored("\\Run", "x"), "1");
}

} // namespace
