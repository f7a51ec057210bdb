#include "framework/SystemEx.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A private temporary folder that TMPDIR points at while the test runs.
class SystemExTempTest : public ::testing::Test {
protected:
    static void Touch(const fs::path& p) { std::ofstream(p) << "x"; }
    TTempFolder folder_{"sysex"};
    std::string root_ = folder_.Path();
    TEnvGuard env_{"TMPDIR", root_};
};

TEST(GetTempDirTest, ReadsTmpdirThenTempThenFallsBack) {
    struct Case {
        const char* tmpdir;
        const char* temp;
        const char* result;
    } cases[] = {
        {"/var/x", "/other", "/var/x"},
        {"/var/x/", nullptr, "/var/x/"}, // as set: no delimiter added or taken
        {nullptr, "/from/temp", "/from/temp"},
        {"", "/from/temp", "/from/temp"},
        {nullptr, nullptr, "/tmp"},
        {"", "", "/tmp"},
    };
    for (const auto& c : cases) {
        TEnvGuard a("TMPDIR", c.tmpdir), b("Temp", c.temp);
        EXPECT_EQ(GetTempDir(), c.result);
    }
}

TEST_F(SystemExTempTest, CreateTempFolderMakesFreshPrivateFolders) {
    std::string a = CreateTempFolder(""), b = CreateTempFolder("");
    EXPECT_NE(a, b);
    for (const auto& f : {a, b}) {
        EXPECT_EQ(fs::path(f).parent_path(), fs::path(root_));
        EXPECT_NE(f.back(), '/');
        ASSERT_TRUE(fs::is_directory(f));
        EXPECT_TRUE(fs::is_empty(f));
        struct stat st {};
        ASSERT_EQ(stat(f.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    // Nothing but the two folders: no temporary file of the same name stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), {}), 2);

    std::string file = MakeTempFileName("pre");
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(fs::file_size(file), 0u);
    EXPECT_EQ(fs::path(file).filename().string().rfind("pre", 0), 0u);
}

// A temporary folder that takes no new folder: the error names it and gives the system's cause.
TEST_F(SystemExTempTest, AnUnusableTemporaryFolderIsNamedWithTheCause) {
    Touch(root_ + "/file");
    TReadOnlyFolder readOnly(root_ + "/ro");
    struct {
        std::string tmpdir;
        std::string cause;
    } cases[] = {
        {root_ + "/missing", "No such file or directory"},
        {root_ + "/file", "Not a directory"},
        {root_ + "/ro", readOnly.Cause()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tmpdir);
        if (c.tmpdir == root_ + "/ro" && !readOnly.Ready()) {
            std::printf("Skipped the read-only temporary folder: %s.\n", readOnly.Why().c_str());
            continue;
        }
        TEnvGuard tmp("TMPDIR", c.tmpdir);
        try {
            CreateTempFolder("qx-");
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Failed to create temporary folder. \"" + c.tmpdir + "\": " + c.cause);
        }
        EXPECT_EQ(MakeTempFileName(""), "");
    }
}

// The count another thread reads while a tree goes: each file and link removed, at any depth, and
// nothing for the folders or for a hidden file left in place.
TEST_F(SystemExTempTest, DeleteDirectoryCountsTheFilesItRemoves) {
    fs::path tree = fs::path(root_) / "counted";
    fs::create_directories(tree / "a" / "b");
    for (const char* name : {"1.xml", "2.xml", "a/3.xml", "a/b/4.xml"})
        Touch(tree / name);
    fs::create_symlink(tree / "nowhere", tree / "a" / "link");
    std::atomic<int64_t> removed{7};
    EXPECT_TRUE(DeleteDirectory(tree.string(), &removed));
    EXPECT_EQ(removed.load(), 7 + 5);

    fs::create_directories(tree);
    Touch(tree / "5.xml");
    Touch(tree / ".hidden");
    removed = 0;
    EXPECT_FALSE(DeleteDirectory(tree.string(), &removed));
    EXPECT_EQ(removed.load(), 1);
}

TEST_F(SystemExTempTest, DeleteDirectoryRemovesTheTreeButNeverFollowsLinks) {
    // Outside the tree: a folder and a file that links inside point at.
    fs::path outside = fs::path(root_) / "outside";
    fs::create_directories(outside / "deep");
    Touch(outside / "keep.txt");
    Touch(outside / "deep" / "keep2.txt");

    struct Case {
        const char* name;
        bool hidden;   // a dot-named entry inside
        bool trailing; // the path given with its trailing "/"
        bool result;
    } cases[] = {
        {"plain", false, false, true},
        {"slash", false, true, true},
        {"hidden", true, false, false},
    };
    for (const auto& c : cases) {
        fs::path tree = fs::path(root_) / c.name;
        fs::create_directories(tree / "a" / "b");
        Touch(tree / "top.txt");
        Touch(tree / "a" / "b" / "leaf.txt");
        fs::permissions(tree / "top.txt", fs::perms::owner_read); // read-only goes too
        fs::create_directory_symlink(outside, tree / "a" / "dirlink");
        fs::create_symlink(outside / "keep.txt", tree / "filelink");
        fs::create_symlink(tree / "nowhere", tree / "dangling");
        if (c.hidden)
            Touch(tree / "a" / ".hidden");
        std::string arg = tree.string() + (c.trailing ? "/" : "");
        EXPECT_EQ(DeleteDirectory(arg), c.result) << c.name;
        EXPECT_EQ(fs::exists(tree), !c.result) << c.name;
        if (c.hidden) {
            // The hidden file and the folders holding it stay; everything else went.
            EXPECT_TRUE(fs::exists(tree / "a" / ".hidden"));
            EXPECT_FALSE(fs::exists(tree / "top.txt"));
            EXPECT_FALSE(fs::exists(tree / "a" / "b"));
            EXPECT_FALSE(fs::exists(fs::symlink_status(tree / "a" / "dirlink")));
        }
        EXPECT_TRUE(fs::exists(outside / "keep.txt")) << c.name;
        EXPECT_TRUE(fs::exists(outside / "deep" / "keep2.txt")) << c.name;
    }
    EXPECT_FALSE(DeleteDirectory(root_ + "/missing"));
    // The path itself a link: neither followed nor emptied.
    fs::create_directory_symlink(outside, fs::path(root_) / "rootlink");
    EXPECT_FALSE(DeleteDirectory(root_ + "/rootlink"));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    // An empty name is not the current folder.
    fs::path cwd = fs::current_path();
    fs::current_path(outside);
    EXPECT_FALSE(DeleteDirectory(""));
    fs::current_path(cwd);
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

class TFakeKeyboard : public TInterfacedObject, public ISystemKeyboard {
    QX_CLASS(TFakeKeyboard, TInterfacedObject, ISystemKeyboard)
public:
    void KeyEvent(uint32_t vk, bool keyUp) override {
        events.push_back((keyUp ? "up " : "down ") + std::to_string(vk));
    }
    bool IsKeyDown(uint32_t vk) override { return vk == down; }
    std::vector<std::string> events;
    uint32_t down = 0;
};

TEST(KeyboardTest, SendTabAndIsAltDownGoThroughTheInstalledKeyboard) {
    // No keyboard installed: nothing happens.
    SetSystemKeyboard(nullptr);
    SendTab(true);
    EXPECT_FALSE(IsAltDown());

    auto kb = MakeIntf<TFakeKeyboard>();
    SetSystemKeyboard(ISystemKeyboardPtr(kb.get()));
    SendTab(true);
    EXPECT_EQ(kb->events, (std::vector<std::string>{"down 9", "up 9"}));
    kb->events.clear();
    SendTab(false);
    EXPECT_EQ(kb->events, (std::vector<std::string>{"down 16", "down 9", "up 9", "up 16"}));
    EXPECT_FALSE(IsAltDown());
    kb->down = VK_MENU;
    EXPECT_TRUE(IsAltDown());
    kb->down = VK_CONTROL;
    EXPECT_FALSE(IsAltDown());
    FinalizeSystemEx();
    EXPECT_FALSE(GetSystemKeyboard());
    InitializeSystemEx();
}

TEST(FormatDateTimeUSTest, UsesEnglishNamesWhateverTheProgramSettings) {
    TFormatSettings saved = FormatSettings;
    FormatSettings.ShortMonthNames = {"jan", "fév", "mar", "avr", "mai", "jui",
                                      "jul", "aoû", "sep", "oct", "nov", "déc"};
    FormatSettings.DateSeparator = '.';
    InitializeSystemEx();
    TDateTime d = EncodeDateTime(2019, 1, 5, 15, 4, 0, 0);
    struct Case {
        const char* format;
        const char* text;
    } cases[] = {
        {"", "05 Jan 2019"},
        {"mm/dd/yyyy", "01/05/2019"},
        {"dddd, mmmm d", "Saturday, January 5"},
        {"ddddd", "1/5/2019"},
        {"t", "3:04 PM"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTimeUS(c.format, d), c.text) << c.format;
    DefaultUSDateFormat = "yyyy-mm-dd";
    EXPECT_EQ(FormatDateTimeUS("", d), "2019-01-05");
    FinalizeSystemEx();
    EXPECT_EQ(DefaultUSDateFormat, "");
    InitializeSystemEx();
    EXPECT_EQ(DefaultUSDateFormat, "dd mmm yyyy");
    FormatSettings = saved;
}

// ---- command-line parameters

TEST(CmdLineParamsTest, ReadsSwitchValues) {
    struct Case {
        const char* text;
        const char* name;
        const char* value;
    } cases[] = {
        {"-g C:\\data\\a.dcf -d main -u clerk", "g", "C:\\data\\a.dcf"},
        {"-g C:\\data\\a.dcf -d main -u clerk", "d", "main"},
        {"-g C:\\data\\a.dcf -d main -u clerk", "u", "clerk"},
        {"-g C:\\data\\a.dcf -d main -u clerk", "p", ""},
        {"-d one -d two", "d", "two"},
        {"-d main -u", "u", ""},
        {"-d main -u", "d", "main"},
        {"-d my-db", "d", "my-db"},
        {"-d \"a -b\"", "d", "\"a"}, // a quoted value is cut at a blank and a dash
        {"-d x -g", "G", ""},        // names compare exactly
        {"-g x -G y", "G", "y"},
        {"prog.exe -d main", "d", "main"}, // text before the first switch is skipped
        {"-d \"two words\" -u a", "d", "two words"},
        {"-d \"say \\\"hi\\\"\"", "d", "say \"hi\""},
        {"-d a -", "d", "a -"}, // a dash at the very end does not start a switch
        {"-d\"x y\"", "d", "x y"},
        {"", "d", ""},
        {"-d \"", "d", ""},
    };
    for (const auto& c : cases) {
        ICmdLineParamsPtr params = MakeAs<ICmdLineParams, TCmdLineParams>(c.text);
        EXPECT_EQ(params->GetValue(c.name), c.value) << c.text << " / " << c.name;
        // Reading again gives the same: every read starts at the beginning.
        EXPECT_EQ(params->GetValue(c.name), c.value) << c.text;
    }
}

TEST(CmdLineParamsTest, RejectsSwitchesWithOtherThanOneDash) {
    for (const char* text : {"--g x", "-g-x y", "-d a --u b"}) {
        ICmdLineParamsPtr params = MakeAs<ICmdLineParams, TCmdLineParams>(text);
        try {
            params->GetValue("d");
            ADD_FAILURE() << text;
        } catch (const EInvalidSwitch& e) {
            EXPECT_EQ(e.Message().rfind("Invalid Switch -", 0), 0u) << e.Message();
        }
    }
    ICmdLineParamsPtr params = MakeAs<ICmdLineParams, TCmdLineParams>("-d a --u b");
    EXPECT_THROW(params->GetValue("d"), EInvalidSwitch);
    try {
        params->GetValue("d");
    } catch (const EInvalidSwitch& e) {
        EXPECT_EQ(e.Message(), "Invalid Switch --u");
    }
    // Still usable afterwards.
    params->SetText("-d ok");
    EXPECT_EQ(params->GetValue("d"), "ok");
}

TEST(CmdLineParamsTest, WritesValuesThatReadBack) {
    struct Case {
        const char* value;
        const char* text; // as written after an empty text, or null to check only the round trip
    } cases[] = {
        {"C:\\My Files\\a.dcf", "-g \"C:\\\\My Files\\\\a.dcf\""},
        {"main", "-g main"},
        {"", "-g"},
        {"word \"quoted\"", "-g \"word \\\"quoted\\\"\""},
        {"C:\\dir\\", nullptr}, // a backslash before the closing quote
        {"a\\\\b", nullptr},    // two backslashes in a row
        {"a\\\"b", nullptr},    // a backslash before a quote
        {"\"", nullptr},
        {"\"x\"", nullptr},
        {" lead", nullptr},
        {"trail\t", nullptr},
        {"my-db", nullptr},
        {"-x", "-g \"-x\""}, // a leading dash is not the next switch
    };
    for (const auto& c : cases) {
        ICmdLineParamsPtr params = MakeAs<ICmdLineParams, TCmdLineParams>("");
        params->Add("g", c.value);
        if (c.text) {
            EXPECT_EQ(params->GetText(), c.text) << c.value;
        }
        EXPECT_EQ(params->GetValue("g"), c.value) << params->GetText();
        // Appended after other switches, and over an earlier occurrence.
        params->SetText("-d main -g old");
        params->SetValue("g", c.value);
        EXPECT_EQ(params->GetValue("g"), c.value) << params->GetText();
        EXPECT_EQ(params->GetValue("d"), "main") << params->GetText();
    }
    ICmdLineParamsPtr params = MakeAs<ICmdLineParams, TCmdLineParams>("-d x");
    try {
        params->Add("g", "a -b");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Switch value \"a -b\" holds a blank followed by a dash");
    }
    EXPECT_EQ(params->GetText(), "-d x");
    params->Clear();
    EXPECT_EQ(params->GetText(), "");
    params->Add("u", "clerk");
    EXPECT_EQ(params->GetText(), "-u clerk");
}

} // namespace
