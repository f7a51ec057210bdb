/*
 * Runs TFireBirdServerProperties against a local FTP test server. The fixture makes the db and
 * backups folders and fills the FTP parameters with the server's port and a password enciphered
 * under kKey. The tests cover listing database files, choosing a free file name, and storing,
 * fetching and deleting backups. Each operation connects, does its work and leaves the client
 * disconnected, which ExpectDisconnected checks after every step.
 */
#include "framework/DB.ServerProperties.h"

#include "framework/FTP.Transfer.h"
#include "tests/framework/DBServerTestEnvironment.h"
#include "tests/platform/ftp/FTPTestServer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utime.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kKey = "bk-key";

class DBServerPropertiesOverFTP : public ::testing::Test {
protected:
    // The password is enciphered with the same key stored as ServerPasswordKey, so the properties
    // must decipher it with that setting to log in.
    void SetUp() override {
        env_.SetSetting("ServerPasswordKey", kKey);
        env_.SetSetting("FTPConnectTimeout", 5000);
        fs::create_directories(server_.PathOf("db"));
        fs::create_directories(server_.PathOf("backups"));
        InitializeFTPTransfer();
        properties_.SetParamsText(Format("DatabaseFolder=db\nServerBackupFolder=backups\nHasFTPAccess=Yes\n"
                                         "FTPAccessBackupFile=Yes\nFTPUser=%s\nFTPPortNo=%d",
                                         qxtest::kFTPUser, server_.Port()));
        properties_.Params.SetValues("FTPPassword", qxtest::Encipher(kKey, qxtest::kFTPPassword));
    }

    void ExpectDisconnected() const {
        EXPECT_EQ(FTPStatus(), "Disconnected");
        EXPECT_FALSE(FTPClient().Connected());
    }

    // The server's folder is made before the temporary folder is redirected.
    qxtest::TFTPTestServer server_;
    qxtest::TDBServerEnvironment env_;
    // Members are built in declaration order, so the server exists before the environment and the
    // properties.
    TFireBirdServerProperties properties_{"TCP", "127.0.0.1"};
};

TEST_F(DBServerPropertiesOverFTP, ListsTheDatabaseFolder) {
    server_.WriteFile("db/ACC-0001.FDB", "12345");
    server_.WriteFile("db/acc-0002.fdb", "");
    // tm_year counts from 1900 and tm_mon from 0, so this is 3 March 2008 at noon UTC. The list
    // writes it day first as 03/03/2008.
    std::tm tm{};
    tm.tm_year = 108;
    tm.tm_mon = 2;
    tm.tm_mday = 3;
    tm.tm_hour = 12;
    const utimbuf times{timegm(&tm), timegm(&tm)};
    ASSERT_EQ(::utime(server_.PathOf("db/ACC-0001.FDB").c_str(), &times), 0);

    const std::string list = properties_.GetDatabaseFileList();
    EXPECT_NE(list.find("ACC-0001.FDB,5,03/03/2008\r\n"), std::string::npos) << list;
    EXPECT_NE(list.find("acc-0002.fdb,0,"), std::string::npos) << list;
    ExpectDisconnected();

    DBManager().SetDatabaseName("ACC");
    DBManager().SetServerProperties(std::make_unique<TFireBirdServerProperties>());
    // ACC-0001.FDB and acc-0002.fdb both count as taken despite their case, so the next free
    // number is 0003.
    EXPECT_EQ(properties_.GetFreeDatabaseFileName(), "ACC-0003.FDB");
    ExpectDisconnected();

    // A refused login is no error here: the list is empty and the status tells why.
    properties_.Params.SetValues("FTPPassword", qxtest::Encipher(kKey, "wrong"));
    EXPECT_EQ(properties_.GetDatabaseFileList(), "");
    EXPECT_TRUE(FTPStatus().starts_with("530 ")) << FTPStatus();
}

TEST_F(DBServerPropertiesOverFTP, StoresOpensAndDeletesBackups) {
    std::istringstream data("database bytes");
    std::string name = "C:\\x\\ACC.FDB";
    // The Windows-style path is reduced to its file name, and a suffix ending ".gbk" is added. The
    // name passed in is replaced by the stored one.
    properties_.StoreBackup(data, name);
    EXPECT_TRUE(name.starts_with("ACC.FDB-") && name.ends_with(".gbk")) << name;
    EXPECT_EQ(server_.ReadFile("backups/" + name), "database bytes");
    EXPECT_EQ(properties_.GetBackupFilePath(name), "backups/" + name);
    ExpectDisconnected();

    // Opening a backup downloads it into the temporary folder, and the copy stays there after the
    // stream is released.
    auto stream = properties_.OpenBackupFile(name);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*stream), {}), "database bytes");
    stream.reset();
    EXPECT_EQ(qxtest::ReadFile(env_.Tmp() + "/" + name), "database bytes");
    ExpectDisconnected();

    // A second opening fetches the backup again over the earlier temporary copy, also while a
    // stream on that copy is still open.
    auto first = properties_.OpenBackupFile(name);
    ASSERT_NE(first, nullptr);
    server_.WriteFile("backups/" + name, "newer bytes");
    auto second = properties_.OpenBackupFile(name);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*second), {}), "newer bytes");
    // The first stream still reads the old bytes, so the refetch did not rewrite the file that
    // stream had open.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*first), {}), "database bytes");
    first.reset();
    second.reset();
    EXPECT_EQ(qxtest::ReadFile(env_.Tmp() + "/" + name), "newer bytes");
    ExpectDisconnected();

    // Deleting removes both the remote backup and its temporary copy.
    EXPECT_TRUE(properties_.DeleteBackupFile(name));
    EXPECT_FALSE(fs::exists(server_.PathOf("backups/" + name)));
    EXPECT_FALSE(fs::exists(env_.Tmp() + "/" + name));
    ExpectDisconnected();
    // A remote file that is gone is the server's error, raised after disconnecting.
    EXPECT_THROW(properties_.DeleteBackupFile(name), EFTPError);
    ExpectDisconnected();
}

TEST_F(DBServerPropertiesOverFTP, UnreachableServerSkipsTheTransfer) {
    properties_.Params.SetValues("FTPPassword", qxtest::Encipher(kKey, "wrong"));
    server_.WriteFile("backups/ACC.gbk", "remote");
    // With the login refused, no transfer happens: open gives null, delete gives false, the remote
    // file stays and nothing is written locally.
    EXPECT_EQ(properties_.OpenBackupFile("ACC.gbk"), nullptr);
    EXPECT_FALSE(properties_.DeleteBackupFile("ACC.gbk"));
    EXPECT_TRUE(fs::exists(server_.PathOf("backups/ACC.gbk")));
    EXPECT_TRUE(fs::is_empty(env_.Tmp()));

    // A backup that was not stored does not come back with a backup name.
    std::istringstream data("database bytes");
    std::string name = "ACC.FDB";
    try {
        properties_.StoreBackup(data, name);
        FAIL() << "an unstored backup passed for stored";
    } catch (const EDBServerError& e) {
        EXPECT_NE(e.Message().find("530"), std::string::npos) << e.Message();
    }
    // The name is left as given, and the backups folder still holds only the one file written
    // above.
    EXPECT_EQ(name, "ACC.FDB");
    EXPECT_EQ(std::distance(fs::directory_iterator(server_.PathOf("backups")), fs::directory_iterator()), 1);
}

} // namespace
