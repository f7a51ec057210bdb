#pragma once
// The FTP client: one control connection to one server, on libcurl.
//
// Connect logs in and keeps the control connection open; every later call runs one command (and one
// data connection where it moves data) on that connection. The reply to the last command the server
// answered, its numeric code and text lines, stays readable after a failure, so callers can report
// the server's own words. Nothing here logs or shows the password.

#include "platform/rtl/SysUtils.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Every failure of the client: connecting, logging in and each transfer.
QX_EXCEPTION(EFTPError, Exception)
// A download that would replace a local file: "Destination file already exists."
QX_EXCEPTION(EFTPFileAlreadyExists, EFTPError)

inline constexpr const char* SFTPDestinationExists = "Destination file already exists.";

// A server reply: the three-digit code and the text of each line without the code. Code 0 means
// the server has not answered at all.
struct TFTPReply {
    int Code = 0;
    std::vector<std::string> Text;
};

class TFTPClient {
public:
    TFTPClient();
    ~TFTPClient();
    TFTPClient(const TFTPClient&) = delete;
    TFTPClient& operator=(const TFTPClient&) = delete;

    const std::string& Host() const { return host_; }
    // The host, user name and password may not hold line breaks or NUL characters (EFTPError).
    void SetHost(std::string host);
    uint16_t Port() const { return port_; }
    void SetPort(uint16_t port) { port_ = port; }
    const std::string& Username() const { return username_; }
    void SetUsername(std::string username);
    void SetPassword(std::string password);
    // Passive data connections (the client connects to the server); active ones otherwise.
    bool Passive() const { return passive_; }
    void SetPassive(bool passive) { passive_ = passive; }
    // Milliseconds allowed for reaching the server, its greeting and the login.
    int ConnectTimeout() const { return connectTimeout_; }
    void SetConnectTimeout(int milliseconds) { connectTimeout_ = milliseconds; }
    // Milliseconds a later reply or a stalled data connection may keep the caller waiting.
    int ReadTimeout() const { return readTimeout_; }
    void SetReadTimeout(int milliseconds) { readTimeout_ = milliseconds; }

    // Connects and logs in; disconnects an earlier connection first. Raises EFTPError when the
    // server cannot be reached, does not answer in time or refuses the login; LastReply then holds
    // the server's last answer (code 0 when there was none).
    void Connect();
    bool Connected() const { return connected_; }
    // Says goodbye and closes the connection; does nothing when not connected.
    void Disconnect();

    const TFTPReply& LastReply() const { return lastReply_; }

    // Downloads remoteFile into localFile. Without overwrite an existing localFile raises
    // EFTPFileAlreadyExists and is left alone. The data goes to a temporary file beside localFile
    // that takes the name only when the whole file has arrived, so a failed download leaves nothing.
    void Get(const std::string& remoteFile, const std::string& localFile, bool overwrite = false);
    // Uploads the rest of source as remoteFile, replacing a remote file of that name.
    void Put(std::istream& source, const std::string& remoteFile);
    void Put(std::string_view data, const std::string& remoteFile);
    void Delete(const std::string& remoteFile);
    // The lines of the server's detailed listing of folder (empty: the login folder), as sent.
    std::vector<std::string> List(const std::string& folder);

private:
    struct TSession;

    void RequireConnected() const;
    void Upload(void* source, const std::string& remoteFile);
    std::string MakeUrl(std::string_view path) const;

    std::string host_;
    uint16_t port_ = 21;
    std::string username_;
    std::string password_;
    bool passive_ = true;
    int connectTimeout_ = 20000;
    int readTimeout_ = 60000;
    bool connected_ = false;
    TFTPReply lastReply_;
    std::unique_ptr<TSession> session_;
};
