/*
 * Tests the FTP transfer functions against a local test server: connecting, listing, uploading,
 * downloading and deleting, and the status text each step leaves. TConfigFolder points
 * XDG_CONFIG_HOME at a fresh folder and writes settings such as FTPConnectTimeout into it. The
 * fixture starts the FTP layer and makes a local download folder before each test, then finalizes
 * the layer after it. Transfers report failure by returning false or empty text, or by raising
 * EFTPError when the server answers with an error.
 */
#include "framework/FTP.Transfer.h"

#include "framework/DB.Settings.h"
#include "platform/registry/Registry.h"
#include "tests/platform/ftp/FTPTestServer.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utime.h>

namespace fs = std::filesystem;
using qxtest::TFTPTestServer;

namespace {

// Points the per-user configuration at a fresh folder for the test's lifetime.
class TConfigFolder {
public:
    // Opening the key with true creates it if missing, so a setting can be written into the fresh
    // folder.
    void SetInteger(const std::string& name, int value) {
        TRegistry registry(HKEY_CURRENT_USER);
        registry.OpenKey(std::string("\\") + DBServerSettingsKey, true);
        registry.WriteInteger(name, value);
    }
    const std::string& Folder() const { return folder_.Path(); }

private:
    TTempFolder folder_{"qx-config"};
    // Declared after folder_, so the folder exists before the variable is pointed at it.
    TEnvGuard config_{"XDG_CONFIG_HOME", folder_.Path()};
};

void SetModified(const std::string& path, int year, int month, int day) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    // Noon UTC keeps the calendar day the same in time zones within twelve hours of UTC.
    tm.tm_hour = 12;
    const utimbuf times{timegm(&tm), timegm(&tm)};
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

class FTPTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeFTPTransfer();
        local_ = config_.Folder() + "/local";
        fs::create_directories(local_);
    }
    void TearDown() override { FinalizeFTPTransfer(); }

    bool Connect(const char* password = qxtest::kFTPPassword) {
        return FTPConnect("127.0.0.1", qxtest::kFTPUser, password, server_.Port());
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    TConfigFolder config_;
    TFTPTestServer server_;
    std::string local_;
};

// Without a connection every transfer fails without touching either side, and the status stays
// empty.
TEST_F(FTPTransferTest, TransfersNeedAConnection) {
    server_.WriteFile("a.txt", "a");
    std::istringstream data("x");
    EXPECT_FALSE(FTPGet("a.txt", local_ + "/a.txt"));
    EXPECT_FALSE(FTPPut(data, "b.txt"));
    EXPECT_FALSE(FTPDelete("a.txt"));
    EXPECT_EQ(FTPListDir("", "*.*"), "");
    EXPECT_FALSE(fs::exists(local_ + "/a.txt"));
    EXPECT_FALSE(fs::exists(server_.PathOf("b.txt")));
    EXPECT_TRUE(fs::exists(server_.PathOf("a.txt")));
    EXPECT_EQ(FTPStatus(), "");
}

TEST_F(FTPTransferTest, ConnectAndDisconnectReportTheirOutcome) {
    ASSERT_TRUE(Connect());
    EXPECT_EQ(FTPStatus(), "Connection Establish");
    EXPECT_TRUE(FTPClient().Connected());
    // Connecting again replaces the earlier connection.
    ASSERT_TRUE(Connect());
    FTPDisconnect();
    EXPECT_EQ(FTPStatus(), "Disconnected");
    EXPECT_FALSE(FTPClient().Connected());
    FTPDisconnect();
    EXPECT_EQ(FTPStatus(), "Disconnected");

    // A refused login leaves the server's reply as the status, including its trailing CR LF. The
    // "multiline" user shows that continuation lines are kept in full.
    EXPECT_FALSE(Connect("wrong password"));
    EXPECT_TRUE(FTPStatus().starts_with("530 ")) << FTPStatus();
    EXPECT_TRUE(FTPStatus().ends_with("\r\n")) << FTPStatus();
    EXPECT_GT(FTPStatus().size(), 6u);
    EXPECT_FALSE(FTPConnect("127.0.0.1", "multiline", "x", server_.Port()));
    EXPECT_EQ(FTPStatus(), "530 Login refused.\r\n Second line\r\nGoodbye.\r\n");
    // A failed connect leaves an unconnected client that a disconnect leaves alone.
    FTPDisconnect();
    EXPECT_TRUE(FTPStatus().starts_with("530 "));
    ASSERT_TRUE(Connect());

    // Ports outside 1 to 65535 and a password containing CR LF raise EFTPError.
    EXPECT_THROW((void)FTPConnect("127.0.0.1", "u", "p", 70000), EFTPError);
    EXPECT_THROW((void)FTPConnect("127.0.0.1", "u", "p", 0), EFTPError);
    EXPECT_THROW((void)FTPConnect("127.0.0.1", "u", "p\r\nDELE x", server_.Port()), EFTPError);
}

TEST_F(FTPTransferTest, SilentServerGivesConnectionTimeout) {
    qxtest::TSilentServer silent;
    // Lowers the connect timeout to 300 ms through the settings, so the silent server fails fast
    // with the timeout status.
    config_.SetInteger("FTPConnectTimeout", 300);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(FTPConnect("127.0.0.1", "u", "p", silent.Port()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(FTPStatus(), "Connection timeout.");
    EXPECT_FALSE(FTPClient().Connected());
}

TEST_F(FTPTransferTest, UploadListDownloadDelete) {
    ASSERT_TRUE(Connect());
    std::istringstream data(std::string(1024, 'z'));
    ASSERT_TRUE(FTPPut(data, "my file.gbk"));
    ASSERT_EQ(fs::file_size(server_.PathOf("my file.gbk")), 1024u);
    SetModified(server_.PathOf("my file.gbk"), 2008, 3, 3);
    server_.WriteFile("other.fdb", "12345");
    SetModified(server_.PathOf("other.fdb"), 2011, 12, 31);
    fs::create_directories(server_.PathOf("sub"));
    SetModified(server_.PathOf("sub"), 2010, 1, 2);

    const std::string all = FTPListDir("", "*.*");
    std::vector<std::string> lines;
    // The lines are split on CR LF and sorted, because the listing's order is not checked.
    for (size_t start = 0, end; (end = all.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(all.substr(start, end - start));
    std::sort(lines.begin(), lines.end());
    ASSERT_EQ(lines.size(), 3u) << all;
    // A name containing a space is quoted. Each line is name, size in bytes and date as
    // day/month/year.
    EXPECT_EQ(lines[0], "\"my file.gbk\",1024,03/03/2008");
    EXPECT_EQ(lines[1], "other.fdb,5,31/12/2011");
    // Folders are listed like files, with the size the server gives them.
    EXPECT_TRUE(lines[2].starts_with("sub,") && lines[2].ends_with(",02/01/2010")) << lines[2];
    // The "*.FDB" mask matches "other.fdb" without regard to case.
    EXPECT_EQ(FTPListDir("", "*.FDB"), "other.fdb,5,31/12/2011\r\n");

    ASSERT_TRUE(FTPGet("my file.gbk", local_ + "/copy.gbk"));
    EXPECT_EQ(Read(local_ + "/copy.gbk"), std::string(1024, 'z'));
    std::ofstream(local_ + "/kept.gbk") << "mine";
    try {
        // An existing local file is never overwritten: the download raises the message below and
        // "mine" stays.
        FTPGet("my file.gbk", local_ + "/kept.gbk");
        FAIL() << "an existing local file was replaced";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Destination file already exists.");
    }
    EXPECT_EQ(Read(local_ + "/kept.gbk"), "mine");
    // A missing remote file raises EFTPError and leaves no partial local file.
    EXPECT_THROW(FTPGet("missing.gbk", local_ + "/missing.gbk"), EFTPError);
    EXPECT_FALSE(fs::exists(local_ + "/missing.gbk"));

    ASSERT_TRUE(FTPDelete("my file.gbk"));
    EXPECT_FALSE(fs::exists(server_.PathOf("my file.gbk")));
    EXPECT_THROW(FTPDelete("my file.gbk"), EFTPError);
    FTPDisconnect();
    FTPDisconnect();
    EXPECT_EQ(FTPStatus(), "Disconnected");
}

} // namespace
