/*
 * Exercises the FTP client against a live loopback server. Each test gets a fresh server with its
 * own root, a sibling local folder for downloads, and a client already set to the server's port
 * and test credentials, so a test starts at Connect. Results are checked from both sides: through
 * the client's LastReply and its exceptions, and by reading the server's folder directly with
 * ReadFile and PathOf.
 */
#include "platform/ftp/FTPClient.h"
#include "tests/platform/ftp/FTPTestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>

namespace fs = std::filesystem;
using qxtest::TFTPTestServer;

namespace {

class FTPClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The local folder sits beside the server root, not inside it, so downloads never appear
        // in the server's listings; a root named R gives a local folder named local-R.
        local_ = fs::path(server_.Root()).parent_path() /
                 ("local-" + fs::path(server_.Root()).filename().string());
        fs::create_directories(local_);
        client_.SetHost("127.0.0.1");
        client_.SetPort(server_.Port());
        client_.SetUsername(qxtest::kFTPUser);
        client_.SetPassword(qxtest::kFTPPassword);
    }
    // Only the local folder is removed here; the server process is stopped when server_ is
    // destroyed.
    void TearDown() override { fs::remove_all(local_); }

    std::string Local(const std::string& name) const { return (local_ / name).string(); }
    static std::string ReadLocal(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Names in the local folder, so leftovers of a failed download show up.
    std::vector<std::string> LocalNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(local_))
            names.push_back(entry.path().filename().string());
        // Sorted so that comparisons do not depend on directory iteration order, which the
        // filesystem leaves unspecified.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Declared before client_, so the server is already running when SetUp reads its port, and it
    // is destroyed only after the client.
    TFTPTestServer server_;
    fs::path local_;
    TFTPClient client_;
};

TEST_F(FTPClientTest, ConnectsAndDisconnects) {
    client_.Connect();
    EXPECT_TRUE(client_.Connected());
    // After a successful Connect, the last reply is a 2xx positive completion.
    EXPECT_GE(client_.LastReply().Code, 200);
    EXPECT_LT(client_.LastReply().Code, 300);
    client_.Disconnect();
    EXPECT_FALSE(client_.Connected());
    // A second Disconnect on a closed client must be a no-op, not an error.
    client_.Disconnect();
    EXPECT_FALSE(client_.Connected());
    // The client can connect again after a disconnect.
    client_.Connect();
    EXPECT_TRUE(client_.Connected());
}

TEST_F(FTPClientTest, RefusedLoginKeepsTheServersReply) {
    client_.SetPassword("wrong");
    try {
        client_.Connect();
        FAIL() << "login with a wrong password succeeded";
    } catch (const EFTPError& e) {
        // The exception text carries the server's 530 code, and LastReply keeps the refusal even
        // though Connect failed.
        EXPECT_NE(std::string(e.Message()).find("530"), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(client_.Connected());
    EXPECT_EQ(client_.LastReply().Code, 530);
    ASSERT_EQ(client_.LastReply().Text.size(), 1u);
    EXPECT_FALSE(client_.LastReply().Text[0].empty());
    // The password is never part of what is reported.
    client_.SetPassword("a-telling-password");
    try {
        client_.Connect();
    } catch (const EFTPError& e) {
        EXPECT_EQ(std::string(e.Message()).find("a-telling-password"), std::string::npos);
    }
}

TEST_F(FTPClientTest, KeepsEveryLineOfAReply) {
    // The server refuses this user with three lines: a 530- line, a line " Second line" with no
    // code, and a closing 530 line. The client must strip the codes but keep the middle line,
    // including its leading space.
    client_.SetUsername("multiline");
    EXPECT_THROW(client_.Connect(), EFTPError);
    EXPECT_EQ(client_.LastReply().Code, 530);
    EXPECT_EQ(client_.LastReply().Text,
              (std::vector<std::string>{"Login refused.", " Second line", "Goodbye."}));
}

TEST_F(FTPClientTest, SilentServerTimesOut) {
    qxtest::TSilentServer silent;
    client_.SetPort(silent.Port());
    // The silent server completes the TCP connection but never sends a banner, so only this
    // timeout ends Connect; Code 0 means no reply was ever parsed.
    client_.SetConnectTimeout(300);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(client_.Connect(), EFTPError);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(client_.Connected());
    EXPECT_EQ(client_.LastReply().Code, 0);
    // Bounded by the setting, not by a default of minutes.
    EXPECT_LT(elapsed, std::chrono::seconds(10));
}

TEST_F(FTPClientTest, TransfersRoundTrip) {
    client_.Connect();
    // The explicit length 26 keeps the embedded NUL and everything after it; without it the string
    // would stop after 17 characters. The CR LF pair, the NUL and the 0xFF byte check that the
    // transfer changes no bytes.
    const std::string content("line one\r\nbinary \0\xff bytes\n", 26);
    client_.Put(content, "my file.gbk");
    EXPECT_EQ(server_.ReadFile("my file.gbk"), content);

    std::istringstream stream("from a stream");
    client_.Put(stream, "stream.txt");
    EXPECT_EQ(server_.ReadFile("stream.txt"), "from a stream");
    // An upload replaces the remote file rather than appending to it.
    client_.Put(std::string_view("short"), "stream.txt");
    EXPECT_EQ(server_.ReadFile("stream.txt"), "short");

    // The login folder now holds my file.gbk and stream.txt; listing order is not fixed, so either
    // line may carry the name.
    const std::vector<std::string> lines = client_.List("");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with(" my file.gbk") || lines[1].ends_with(" my file.gbk"));

    client_.Get("my file.gbk", Local("copy.gbk"));
    EXPECT_EQ(ReadLocal(Local("copy.gbk")), content);
    // Only copy.gbk exists, so the download left no temporary or partial file beside it.
    EXPECT_EQ(LocalNames(), std::vector<std::string>{"copy.gbk"});

    client_.Delete("my file.gbk");
    EXPECT_FALSE(fs::exists(server_.PathOf("my file.gbk")));
    // Deleting a file that is already gone fails with the server's 550 reply.
    EXPECT_THROW(client_.Delete("my file.gbk"), EFTPError);
    EXPECT_EQ(client_.LastReply().Code, 550);
}

TEST_F(FTPClientTest, DownloadNeverReplacesOrLeavesHalfFiles) {
    server_.WriteFile("remote.txt", "new content");
    std::ofstream(Local("existing.txt")) << "kept";
    client_.Connect();
    try {
        // Without the overwrite flag, an existing destination is refused and its content stays;
        // passing true below allows replacing it.
        client_.Get("remote.txt", Local("existing.txt"));
        FAIL() << "an existing local file was replaced";
    } catch (const EFTPFileAlreadyExists& e) {
        EXPECT_EQ(e.Message(), "Destination file already exists.");
    }
    EXPECT_EQ(ReadLocal(Local("existing.txt")), "kept");

    client_.Get("remote.txt", Local("existing.txt"), true);
    EXPECT_EQ(ReadLocal(Local("existing.txt")), "new content");

    EXPECT_THROW(client_.Get("missing.txt", Local("missing.txt")), EFTPError);
    // The failed download of a missing remote file leaves no local file behind.
    EXPECT_EQ(LocalNames(), std::vector<std::string>{"existing.txt"});
    // The connection stays usable after a failed command.
    client_.Get("remote.txt", Local("again.txt"));
    EXPECT_EQ(ReadLocal(Local("again.txt")), "new content");
    // Into the longest name a file can have.
    const std::string longest(255, 'd');
    client_.Get("remote.txt", Local(longest));
    EXPECT_EQ(ReadLocal(Local(longest)), "new content");
    // Sorted by byte value: a < d < e, so the name of 255 d characters falls between the other
    // two.
    EXPECT_EQ(LocalNames(), (std::vector<std::string>{"again.txt", longest, "existing.txt"}));
}

TEST_F(FTPClientTest, PathsStayRelativeToTheLoginFolder) {
    // The folder name contains a space, and PathOf builds nested server paths by plain joining.
    fs::create_directories(server_.PathOf("sub folder"));
    server_.WriteFile("sub folder/inner.txt", "inner");
    server_.WriteFile("top.txt", "top");
    client_.Connect();
    const std::vector<std::string> inner = client_.List("sub folder");
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_TRUE(inner[0].ends_with(" inner.txt"));
    // After listing a subfolder, a relative name still means the login folder.
    client_.Get("top.txt", Local("top.txt"));
    EXPECT_EQ(ReadLocal(Local("top.txt")), "top");
    client_.Put(std::string_view("x"), "new.txt");
    EXPECT_TRUE(fs::exists(server_.PathOf("new.txt")));
    client_.Delete("sub folder/inner.txt");
    EXPECT_FALSE(fs::exists(server_.PathOf("sub folder/inner.txt")));
    // Listing a folder that does not exist is reported as an error, not as an empty list.
    EXPECT_THROW(client_.List("no such folder"), EFTPError);
}

// A stream buffer whose first read attempt throws, imitating an input device that fails; Put must
// report this as an EFTPError saying the data could not be read.
struct TFailingBuffer : std::streambuf {
    int_type underflow() override { throw std::ios_base::failure("device gone"); }
};

TEST_F(FTPClientTest, RefusesBadRequests) {
    struct TCase {
        const char* name;
        std::function<void(TFTPClient&)> call;
        const char* messagePart;
    };
    // Before Connect, each operation must throw an EFTPError containing Not connected; the get
    // case captures the fixture to build its local path.
    const std::vector<TCase> unconnected = {
        {"get", [&](TFTPClient& c) { c.Get("a", Local("a")); }, "Not connected"},
        {"put", [](TFTPClient& c) { c.Put(std::string_view("x"), "a"); }, "Not connected"},
        {"delete", [](TFTPClient& c) { c.Delete("a"); }, "Not connected"},
        {"list", [](TFTPClient& c) { c.List(""); }, "Not connected"},
    };
    for (const TCase& t : unconnected) {
        try {
            t.call(client_);
            ADD_FAILURE() << t.name << " ran without a connection";
        } catch (const EFTPError& e) {
            EXPECT_NE(e.Message().find(t.messagePart), std::string::npos) << t.name << ": " << e.Message();
        }
    }
    client_.Connect();
    // A CR or LF in a name would let a second FTP command such as DELE b ride along, so it is
    // refused before sending; a trailing slash or an empty name is not a file name.
    const std::vector<TCase> connected = {
        {"line break in a name", [](TFTPClient& c) { c.Delete("a\r\nDELE b"); }, "line breaks"},
        {"line break in a folder", [](TFTPClient& c) { c.List("x\nRMD y"); }, "line breaks"},
        {"folder as download", [&](TFTPClient& c) { c.Get("dir/", Local("d")); }, "not a file name"},
        {"empty upload name", [](TFTPClient& c) { c.Put(std::string_view("x"), ""); }, "not a file name"},
        {"unreadable stream",
         [](TFTPClient& c) {
             TFailingBuffer buffer;
             std::istream in(&buffer);
             c.Put(in, "broken.txt");
         },
         "could not be read"},
    };
    for (const TCase& t : connected) {
        try {
            t.call(client_);
            ADD_FAILURE() << t.name << " was accepted";
        } catch (const EFTPError& e) {
            EXPECT_NE(e.Message().find(t.messagePart), std::string::npos) << t.name << ": " << e.Message();
        }
    }
    // Credentials are checked when they are set: a line break is refused, and so is an embedded
    // NUL, which the explicit length 5 keeps in the string.
    EXPECT_THROW(client_.SetPassword("pass\r\nDELE x"), EFTPError);
    EXPECT_THROW(client_.SetUsername(std::string("us\0er", 5)), EFTPError);
    // Port 0 and a host containing a space and a slash are refused at Connect, and the client
    // stays disconnected.
    client_.SetPort(0);
    EXPECT_THROW(client_.Connect(), EFTPError);
    client_.SetPort(server_.Port());
    client_.SetHost("bad host/name");
    EXPECT_THROW(client_.Connect(), EFTPError);
    EXPECT_FALSE(client_.Connected());
}

} // namespace
