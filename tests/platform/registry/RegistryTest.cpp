/*
 * Exercises TRegistry, which keeps registry-style keys and typed values in one XML file. Most
 * tests write through one object and read back through a fresh one, so each assertion checks what
 * reached the file. The fixture gives every test its own temporary folder, with the store path one
 * subfolder deeper that does not exist yet, so the first write must create it. The tests cover
 * case-folding names, key path resolution, type checks on reads, refusal to load or overwrite
 * damaged files, whole-file replacement and the default location under the config home.
 */
#include "platform/registry/Registry.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates the parent folders first, so a test can plant a file at any depth before the registry
// touches it.
void WriteAll(const fs::path& p, const std::string& content) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

class RegistryTest : public ::testing::Test {
protected:
    // Opens or creates the key under the current-user root and returns the object by value.
    // EXPECT_TRUE is used here because gtest's fatal ASSERT macros only compile in functions
    // returning void.
    TRegistry Open(const std::string& key = "Company\\Tool") {
        TRegistry reg(HKEY_CURRENT_USER, file_.string());
        EXPECT_TRUE(reg.OpenKey(key, true));
        return reg;
    }

    // Members initialize in declaration order, so folder_ must stay first because dir_ and file_
    // are built from its path.
    TTempFolder folder_{"qx-registry"};
    fs::path dir_ = folder_.Path();
    fs::path file_ = dir_ / "store" / "registry.xml";
};

TEST_F(RegistryTest, ValuesSurviveAFreshObjectByteForByte) {
    std::string allBytes;
    for (int i = 1; i < 256; ++i)
        allBytes += static_cast<char>(i);
    std::string withNul("a\0b", 3);
    struct Case {
        const char* name;
        std::string text;
    } texts[] = {{"Empty", ""},
                 {"Blanks", "  "},
                 {"Utf8", "Gr\xC3\xBC\xC3\x9F"
                          "e \xE2\x82\xAC"},
                 {"Controls", "a\tb\r\nc"},
                 {"AllBytes", allBytes},
                 {"Nul", withNul},
                 {"Markup", "<a b=\"&amp;\">'"},
                 {"BadUtf8", "\xC3(\xED\xA0\x80"}};
    {
        // The writer lives in its own block and is destroyed before the reader is built, so the
        // reads below can only succeed through the file.
        TRegistry reg(HKEY_CURRENT_USER, file_.string());
        // The key is written with a leading separator and read back below as a relative path in
        // other case. Both resolve from the root to the same key because key names fold ASCII
        // case.
        ASSERT_TRUE(reg.OpenKey("\\Company\\Tool", true));
        for (const auto& c : texts)
            reg.WriteString(c.name, c.text);
        reg.WriteExpandString("Expand", "$HOME/x");
        // INT32_MIN and -1 check that signed values survive four-byte integer data, the size
        // GetDataInfo reports below.
        reg.WriteInteger("Min", INT32_MIN);
        reg.WriteInteger("Minus", -1);
        reg.WriteBool("Yes", true);
        // Empty items in the middle and at the end must survive, so an empty item cannot be
        // mistaken for the list's end.
        reg.WriteMultiString("List", {"one", "", allBytes, ""});
        reg.WriteMultiString("None", {});
    }
    TRegistry reg(HKEY_CURRENT_USER, file_.string());
    ASSERT_TRUE(reg.OpenKeyReadOnly("company\\TOOL"));
    for (const auto& c : texts) {
        EXPECT_EQ(reg.ReadString(c.name), c.text) << c.name;
        EXPECT_EQ(reg.GetDataType(c.name), TRegDataType::String) << c.name;
    }
    // A value written as an expand string reads back through ReadString unchanged, and the
    // lowercase name still finds it.
    EXPECT_EQ(reg.ReadString("expand"), "$HOME/x");
    EXPECT_EQ(reg.GetDataType("Expand"), TRegDataType::ExpandString);
    EXPECT_EQ(reg.ReadInteger("Min"), INT32_MIN);
    EXPECT_EQ(reg.ReadInteger("Minus"), -1);
    EXPECT_TRUE(reg.ReadBool("Yes"));
    EXPECT_EQ(reg.ReadMultiString("List"), (std::vector<std::string>{"one", "", allBytes, ""}));
    EXPECT_TRUE(reg.ReadMultiString("None").empty());

    TRegDataInfo info;
    ASSERT_TRUE(reg.GetDataInfo("List", info));
    EXPECT_EQ(info.RegData, TRegDataType::MultiString);
    // Each item counts its bytes plus one terminator, and the list adds one more: 3+1, 0+1, 255+1,
    // 0+1, then 1, for 263.
    EXPECT_EQ(info.DataSize, 4 + 1 + 256 + 1 + 1);
    ASSERT_TRUE(reg.GetDataInfo("None", info));
    // An empty list still has its final terminator, hence 1. The four-byte integer below gives 4.
    EXPECT_EQ(info.DataSize, 1);
    ASSERT_TRUE(reg.GetDataInfo("Min", info));
    EXPECT_EQ(info.DataSize, 4);
    // A failed lookup still resets the passed record, so its type reads Unknown instead of keeping
    // MultiString from the previous call.
    EXPECT_FALSE(reg.GetDataInfo("Absent", info));
    EXPECT_EQ(info.RegData, TRegDataType::Unknown);
}

TEST_F(RegistryTest, NamesFoldAsciiCaseKeepFirstSpellingAndReplaceInPlace) {
    TRegistry reg = Open();
    reg.WriteString("LastDB", "one");
    reg.WriteString("Other", "x");
    // A second spelling of an existing name replaces its value but keeps the first spelling and
    // its place before Other. The integer write then changes the value's type as well.
    reg.WriteString("LASTdb", "two");
    reg.WriteInteger("lastdb", 3);
    EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"LastDB", "Other"}));
    EXPECT_EQ(reg.ReadInteger("LastDB"), 3);
    // Only ASCII letters fold.
    reg.WriteString("\xC3\x84", "upper");
    reg.WriteString("\xC3\xA4", "lower");
    EXPECT_EQ(reg.ReadString("\xC3\x84"), "upper");
    EXPECT_EQ(reg.ReadString("\xC3\xA4"), "lower");
    // Deletion folds case like every other lookup, and a second delete of the same value returns
    // false rather than throwing.
    EXPECT_TRUE(reg.DeleteValue("OTHER"));
    EXPECT_FALSE(reg.DeleteValue("Other"));
    EXPECT_FALSE(reg.ValueExists("other"));
}

TEST_F(RegistryTest, KeyPathsResolveFromRootOrOpenKey) {
    TRegistry reg(HKEY_CURRENT_USER, file_.string());
    struct Case {
        const char* key;
        bool create;
        bool opened;
        const char* path;
    } cases[] = {
        {"A\\B", false, false, ""},          // nothing exists yet
        {"A\\B\\", true, true, "A\\B"},      // trailing separator ignored
        {"C", true, true, "A\\B\\C"},        // relative to the open key
        {"\\A", false, true, "A"},           // absolute
        {"\\", false, true, ""},             // the root itself
        {"\\\\A\\\\B", false, true, "A\\B"}, // empty components ignored
        {"\\a\\b\\c", false, true, "a\\b\\c"},
        {"\\X", false, false, "a\\b\\c"}, // a failed open keeps the open key
    };
    // The cases run in order on one object, so a relative path resolves against whatever key the
    // previous case left open. For example, C joins A\B to give A\B\C, and the failed \X open
    // leaves a\b\c current.
    for (const auto& c : cases) {
        EXPECT_EQ(reg.OpenKey(c.key, c.create), c.opened) << c.key;
        EXPECT_EQ(reg.CurrentPath(), c.path) << c.key;
    }
    // With no key open, reads throw, while KeyExists still resolves a relative path from the root.
    reg.CloseKey();
    EXPECT_THROW(reg.ReadString("x"), ERegistryException);
    EXPECT_TRUE(reg.KeyExists("A\\B\\C"));
    EXPECT_TRUE(reg.OpenKey("\\A", false));
    EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string>{"B"});
    // Deleting B takes its subkey C with it. Deleting the root itself is refused with an
    // exception.
    EXPECT_TRUE(reg.DeleteKey("\\A\\B"));
    EXPECT_FALSE(reg.KeyExists("\\A\\B\\C"));
    EXPECT_THROW(reg.DeleteKey("\\"), ERegistryException);

    // Root keys are kept apart.
    TRegistry machine(HKEY_LOCAL_MACHINE, file_.string());
    // Both roots share one file, but A was made under the current-user root, so the local-machine
    // view cannot see it. A handle that is neither root is rejected when the object is
    // constructed.
    EXPECT_FALSE(machine.OpenKey("A", false));
    EXPECT_THROW(TRegistry(0x1234, file_.string()), ERegistryException);
}

TEST_F(RegistryTest, ReadsOfTheWrongKindRaise) {
    TRegistry reg = Open();
    reg.WriteString("S", "1");
    reg.WriteInteger("I", 1);
    reg.WriteMultiString("M", {"a"});
    // A missing value reads as an empty string, while a missing integer throws, so ReadString
    // alone cannot tell absent from empty.
    EXPECT_EQ(reg.ReadString("Missing"), "");
    EXPECT_THROW(reg.ReadInteger("Missing"), ERegistryException);
    EXPECT_THROW(reg.ReadInteger("S"), ERegistryException);
    EXPECT_THROW(reg.ReadBool("M"), ERegistryException);
    EXPECT_THROW(reg.ReadString("I"), ERegistryException);
    EXPECT_THROW(reg.ReadMultiString("S"), ERegistryException);
    try {
        reg.ReadInteger("S");
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "Invalid data type for 'S'");
    }
    // Writes the stored form refuses throw before anything is kept: a NUL inside a list item, a
    // control byte in a value name and a newline in a key name. The last check shows N was never
    // created.
    EXPECT_THROW(reg.WriteMultiString("N", {std::string("a\0b", 3)}), ERegistryException);
    EXPECT_THROW(reg.WriteString(std::string("bad\x01name"), "x"), ERegistryException);
    EXPECT_THROW(reg.OpenKey(std::string("\\bad\nkey"), true), ERegistryException);
    EXPECT_FALSE(reg.ValueExists("N"));
}

TEST_F(RegistryTest, DamagedFilesAreReportedAndNeverOverwritten) {
    // A well-formed store in the same layout, read first to show the format is accepted, so each
    // failure below comes only from its damage.
    const std::string good = "<registry format=\"1\"><key name=\"HKEY_CURRENT_USER\"><key name=\"K\">"
                             "<value name=\"V\" type=\"SZ\" data=\"x\"/></key></key></registry>";
    // Each case breaks one rule: empty or non-XML text, an unclosed tag, a wrong root element, a
    // missing or unknown format, a value outside any root key, missing, malformed or out-of-range
    // value data, sibling keys differing only in case, a nameless key, and stray text inside a
    // key.
    const char* cases[] = {
        "",
        "not xml at all",
        "<registry format=\"1\"><key name=\"HKEY_CURRENT_USER\">",
        "<other format=\"1\"/>",
        "<registry format=\"2\"/>",
        "<registry/>",
        "<registry format=\"1\"><value name=\"V\" type=\"SZ\" data=\"x\"/></registry>",
        "<registry format=\"1\"><key name=\"HKEY_CURRENT_USER\"><key name=\"K\"><value name=\"V\" "
        "type=\"BINARY\"/>"
        "</key></key></registry>",
        "<registry format=\"1\"><key name=\"HKEY_CURRENT_USER\"><key name=\"K\"><value name=\"V\" "
        "type=\"DWORD\" "
        "data=\"4294967296\"/></key></key></registry>",
        "<registry format=\"1\"><key name=\"HKEY_CURRENT_USER\"><key name=\"K\"><value name=\"V\" "
        "type=\"DWORD\" "
        "data=\"-1\"/></key></key></registry>",
        "<registry format=\"1\"><key name=\"HKEY_CURRENT_USER\"><key name=\"K\"><value name=\"V\" "
        "type=\"SZ\" "
        "hex=\"abc\"/></key></key></registry>",
        "<registry format=\"1\"><key name=\"HKEY_CURRENT_USER\"><key name=\"K\"><value name=\"V\" "
        "type=\"MULTI_SZ\">"
        "<item hex=\"6100\"/></value></key></key></registry>",
        "<registry format=\"1\"><key name=\"HKEY_CURRENT_USER\"><key name=\"k\"/><key "
        "name=\"K\"/></key></registry>",
        "<registry format=\"1\"><key name=\"HKEY_CURRENT_USER\"><key/></key></registry>",
        "<registry format=\"1\"><key name=\"HKEY_CURRENT_USER\">text</key></registry>",
    };
    {
        WriteAll(file_, good);
        TRegistry reg(HKEY_CURRENT_USER, file_.string());
        ASSERT_TRUE(reg.OpenKey("K", false));
        EXPECT_EQ(reg.ReadString("V"), "x");
    }
    for (const char* content : cases) {
        WriteAll(file_, content);
        TRegistry reg(HKEY_CURRENT_USER, file_.string());
        try {
            // OpenKey with create set would write the file if loading succeeded, so the unchanged
            // bytes checked after the catch show a damaged store is never rewritten.
            reg.OpenKey("K", true);
            ADD_FAILURE() << "accepted: " << content;
        } catch (const ERegistryException& e) {
            // The message must both call the file damaged and name its full path.
            EXPECT_NE(e.Message().find("is damaged"), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find(file_.string()), std::string::npos) << e.Message();
        }
        EXPECT_EQ(ReadAll(file_), content);
    }
}

TEST_F(RegistryTest, WritesReplaceTheFileWholeAndLeaveNoTemporaryFiles) {
    TRegistry reg = Open();
    reg.WriteString("A", "1");
    std::string before = ReadAll(file_);
    reg.WriteString("B", "2");
    EXPECT_NE(ReadAll(file_), before);
    // Exactly one entry in the store folder after two writes means no side file is left behind.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(file_.parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1u);

    // A store under the longest name a file can have.
    const std::string longest = (dir_ / std::string(255, 'r')).string();
    {
        // A 255-byte file name leaves no room to lengthen the name, yet the write must land in the
        // named file and read back.
        TRegistry reg(HKEY_CURRENT_USER, longest);
        ASSERT_TRUE(reg.OpenKey("K", true));
        reg.WriteString("A", "1");
    }
    TRegistry reread(HKEY_CURRENT_USER, longest);
    ASSERT_TRUE(reread.OpenKey("K", false));
    EXPECT_EQ(reread.ReadString("A"), "1");

    // A folder that cannot be made fails loudly instead of reporting success.
    WriteAll(dir_ / "blocker", "x");
    // A regular file sits where the store's folder must be created, so opening with create throws,
    // and the blocking file keeps its content.
    TRegistry blocked(HKEY_CURRENT_USER, (dir_ / "blocker" / "registry.xml").string());
    EXPECT_THROW(blocked.OpenKey("K", true), ERegistryException);
    EXPECT_EQ(ReadAll(dir_ / "blocker"), "x");
}

TEST_F(RegistryTest, DefaultStoreFollowsXdgConfigHome) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    } cases[] = {
        {"/cfg", "/home/u", "/cfg/quorvel-export/registry.xml"},
        {"/cfg/", "/home/u", "/cfg/quorvel-export/registry.xml"},
        {"", "/home/u", "/home/u/.config/quorvel-export/registry.xml"},
        {"relative", "/home/u", "/home/u/.config/quorvel-export/registry.xml"},
    };
    // A trailing slash on XDG_CONFIG_HOME is dropped, and an empty or relative value is ignored in
    // favour of .config under HOME.
    for (const auto& c : cases) {
        TEnvGuard xdg("XDG_CONFIG_HOME", c.xdg);
        TEnvGuard home("HOME", c.home);
        EXPECT_EQ(TRegistry::DefaultStoreFileName(), c.expected) << c.xdg;
    }
    // Pointing XDG_CONFIG_HOME at the temporary folder makes the default-constructed registry
    // below write where the test can look for the file.
    TEnvGuard xdg("XDG_CONFIG_HOME", dir_.string());
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("K", true));
        reg.WriteInteger("N", 7);
    }
    EXPECT_TRUE(fs::exists(dir_ / "quorvel-export" / "registry.xml"));
}

} // namespace
