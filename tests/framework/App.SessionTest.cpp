/*
 * Checks how the session's DCF, database, user and password values are filled: command-line
 * switches come first, and remembered registry values fill whatever the switches leave empty. The
 * remembered password is deciphered with a key kept in the session settings. The fixture points
 * XDG_CONFIG_HOME at a temporary folder so every registry write lands there, and each test starts
 * with an empty command line. TearDown finalises the session and the application events before it
 * clears the command line and the hint. Later tests check how a command line is built from program
 * arguments, and how the lock keys and the status follow the running application.
 */
#include "framework/App.Session.h"

#include "framework/App.Registry.h"
#include "framework/SystemEx.h"
#include "platform/crypto/Cipher.h"
#include "platform/ui/AppEvents.h"
#include "platform/ui/Application.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Key text that Encipher uses for the remembered password; a test deciphers it only when this same
// text is written as PasswordKeySetting.
const std::string kKey = "c2Vzc2lvbi10ZXN0LWtleS10ZXh0LW1hZGUtZm9yLXRoaXMtdGVzdA";

// What the suite's other programs store: base64 of the ciphered text of 32 noise characters and
// the password.
std::string Encipher(const std::string& key, const std::string& password) {
    return Base64Encode(
        TripleDESEncryptCFB(TTripleDESKey::FromKeyText(key), std::string(32, 'n') + password));
}

class AppSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetSessionCommandLine("");
    }
    void TearDown() override {
        FinalizeAppSession();
        FinalizeAppEvents();
        ResetSessionCommandLine();
        Application().SetHint("");
    }
    void Remember(const std::string& name, const std::string& value) {
        TAppRegistry::GetRegistry()->WriteString(name, value, "");
    }
    // Gives the values in the same order as each case's expected vector: DCF, database, user,
    // password.
    std::vector<std::string> Session() {
        return {TAppSession::DCF()->GetValue(), TAppSession::Database()->GetValue(),
                TAppSession::User()->GetValue(), TAppSession::Password()->GetValue()};
    }

    TTempFolder folder_{"qx-session"};
    // Member initialisers run in declaration order, so folder_ already exists when dir_ and the
    // config-home guard read its path.
    fs::path dir_ = folder_.Path();
    TEnvGuard config_{"XDG_CONFIG_HOME", folder_.Path()};
};

TEST_F(AppSessionTest, SwitchesWinAndRememberedValuesFillTheGaps) {
    // Each case shows one rule. A given switch beats a remembered value ("-g b.dcf ... -p pw"). A
    // bare "-p" counts as no password, so "secret" is filled in only when something is remembered.
    // Upper-case "-G" and "-D" set nothing and raise nothing, so the database comes from LastDB.
    struct Case {
        const char* commandLine;
        bool remember;
        std::vector<std::string> expected;
    } cases[] = {
        {"", false, {"", "", "", ""}},
        {"-d main", true, {"/cfg/a.dcf", "main", "clerk", "secret"}},
        {"-g b.dcf -d main -u boss -p pw", true, {"b.dcf", "main", "boss", "pw"}},
        {"-d main -p", true, {"/cfg/a.dcf", "main", "clerk", "secret"}},
        {"-d main -p", false, {"", "main", "", ""}},
        {"-G upper -D upper", true, {"/cfg/a.dcf", "LastDB-value", "clerk", "secret"}},
    };
    for (const auto& c : cases) {
        // Deleting this folder under the config home clears what earlier cases remembered; without
        // it, the case with remember false would still find "clerk".
        fs::remove_all(dir_ / "quorvel-export");
        if (c.remember) {
            Remember("DCF.Default", "/cfg/a.dcf");
            Remember("LastDB", "LastDB-value");
            Remember("LastUser", "clerk");
            Remember("LastPasswd", Encipher(kKey, "secret"));
            // The key goes into the SessionSettingsKey section, not the root section where the
            // remembered values are.
            TAppRegistry::GetRegistry()->WriteString(PasswordKeySetting, kKey, SessionSettingsKey);
        }
        // Loading runs once per case, and the values it sets are read straight back through the
        // session's accessors.
        LoadSessionValues(c.commandLine);
        EXPECT_EQ(Session(), c.expected) << c.commandLine;
    }
}

TEST_F(AppSessionTest, APasswordThatCannotBeDecipheredStaysEmpty) {
    // Stored text that is empty, not base64, or has no key to decipher it leaves the password
    // empty instead of raising. A null stored value means a properly enciphered "secret".
    struct Case {
        const char* stored;
        const char* keySetting;
        const char* expected;
    } cases[] = {
        {"", kKey.c_str(), ""},
        {"not base64 !", kKey.c_str(), ""},
        {nullptr, "", ""}, // no key configured
        {nullptr, kKey.c_str(), "secret"},
    };
    for (const auto& c : cases) {
        fs::remove_all(dir_ / "quorvel-export");
        Remember("LastPasswd", c.stored ? c.stored : Encipher(kKey, "secret"));
        // An empty key setting writes nothing, and the folder removal above has already cleared
        // the key written by the earlier cases.
        if (*c.keySetting)
            TAppRegistry::GetRegistry()->WriteString(PasswordKeySetting, c.keySetting, SessionSettingsKey);
        LoadSessionValues("-d main");
        EXPECT_EQ(TAppSession::Password()->GetValue(), c.expected) << (c.stored ? c.stored : "enciphered");
        // A password that fails to decipher does not stop the database switch from being applied.
        EXPECT_EQ(TAppSession::Database()->GetValue(), "main");
    }
    // The registry is only read.
    std::vector<std::string> names;
    // Only LastPasswd is in the root section: the key was written to its own section, and loading
    // wrote nothing back.
    TAppRegistry::GetRegistry()->GetValueNames(names, "");
    EXPECT_EQ(names, std::vector<std::string>{"LastPasswd"});
}

TEST_F(AppSessionTest, OnlyTheArgumentsAfterTheProgramPathAreRead) {
    // argv[0] is left out of the text even when it contains "--", which would otherwise be refused
    // as a switch. Spaces, quotes, backslashes, empty and padded values come back unchanged after
    // the text is parsed again.
    struct Case {
        std::vector<std::string> argv;
        std::string database;
        std::string user;
    } cases[] = {
        {{"/opt/my--tools/quorvel-export", "-d", "main"}, "main", ""},
        {{"/opt/a-b-c/x", "-d", "my db", "-u", "clerk"}, "my db", "clerk"},
        {{"prog", "-d", "C:\\data\\a", "-u", "a\\\\b"}, "C:\\data\\a", "a\\\\b"},
        {{"prog", "-d", "say \"hi\"", "-u", " padded "}, "say \"hi\"", " padded "},
        {{"prog", "-d", "\"quoted\"", "-u", "\\"}, "\"quoted\"", "\\"},
        {{"prog", "-d", "", "-u", "x"}, "", "x"},
        {{"prog"}, "", ""},
    };
    for (const auto& c : cases) {
        std::string text = CommandLineFromArguments(c.argv);
        EXPECT_EQ(text.find(c.argv[0]), std::string::npos) << text;
        LoadSessionValues(text);
        EXPECT_EQ(TAppSession::Database()->GetValue(), c.database) << text;
        EXPECT_EQ(TAppSession::User()->GetValue(), c.user) << text;
    }
    // A malformed switch among the arguments still stops the start.
    EXPECT_THROW(LoadSessionValues(CommandLineFromArguments({"prog", "--d", "main"})), EInvalidSwitch);
    // With no argument, LoadSessionValues reads the arguments stored by SetSessionArguments, and
    // again skips the program path.
    const char* argv[] = {"/opt/x--y/prog", "-d", "from main", nullptr};
    SetSessionArguments(3, argv);
    LoadSessionValues();
    EXPECT_EQ(TAppSession::Database()->GetValue(), "from main");
    // Resetting empties the stored command line, so a later load finds no switches.
    ResetSessionCommandLine();
    EXPECT_EQ(SessionCommandLine(), "");
}

TEST_F(AppSessionTest, CommandsKeepLockFlagsAndStatusUpToDate) {
    SetSessionCommandLine("-u clerk");
    // Initialising reads the command line set just above, so the user value is already "clerk".
    InitializeAppSession();
    EXPECT_EQ(TAppSession::User()->GetValue(), "clerk");

    // Without a display the locks read as off; a key press sets the flag and is swallowed.
    TAppSession::NumLock()->SetValue(true);
    TAppSession::CapsLock()->SetValue(true);
    // DispatchMessage returns true when the session's lock commands take the key press; both flags
    // then read as off, since no display reports a lock state.
    for (uint32_t vk : {VK_NUMLOCK, VK_CAPITAL}) {
        TMsg msg;
        msg.Message = WM_KEYDOWN;
        msg.WParam = vk;
        EXPECT_TRUE(TApplicationEvents::DispatchMessage(msg)) << vk;
    }
    EXPECT_FALSE(TAppSession::NumLock()->GetValue());
    EXPECT_FALSE(TAppSession::CapsLock()->GetValue());

    // The test program's block has a product name and no edition, like the program's own.
    Application().SetHint("Export the selected documents");
    EXPECT_EQ(TAppSession::Status()->GetValue(), "Export the selected documents");
    Application().SetHint("");
    // An empty hint turns the status back to the product name, followed by a space and the empty
    // edition.
    EXPECT_EQ(TAppSession::Status()->GetValue(), "Quorvel Export ");

    // Finalisation takes the commands back: a key press goes through again.
    FinalizeAppSession();
    TMsg msg;
    msg.Message = WM_KEYDOWN;
    msg.WParam = VK_NUMLOCK;
    // Once the commands are finalised, nothing takes the key press, and the session values are
    // emptied.
    EXPECT_FALSE(TApplicationEvents::DispatchMessage(msg));
    EXPECT_EQ(TAppSession::User()->GetValue(), "");
}

} // namespace
