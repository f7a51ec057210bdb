/*
 * Checks the server properties classes. Operations a kind does not provide raise EAbstractError.
 * Settings are read from the Params list, and stored passwords are deciphered with the
 * ServerPasswordKey setting. The tests also cover how database paths and file filters are built,
 * the database folder listing, the search for the next free numbered file name, and backup paths
 * and files. Backups may sit in the temporary, server or network folder, depending on Protocol and
 * FTP access. Each test owns a TDBServerEnvironment, whose temporary folder, made folders and
 * settings the backup and password tests use.
 */
#include "framework/DB.ServerProperties.h"

#include "framework/FWCommon.h"
#include "platform/rtl/DateUtils.h"
#include "tests/framework/DBServerTestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <utime.h>

namespace fs = std::filesystem;
using qxtest::ReadFile;
using qxtest::WriteFile;

namespace {

// Sets both access and modification times to noon local time on the given day.
void SetModified(const std::string& path, int year, int month, int day) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = 12;
    // -1 lets mktime work out daylight saving itself; noon keeps a one-hour shift from moving the
    // file to another day.
    tm.tm_isdst = -1;
    const time_t when = std::mktime(&tm);
    const utimbuf times{when, when};
    ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
}

class DBServerPropertiesTest : public ::testing::Test {
protected:
    qxtest::TDBServerEnvironment env_;
};

TEST_F(DBServerPropertiesTest, MissingOperationsRaiseAbstractError) {
    TOracleServerProperties oracle;
    TSQLiteServerProperties sqlite;
    TMSSQLServerProperties mssql;
    TCustomIBServerProperties custom;
    std::istringstream stream("x");
    std::string name = "x";
    // All fourteen operations are declared on TDBServerProperties; each lambda calls one of them
    // through the base, so every class is checked by the same list.
    const std::vector<std::pair<const char*, std::function<void(TDBServerProperties&)>>> calls = {
        {"GetDatabaseFileList", [](TDBServerProperties& p) { p.GetDatabaseFileList(); }},
        {"GetDatabaseFolder", [](TDBServerProperties& p) { p.GetDatabaseFolder(); }},
        {"SetDatabaseFolder", [](TDBServerProperties& p) { p.SetDatabaseFolder("x"); }},
        {"GetFileFilter", [](TDBServerProperties& p) { p.GetFileFilter(); }},
        {"GetDatabaseFileExt", [](TDBServerProperties& p) { p.GetDatabaseFileExt(); }},
        {"GetDBAPassword", [](TDBServerProperties& p) { p.GetDBAPassword(); }},
        {"GetDBAUser", [](TDBServerProperties& p) { p.GetDBAUser(); }},
        {"DeleteBackupFile", [](TDBServerProperties& p) { p.DeleteBackupFile("x"); }},
        {"GetDatabasePath", [](TDBServerProperties& p) { p.GetDatabasePath("x", true, true); }},
        {"OpenBackupFile", [](TDBServerProperties& p) { p.OpenBackupFile("x"); }},
        {"GetFreeDatabaseFileName", [](TDBServerProperties& p) { p.GetFreeDatabaseFileName(); }},
        {"StoreBackup", [&](TDBServerProperties& p) { p.StoreBackup(stream, name); }},
        {"SetDefaults", [](TDBServerProperties& p) { p.SetDefaults(); }},
        {"GetBackupFilePath", [](TDBServerProperties& p) { p.GetBackupFilePath("x"); }},
    };
    // The Oracle and SQLite properties provide none of the fourteen.
    for (TDBServerProperties* p : std::vector<TDBServerProperties*>{&oracle, &sqlite})
        for (const auto& [operation, call] : calls)
            EXPECT_THROW(call(*p), EAbstractError) << p->ClassName() << "." << operation;
    // Microsoft SQL answers three of them and leaves the rest.
    EXPECT_EQ(mssql.GetDatabaseFolder(), "");
    EXPECT_EQ(mssql.GetDBAPassword(), "");
    EXPECT_EQ(mssql.GetDBAUser(), "sa");
    for (const auto& [operation, call] : calls) {
        const std::string op = operation;
        if (op == "GetDatabaseFolder" || op == "GetDBAPassword" || op == "GetDBAUser")
            continue;
        EXPECT_THROW(call(mssql), EAbstractError) << "TMSSQLServerProperties." << operation;
    }
    // TCustomIBServerProperties answers the DBA user but has no file extension.
    EXPECT_THROW(custom.GetDatabaseFileExt(), EAbstractError);
    EXPECT_EQ(custom.GetDBAUser(), "SYSDBA");
    // The properties text is every kind's.
    sqlite.SetParamsText("A=1\nB=two words");
    // Lines come back separated by CRLF, the last one included, and Values finds the key without
    // regard to case.
    EXPECT_EQ(sqlite.GetParamsText(), "A=1\r\nB=two words\r\n");
    EXPECT_EQ(sqlite.Params.Values("b"), "two words");
}

TEST_F(DBServerPropertiesTest, ReadsPropertyKeys) {
    struct TCase {
        const char* value; // null: the key is missing
        bool flag;
        int port;
    };
    // With a key missing or unreadable, the port is 21. "$10" reads as 16 yet gives false for the
    // flags, while "-5" and "2121" give true. " 21x" reads as neither.
    const TCase cases[] = {
        {nullptr, false, 21}, {"Yes", true, 21},  {"y", true, 21},     {"TRUE", true, 21},   {"1", true, 1},
        {"-5", true, -5},     {"0", false, 0},    {"No", false, 21},   {"maybe", false, 21}, {"", false, 21},
        {"2121", true, 2121}, {"$10", false, 16}, {" 21x", false, 21},
    };
    for (const TCase& c : cases) {
        // A fresh object for each case, so no earlier case's keys are left behind.
        TFireBirdServerProperties p;
        if (c.value) {
            p.Params.Add(std::string("HasFTPAccess=") + c.value);
            p.Params.Add(std::string("FTPAccessBackupFile=") + c.value);
            p.Params.Add(std::string("FTPPortNo=") + c.value);
        }
        const std::string shown = c.value ? c.value : "(missing)";
        EXPECT_EQ(p.HasFTPAccess(), c.flag) << shown;
        EXPECT_EQ(p.FTPAccessBackupFile(), c.flag) << shown;
        EXPECT_EQ(p.FTPPortNo(), c.port) << shown;
    }

    TFireBirdServerProperties p;
    p.SetParamsText("DatabaseFolder=/data/db\nServerBackupFolder=/bk\nNetworkBackupFolder=/mnt/net\n"
                    "FTPUser=backup user");
    EXPECT_EQ(p.GetDatabaseFolder(), "/data/db");
    EXPECT_EQ(p.ServerBackupFolder(), "/bk");
    EXPECT_EQ(p.NetworkBackupFolder(), "/mnt/net");
    EXPECT_EQ(p.FTPUser(), "backup user");
    p.SetDatabaseFolder("/other");
    EXPECT_EQ(p.Params.Values("DatabaseFolder"), "/other");
    // Still four entries: SetDatabaseFolder replaced the DatabaseFolder value instead of adding a
    // line.
    EXPECT_EQ(p.Params.Count(), 4);
    // Nothing stored, nothing to decipher: no key needed.
    EXPECT_EQ(p.FTPPassword(), "");
    // The fixture has no key configured here; empty stored values still read as empty.
    EXPECT_EQ(p.SYSDBAPassword(), "");
}

TEST_F(DBServerPropertiesTest, DeciphersPasswordsWithTheConfiguredKey) {
    TFireBirdServerProperties p;
    p.Params.SetValues("FTPPassword", qxtest::Encipher("k3y-42", "ftp secret"));
    p.Params.SetValues("SYSDBAPassword", qxtest::Encipher("k3y-42", "dba secret"));
    // Without the key setting the stored values cannot be read, and say so.
    try {
        // The stored value is there but ServerPasswordKey is not set, so reading it must raise
        // EDBServerSettingError.
        p.FTPPassword();
        FAIL() << "deciphered without a key";
    } catch (const EDBServerSettingError& e) {
        // The message names the setting that is missing.
        EXPECT_NE(e.Message().find("ServerPasswordKey"), std::string::npos) << e.Message();
    }
    env_.SetSetting("ServerPasswordKey", "k3y-42");
    EXPECT_EQ(p.FTPPassword(), "ftp secret");
    EXPECT_EQ(p.SYSDBAPassword(), "dba secret");
    // GetDBAPassword returns the deciphered SYSDBAPassword when one is stored.
    EXPECT_EQ(p.GetDBAPassword(), "dba secret");

    TFireBirdServerProperties none;
    EXPECT_EQ(none.GetDBAPassword(), "");
    env_.SetSetting("DefaultDBAPassword", "from settings");
    // With no SYSDBAPassword stored, GetDBAPassword falls back to the DefaultDBAPassword setting,
    // and to empty text when that is unset too.
    EXPECT_EQ(none.GetDBAPassword(), "from settings");
    // The stored password still wins over the setting.
    EXPECT_EQ(p.GetDBAPassword(), "dba secret");

    p.Params.SetValues("SYSDBAPassword", "not base64 !");
    // Unlike the session password, text that is not base64 raises here instead of giving empty
    // text.
    EXPECT_THROW(p.SYSDBAPassword(), Exception);
}

TEST_F(DBServerPropertiesTest, BuildsDatabasePaths) {
    struct TCase {
        const char* folder;
        const char* protocol;
        const char* name;
        bool addExt, withFolder;
        const char* expected;
    };
    // "TCP" puts "srv:" in front. "tcp" is not taken as TCP, so it builds a local path. The
    // separator follows the folder's own: "\" for "C:\Data" and "/" otherwise. A trailing
    // separator is not doubled. "ACC.GDB" keeps its extension, and an empty folder gives just the
    // file name.
    const TCase cases[] = {
        {"C:\\Data", "TCP", "ACC", true, true, "srv:C:\\Data\\ACC.FDB"},
        {"C:\\Data", "Local", "ACC", true, true, "C:\\Data\\ACC.FDB"},
        {"C:\\Data\\", "Local", "ACC", true, true, "C:\\Data\\ACC.FDB"},
        {"C:\\Data", "Local", "ACC", false, true, "C:\\Data\\ACC"},
        {"C:\\Data", "Local", "ACC.GDB", true, true, "C:\\Data\\ACC.GDB"},
        {"C:\\Data", "TCP", "ACC", true, false, "srv:ACC.FDB"},
        {"/data/db", "Local", "ACC", true, true, "/data/db/ACC.FDB"},
        {"/data/db/", "TCP", "ACC", true, true, "srv:/data/db/ACC.FDB"},
        {"db", "Local", "ACC", true, true, "db/ACC.FDB"},
        {"", "Local", "ACC", true, true, "ACC.FDB"},
        {"/data", "tcp", "ACC", true, true, "/data/ACC.FDB"},
    };
    for (const TCase& c : cases) {
        TFireBirdServerProperties p(c.protocol, "srv");
        p.SetDatabaseFolder(c.folder);
        EXPECT_EQ(p.GetDatabasePath(c.name, c.addExt, c.withFolder), c.expected)
            << c.folder << " " << c.protocol;
    }
    TInterbaseServerProperties interbase("Local", "");
    interbase.SetDatabaseFolder("/data");
    // TInterbaseServerProperties builds the same way, with IDB as the extension.
    EXPECT_EQ(interbase.GetDatabasePath("ACC", true, true), "/data/ACC.IDB");

    DBManager().SetFileTypeDescription("Firebird Database");
    // The filter puts the manager's description in front of the extension pattern and ends with an
    // all-files entry.
    EXPECT_EQ(TFireBirdServerProperties().GetFileFilter(),
              "Firebird Database (*.FDB)|*.FDB|All Files(*.*)|*.*");

    TFireBirdServerProperties defaults("TCP", "srv");
    // SetDefaults switches Protocol back to "Local" and sets the folder to DB under the program's
    // folder.
    defaults.SetDefaults();
    EXPECT_EQ(defaults.Protocol, "Local");
    EXPECT_EQ(defaults.GetDatabaseFolder(), GetAppFolder() + "DB");
}

TEST_F(DBServerPropertiesTest, ListsPlainFilesOfTheDatabaseFolder) {
    const std::string folder = env_.MakeFolder("db");
    WriteFile(folder + "/ACC-0001.FDB", "12345");
    // Each file gets its own date, so the listing is checked for day/month/year order.
    SetModified(folder + "/ACC-0001.FDB", 2008, 3, 3);
    WriteFile(folder + "/my file.fdb", "");
    SetModified(folder + "/my file.fdb", 2019, 1, 5);
    WriteFile(folder + "/.hidden", "h");
    WriteFile(folder + "/readonly.fdb", "r");
    ::chmod((folder + "/readonly.fdb").c_str(), 0444);
    fs::create_directories(folder + "/sub");
    // A subfolder and a link are added next to the hidden and read-only files; none of these four
    // appears in the listing.
    fs::create_symlink(folder + "/ACC-0001.FDB", folder + "/link.fdb");

    TFireBirdServerProperties p;
    p.SetDatabaseFolder(folder);
    // Each line holds the name, the size in bytes and the modification date. A name with a space
    // is quoted.
    EXPECT_EQ(p.GetDatabaseFileList(), "ACC-0001.FDB,5,03/03/2008\r\n\"my file.fdb\",0,05/01/2019\r\n");
    // A folder written with "\" is the same folder here.
    std::string windowsStyle = folder;
    std::replace(windowsStyle.begin(), windowsStyle.end(), '/', '\\');
    p.SetDatabaseFolder(windowsStyle);
    // A folder written with "\" gives the same listing.
    EXPECT_EQ(p.GetDatabaseFileList(), "ACC-0001.FDB,5,03/03/2008\r\n\"my file.fdb\",0,05/01/2019\r\n");
    // TCP without FTP access lists the folder as a local one too.
    p.Protocol = "TCP";
    p.Params.SetValues("HasFTPAccess", "No");
    EXPECT_EQ(p.GetDatabaseFileList(), "ACC-0001.FDB,5,03/03/2008\r\n\"my file.fdb\",0,05/01/2019\r\n");
    p.SetDatabaseFolder(folder + "/missing");
    // A folder that does not exist gives an empty listing instead of raising.
    EXPECT_EQ(p.GetDatabaseFileList(), "");
}

TEST_F(DBServerPropertiesTest, FindsFreeDatabaseFileNames) {
    const std::string folder = env_.MakeFolder("db");
    auto& manager = DBManager();
    manager.SetDatabaseName("ACC");
    TFireBirdServerProperties p;
    p.SetDatabaseFolder(folder);
    // Until the manager has server properties, no free name can be built, and the call raises.
    try {
        p.GetFreeDatabaseFileName();
        FAIL() << "no server properties on the manager, yet a name";
    } catch (const EDBServerError& e) {
        EXPECT_NE(e.Message().find("server properties"), std::string::npos) << e.Message();
    }
    manager.SetServerProperties(std::make_unique<TFireBirdServerProperties>());
    // Names follow the pattern name-NNNN plus the extension, counting from 0001.
    EXPECT_EQ(p.GetFreeDatabaseFileName(), "ACC-0001.FDB");
    WriteFile(folder + "/ACC-0001.FDB", "");
    WriteFile(folder + "/acc-0002.fdb", "");
    WriteFile(folder + "/ACC-0004.FDB", "");
    // Existing names are matched without case, so "acc-0002.fdb" takes 0002. The lowest free
    // number, 0003, is chosen even though 0004 is taken.
    EXPECT_EQ(p.GetFreeDatabaseFileName(), "ACC-0003.FDB");
    // The extension is that of the manager's server.
    manager.SetServerProperties(std::make_unique<TInterbaseServerProperties>());
    // With Interbase on the manager, the same folder gives "ACC-0001.IDB", since no IDB file
    // exists there.
    EXPECT_EQ(p.GetFreeDatabaseFileName(), "ACC-0001.IDB");

    manager.SetServerProperties(std::make_unique<TFireBirdServerProperties>());
    for (int n = 1; n <= 9999; ++n)
        WriteFile(folder + Format("/ACC-%.4d.FDB", n), "");
    // When all 9999 numbers are taken, the result is empty text.
    EXPECT_EQ(p.GetFreeDatabaseFileName(), "");
}

TEST_F(DBServerPropertiesTest, BuildsBackupPathsInsideTheirFolders) {
    struct TCase {
        const char* protocol;
        const char* ftpAccess;
        const char* expected; // "~" stands for the temporary folder
    };
    // Local, and any protocol other than TCP, use the temporary folder. TCP uses
    // ServerBackupFolder when FTPAccessBackupFile is true and NetworkBackupFolder when it is
    // false.
    const TCase cases[] = {
        {"Local", "Yes", "~/ACC.gbk"},
        {"TCP", "Yes", "/srv/backups/ACC.gbk"},
        {"TCP", "No", "/mnt/net/ACC.gbk"},
        {"Oracle", "Yes", "~/ACC.gbk"},
    };
    for (const TCase& c : cases) {
        TFireBirdServerProperties p(c.protocol, "srv");
        p.SetParamsText(std::string("ServerBackupFolder=/srv/backups\nNetworkBackupFolder=/mnt/net\n"
                                    "FTPAccessBackupFile=") +
                        c.ftpAccess);
        std::string expected = c.expected;
        // A leading "~" is replaced by the environment's temporary folder.
        if (expected[0] == '~')
            expected = env_.Tmp() + expected.substr(1);
        EXPECT_EQ(p.GetBackupFilePath("ACC.gbk"), expected) << c.protocol << " " << c.ftpAccess;
    }
    TFireBirdServerProperties relative("TCP", "srv");
    relative.SetParamsText("ServerBackupFolder=backups\nFTPAccessBackupFile=T");
    // A relative server folder stays relative.
    EXPECT_EQ(relative.GetBackupFilePath("ACC.gbk"), "backups/ACC.gbk");
    relative.SetParamsText("ServerBackupFolder=\nFTPAccessBackupFile=T");
    // An empty server folder gives the bare file name.
    EXPECT_EQ(relative.GetBackupFilePath("ACC.gbk"), "ACC.gbk");
    relative.SetParamsText("FTPAccessBackupFile=F");
    // TCP without FTP access and with no NetworkBackupFolder raises, unlike the empty server
    // folder above.
    EXPECT_THROW(relative.GetBackupFilePath("ACC.gbk"), EDBServerError);

    // A name given with a folder stands for its file-name part, so it never leaves the folder.
    TFireBirdServerProperties local("Local", "");
    TFireBirdServerProperties network("TCP", "srv");
    network.SetParamsText(
        "NetworkBackupFolder=/mnt/net\nServerBackupFolder=/srv/backups\nFTPAccessBackupFile=No");
    TFireBirdServerProperties ftp("TCP", "srv");
    ftp.SetParamsText(
        "NetworkBackupFolder=/mnt/net\nServerBackupFolder=/srv/backups\nFTPAccessBackupFile=Yes");
    // Only the last part of the name is kept. "C:\x\ACC.gbk" is split at "\", and names such as
    // "ACC..gbk" or ".hidden" stay as they are.
    const std::pair<const char*, const char*> named[] = {
        {"ACC..gbk", "ACC..gbk"},      {"../ACC.gbk", "ACC.gbk"}, {"a/b.gbk", "b.gbk"},
        {"C:\\x\\ACC.gbk", "ACC.gbk"}, {"/etc/passwd", "passwd"}, {"x/.hidden", ".hidden"},
    };
    for (const auto& [given, file] : named) {
        EXPECT_EQ(local.GetBackupFilePath(given), env_.Tmp() + "/" + file) << given;
        EXPECT_EQ(network.GetBackupFilePath(given), std::string("/mnt/net/") + file) << given;
        EXPECT_EQ(ftp.GetBackupFilePath(given), std::string("/srv/backups/") + file) << given;
    }
    // Only names without a file-name part are refused, by every backup operation.
    for (const char* bad : {".", "..", "a/..", "a/", "C:\\x\\", "a/."}) {
        // Names such as ".", "..", "a/" or "a/." have no file-name part, and all three backup
        // operations refuse them.
        EXPECT_THROW(local.GetBackupFilePath(bad), EDBServerError) << bad;
        EXPECT_THROW(local.OpenBackupFile(bad), EDBServerError) << bad;
        EXPECT_THROW(local.DeleteBackupFile(bad), EDBServerError) << bad;
    }
    // An empty name is refused by GetBackupFilePath and OpenBackupFile alike.
    EXPECT_THROW(local.GetBackupFilePath(""), EDBServerError);
    EXPECT_THROW(local.OpenBackupFile(""), EDBServerError);

    // Opened and deleted through a name with a folder.
    WriteFile(env_.Tmp() + "/ACC..gbk", "bytes");
    // "x/ACC..gbk" opens the file "ACC..gbk" in the temporary folder.
    auto stream = local.OpenBackupFile("x/ACC..gbk");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*stream), {}), "bytes");
    EXPECT_TRUE(local.DeleteBackupFile("x/ACC..gbk"));
    EXPECT_FALSE(fs::exists(env_.Tmp() + "/ACC..gbk"));
}

TEST_F(DBServerPropertiesTest, KeepsBackupsInTheTemporaryAndNetworkFolders) {
    TFireBirdServerProperties local("Local", "");
    WriteFile(env_.Tmp() + "/ACC.gbk", "backup bytes");
    auto stream = local.OpenBackupFile("ACC.gbk");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*stream), {}), "backup bytes");
    // A missing backup file raises EFOpenError.
    EXPECT_THROW(local.OpenBackupFile("missing.gbk"), EFOpenError);
    // DeleteBackupFile returns false for an empty name instead of raising, and returns false again
    // once the file is gone.
    EXPECT_FALSE(local.DeleteBackupFile(""));
    EXPECT_TRUE(local.DeleteBackupFile("ACC.gbk"));
    EXPECT_FALSE(fs::exists(env_.Tmp() + "/ACC.gbk"));
    EXPECT_FALSE(local.DeleteBackupFile("ACC.gbk"));

    // Over "Local" nothing is stored and the name stays.
    std::istringstream data("database bytes");
    std::string name = "C:\\x\\ACC.FDB";
    // Over Local, StoreBackup writes nothing and leaves the name unchanged.
    local.StoreBackup(data, name);
    EXPECT_EQ(name, "C:\\x\\ACC.FDB");
    EXPECT_TRUE(fs::is_empty(env_.Tmp()));

    const std::string network = env_.MakeFolder("net");
    TFireBirdServerProperties tcp("TCP", "srv");
    tcp.Params.SetValues("NetworkBackupFolder", network);
    std::string read;
    // Reading "database" off the stream checks that StoreBackup starts from the stream's
    // beginning, since all of "database bytes" is expected in the file.
    data >> read; // the stream is stored from its start whatever was read of it
    // The stamp: two-digit year, month, day, minutes, seconds and milliseconds, and no hour.
    SetFixedNow(EncodeDateTime(2031, 4, 5, 17, 8, 9, 45));
    // A fixed time makes the stamp predictable. 2031-04-05 17:08:09.045 gives "31", "04", "05",
    // "08", "09" and "045", which is 13 digits, and the hour 17 is left out.
    try {
        tcp.StoreBackup(data, name);
    } catch (...) {
        // The clock is set back even if StoreBackup throws, so later tests see the real time.
        SetFixedNow(std::nullopt);
        throw;
    }
    SetFixedNow(std::nullopt);
    // "C:\x\ACC.FDB" is cut down to "ACC.FDB", then "-", the stamp and ".gbk" are added; the new
    // name is written back through the argument.
    EXPECT_EQ(name, "ACC.FDB-3104050809045.gbk");
    EXPECT_EQ(ReadFile(network + "/" + name), "database bytes");
    // Exactly one file in the folder: storing leaves nothing else behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(network), fs::directory_iterator()), 1);

    // A backup name of the longest length a file name can have.
    std::string longest = "C:\\x\\" + std::string(255 - 18, 'L');
    // 237 name characters plus the 18 characters of "-", the 13-digit stamp and ".gbk" make 255;
    // the "C:\x\" part is dropped.
    tcp.StoreBackup(data, longest);
    ASSERT_EQ(longest.size(), 255u) << longest;
    EXPECT_EQ(ReadFile(network + "/" + longest), "database bytes");
    EXPECT_TRUE(tcp.DeleteBackupFile(longest));

    // OpenBackupFile over TCP without FTP access reads from the network folder.
    auto stored = tcp.OpenBackupFile(name);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*stored), {}), "database bytes");
    // The stream is released before the delete so the file is no longer held open.
    stored.reset();
    EXPECT_TRUE(tcp.DeleteBackupFile(name));
    EXPECT_TRUE(fs::is_empty(network));

    // A network folder that cannot take the file reports it and leaves nothing behind.
    tcp.Params.SetValues("NetworkBackupFolder", network + "/missing");
    std::string again = "ACC.FDB";
    // Storing into a folder that does not exist raises EFCreateError.
    EXPECT_THROW(tcp.StoreBackup(data, again), EFCreateError);
    // After the failed store, the name is left as it was given.
    EXPECT_EQ(again, "ACC.FDB");
}

} // namespace
