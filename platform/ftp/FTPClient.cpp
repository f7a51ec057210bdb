/*
 * Implements an FTP client on one libcurl easy handle that TSession keeps between commands, so the
 * login made by Connect is reused by every later command. Each command calls Prepare to wipe the
 * previous options and set the shared ones. It then adds its own: a write callback for downloads
 * and listings, a read callback for uploads, or a quoted DELE. Finally it runs Perform. Lines the
 * server sends on the control connection are parsed into lastReply_, which Describe puts into
 * error messages. Downloads land in a TPartFile beside the target, and remote paths are made
 * absolute from the login folder.
 */
#include "platform/ftp/FTPClient.h"

#include "platform/rtl/Classes.h"
#include "platform/rtl/Scope.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

using TCurlList = std::unique_ptr<curl_slist, TCDeleter<curl_slist_free_all>>;

void InitCurlOnce() {
    // The function-local static runs curl_global_init once, on the first call. Its result is kept,
    // so a failed start is reported again on every later call.
    static const CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (rc != CURLE_OK)
        throw EFTPError(Format("The FTP library could not start: %s", curl_easy_strerror(rc)));
}

// Control characters would let a name end the command and start another one.
void CheckCommandText(std::string_view text, const char* what) {
    // Example: a file name holding a CR LF followed by 'DELE b' is refused, since the line break
    // would end the command there.
    if (std::any_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }))
        throw EFTPError(Format("The %s must not hold line breaks or NUL characters.", what));
}

std::string SystemErrorText(int error) {
    return std::strerror(error);
}

// A file beside the destination that receives a download; removed unless committed.
class TPartFile {
public:
    explicit TPartFile(const std::string& target) {
        // Example: '/data/out.csv' splits into folder '/data/' and name 'out.csv'; a target with
        // no '/' has an empty folder.
        const auto slash = target.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
        std::random_device random;
        // O_EXCL never opens an existing file, so a name that is already taken gives EEXIST and a
        // new random suffix is tried, up to 100 times. Any other error stops at once.
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            // The base passed on is the folder, a '.', and the target name; the suffix is a random
            // value padded to eight hex digits plus '.part'.
            path_ = TempNameBeside(folder + "." + name, Format(".%.8x.part", random()));
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ < 0 && errno != EEXIST)
                break;
        }
        if (fd_ < 0)
            throw EFTPError(Format("Could not create file \"%s\": %s", target, SystemErrorText(errno)));
    }
    TPartFile(const TPartFile&) = delete;
    TPartFile& operator=(const TPartFile&) = delete;
    // The part file is removed on every path that does not reach the end of Commit, including a
    // throw from the transfer or from Commit itself.
    ~TPartFile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!committed_)
            ::unlink(path_.c_str());
    }

    // False with errno set when the bytes could not all be written.
    bool Write(const char* data, size_t size) {
        while (size > 0) {
            // write may take fewer bytes than asked, so the loop goes on from where it stopped; a
            // call interrupted by a signal is retried.
            const ssize_t written = ::write(fd_, data, size);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            data += written;
            size -= static_cast<size_t>(written);
        }
        return true;
    }

    void Commit(const std::string& target, bool overwrite) {
        // fd_ is cleared before close, so the destructor cannot close the descriptor a second time
        // even when close fails.
        const int fd = std::exchange(fd_, -1);
        // close can report a write error held back until then, so it is checked before the file
        // gets its final name.
        if (::close(fd) != 0)
            throw EFTPError(Format("Could not write file \"%s\": %s", target, SystemErrorText(errno)));
        if (overwrite) {
            // rename puts the part file in place of an existing target in one step.
            if (::rename(path_.c_str(), target.c_str()) != 0)
                throw EFTPError(Format("Could not write file \"%s\": %s", target, SystemErrorText(errno)));
        } else if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
            // Some file systems lack the no-replace rename; a hard link refuses an existing name too.
            const int error = errno;
            if (error == EEXIST)
                throw EFTPFileAlreadyExists(SFTPDestinationExists);
            if (error != EINVAL && error != ENOSYS)
                throw EFTPError(Format("Could not write file \"%s\": %s", target, SystemErrorText(error)));
            // link fails with EEXIST when the name exists, so no file is replaced. On success the
            // part name is dropped and only the target name remains.
            if (::link(path_.c_str(), target.c_str()) != 0) {
                if (errno == EEXIST)
                    throw EFTPFileAlreadyExists(SFTPDestinationExists);
                throw EFTPError(Format("Could not write file \"%s\": %s", target, SystemErrorText(errno)));
            }
            ::unlink(path_.c_str());
        }
        // Set only once the file holds its final name; from then on the destructor leaves path_
        // alone.
        committed_ = true;
    }

    int Error() const { return error_; }
    void SetError(int error) { error_ = error; }

private:
    std::string path_;
    int fd_ = -1;
    // Holds errno from a failed write, because libcurl only learns that the callback took fewer
    // bytes.
    int error_ = 0;
    bool committed_ = false;
};

// What an upload reads from: a stream or a block of bytes.
struct TUploadSource {
    // When null, the upload reads from Data, starting at Position.
    std::istream* Stream = nullptr;
    std::string_view Data;
    size_t Position = 0;
    bool Failed = false;
};

size_t ReadUpload(char* buffer, size_t size, size_t count, void* user) {
    auto* source = static_cast<TUploadSource*>(user);
    const size_t wanted = size * count;
    if (!source->Stream) {
        // Gives fewer bytes as the block runs out and 0 once it is used up, and the 0 ends the
        // upload.
        const size_t n = std::min(wanted, source->Data.size() - source->Position);
        std::memcpy(buffer, source->Data.data() + source->Position, n);
        source->Position += n;
        return n;
    }
    source->Stream->read(buffer, static_cast<std::streamsize>(wanted));
    // Only bad() aborts the upload. At end of stream, read stops short, gcount gives the bytes
    // read, and the next call returns 0 to end it.
    if (source->Stream->bad()) {
        source->Failed = true;
        // Failed lets Upload tell a local read failure from a network one.
        return CURL_READFUNC_ABORT;
    }
    return static_cast<size_t>(source->Stream->gcount());
}

size_t WriteToPart(char* data, size_t size, size_t count, void* user) {
    auto* part = static_cast<TPartFile*>(user);
    // Returning fewer bytes than given makes libcurl stop the download with a write error; errno
    // is saved first for Get.
    if (!part->Write(data, size * count)) {
        part->SetError(errno);
        return 0;
    }
    return size * count;
}

size_t WriteToText(char* data, size_t size, size_t count, void* user) {
    // Collects the whole listing; List splits it into lines afterwards.
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

} // namespace

// One libcurl handle: it keeps the control connection open between transfers.
struct TFTPClient::TSession {
    // lastReply_ refers to the client's member, so replies parsed here are seen by the client; the
    // session must not outlive that client.
    explicit TSession(TFTPReply& lastReply) : lastReply_(lastReply) {
        InitCurlOnce();
        handle_.reset(curl_easy_init());
        if (!handle_)
            throw EFTPError("The FTP library could not make a connection handle.");
    }

    CURL* Handle() const { return handle_.get(); }

    template <class T> void Set(CURLoption option, T value) {
        const CURLcode rc = curl_easy_setopt(handle_.get(), option, value);
        if (rc != CURLE_OK)
            throw EFTPError(Format("The FTP library refused a setting: %s", curl_easy_strerror(rc)));
    }

    // Clears the previous transfer's options, then sets those every command needs.
    void Prepare(const TFTPClient& client, const std::string& url) {
        // Without the reset, options from an earlier command such as UPLOAD or QUOTE would carry
        // over; the reset keeps the open connection.
        curl_easy_reset(handle_.get());
        // answered_ and pendingCode_ restart, so Describe looks only at replies to this command.
        errorBuffer_[0] = '\0';
        answered_ = false;
        pendingCode_ = 0;
        Set(CURLOPT_URL, url.c_str());
        Set(CURLOPT_PROTOCOLS_STR, "ftp");
        Set(CURLOPT_NOSIGNAL, 1L);
        // The reset also clears the error buffer setting, so it is set again each time.
        Set(CURLOPT_ERRORBUFFER, errorBuffer_.data());
        Set(CURLOPT_HEADERFUNCTION, &TSession::OnReplyLine);
        Set(CURLOPT_HEADERDATA, this);
        // With both empty, no login is set and libcurl's default applies.
        if (!client.username_.empty() || !client.password_.empty()) {
            Set(CURLOPT_USERNAME, client.username_.c_str());
            Set(CURLOPT_PASSWORD, client.password_.c_str());
        }
        // connectTimeout_ is in milliseconds, and at least 1 ms is passed.
        Set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(1, client.connectTimeout_)));
        // Milliseconds are rounded up to whole seconds, at least 1: 1500 gives (1500 + 999) / 1000
        // = 2, and 0 gives 1.
        const long readSeconds = std::max(1L, (static_cast<long>(client.readTimeout_) + 999) / 1000);
        Set(CURLOPT_SERVER_RESPONSE_TIMEOUT, readSeconds);
        // A data connection that moves nothing for that long counts as dead.
        Set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        Set(CURLOPT_LOW_SPEED_TIME, readSeconds);
        // '-' selects active mode on an address libcurl picks itself.
        if (!client.passive_)
            Set(CURLOPT_FTPPORT, "-");
    }

    // Runs the prepared command; raises EFTPError starting with action on failure.
    void Perform(const std::string& action) {
        const CURLcode rc = curl_easy_perform(handle_.get());
        if (rc != CURLE_OK)
            throw EFTPError(Format("%s: %s", action, Describe(rc)));
    }

    std::string Describe(CURLcode rc) const {
        // A reply of 400 or more seen during this command is the clearest cause. Its code and text
        // lines are joined by blanks, for example '550 No such file'.
        if (answered_ && lastReply_.Code >= 400) {
            std::string text = IntToStr(lastReply_.Code);
            for (const std::string& line : lastReply_.Text)
                text += " " + line;
            return text;
        }
        // Otherwise libcurl's detailed message is used, and failing that its generic text for the
        // code.
        return errorBuffer_[0] ? std::string(errorBuffer_.data()) : std::string(curl_easy_strerror(rc));
    }

    std::string EntryPath() const {
        char* path = nullptr;
        // An empty result makes AbsolutePath pass paths on unchanged.
        if (curl_easy_getinfo(handle_.get(), CURLINFO_FTP_ENTRY_PATH, &path) != CURLE_OK || !path)
            return {};
        return path;
    }

private:
    // libcurl hands every line the server sends on the control connection to this callback.
    static size_t OnReplyLine(char* data, size_t size, size_t count, void* user) {
        static_cast<TSession*>(user)->AddReplyLine(std::string_view(data, size * count));
        return size * count;
    }

    // Returns 0 unless the line starts with three digits; '226 Done' gives 226.
    static int LineCode(std::string_view line) {
        if (line.size() < 3 ||
            !std::all_of(line.begin(), line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; }))
            return 0;
        return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    }

    void AddReplyLine(std::string_view line) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        const int code = LineCode(line);
        // The fourth byte is '-' on the first line of a multi-line reply; a bare three-digit line
        // counts as ending with ' '.
        const char mark = line.size() > 3 ? line[3] : ' ';
        // Example: '230-Welcome', '  hi', '230 Ready' give Code 230 with Text 'Welcome', '  hi',
        // 'Ready'. A middle line without the code is kept whole.
        if (pendingCode_ != 0) {
            // Inside a multi-line reply, which ends with its code followed by a blank.
            if (code == pendingCode_ && mark == ' ') {
                pending_.Text.emplace_back(line.size() > 4 ? line.substr(4) : std::string_view());
                Finish();
            } else if (code == pendingCode_ && mark == '-') {
                pending_.Text.emplace_back(line.substr(4));
            } else {
                pending_.Text.emplace_back(line);
            }
            return;
        }
        // Outside a reply, lines without a code are dropped.
        if (code == 0)
            return;
        pending_ = TFTPReply{code, {}};
        pending_.Text.emplace_back(line.size() > 4 ? line.substr(4) : std::string_view());
        if (mark == '-')
            pendingCode_ = code;
        else
            Finish();
    }

    void Finish() {
        // Only complete replies reach lastReply_, so a half-read multi-line reply never shows in
        // error messages.
        lastReply_ = std::move(pending_);
        pending_ = {};
        pendingCode_ = 0;
        answered_ = true;
    }

    TFTPReply& lastReply_;
    TFTPReply pending_;
    int pendingCode_ = 0;
    bool answered_ = false;
    std::array<char, CURL_ERROR_SIZE> errorBuffer_{};
    // Last, so the connection closes while the rest of the session still exists.
    std::unique_ptr<CURL, TCDeleter<curl_easy_cleanup>> handle_;

public:
    // The login folder read by Connect; every later command builds absolute paths from it.
    std::string entryPath_;
};

TFTPClient::TFTPClient() = default;

TFTPClient::~TFTPClient() = default;

void TFTPClient::SetHost(std::string host) {
    // Each setter checks before storing, so a refused value leaves the old one in place.
    CheckCommandText(host, "FTP server name");
    host_ = std::move(host);
}

void TFTPClient::SetUsername(std::string username) {
    CheckCommandText(username, "FTP user name");
    username_ = std::move(username);
}

void TFTPClient::SetPassword(std::string password) {
    CheckCommandText(password, "FTP password");
    password_ = std::move(password);
}

std::string TFTPClient::MakeUrl(std::string_view path) const {
    InitCurlOnce();
    std::unique_ptr<CURLU, TCDeleter<curl_url_cleanup>> url(curl_url());
    if (!url)
        throw EFTPError("The FTP library could not make an address.");
    // The path is percent-encoded by libcurl; host and port are checked by it.
    std::string pathText = "/" + std::string(path);
    // With an absolute path from AbsolutePath, pathText starts with two slashes, for example
    // '//home/u/a.txt'.
    if (curl_url_set(url.get(), CURLUPART_SCHEME, "ftp", 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_HOST, host_.c_str(), 0) != CURLUE_OK)
        throw EFTPError(Format("\"%s\" is not a valid FTP server name.", host_));
    // libcurl checks the port text, so a port outside its range is refused here.
    if (curl_url_set(url.get(), CURLUPART_PORT, IntToStr(port_).c_str(), 0) != CURLUE_OK)
        throw EFTPError(Format("%d is not a valid FTP port.", port_));
    if (curl_url_set(url.get(), CURLUPART_PATH, pathText.c_str(), CURLU_URLENCODE) != CURLUE_OK)
        throw EFTPError(Format("\"%s\" is not a valid FTP path.", std::string(path)));
    char* text = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK || !text)
        throw EFTPError(Format("\"%s\" is not a valid FTP server name.", host_));
    // The text is owned by libcurl and freed with curl_free once the returned string has been
    // built from it.
    std::unique_ptr<char, TCDeleter<curl_free>> owned(text);
    return owned.get();
}

void TFTPClient::Connect() {
    // A second Connect drops the old session first.
    if (connected_)
        Disconnect();
    if (host_.empty())
        throw EFTPError("No FTP server name is set.");
    lastReply_ = {};
    // The session is stored only after Perform succeeds. On failure it is destroyed here and the
    // client stays disconnected.
    auto session = std::make_unique<TSession>(lastReply_);
    session->Prepare(*this, MakeUrl(""));
    // Logs in and asks for the login folder, and moves no data.
    session->Set(CURLOPT_NOBODY, 1L);
    session->Perform(Format("Could not connect to %s:%d", host_, port_));
    session->entryPath_ = session->EntryPath();
    session_ = std::move(session);
    connected_ = true;
}

void TFTPClient::Disconnect() {
    // Disconnect with no connection does nothing.
    if (!connected_)
        return;
    connected_ = false;
    // Closing the handle sends QUIT on the open control connection.
    session_.reset();
}

void TFTPClient::RequireConnected() const {
    if (!connected_ || !session_)
        throw EFTPError("Not connected to an FTP server.");
}

namespace {

// Paths are made absolute from the login folder, so no command depends on the folder an earlier
// command left the connection in.
std::string AbsolutePath(const std::string& entryPath, const std::string& path) {
    // Example: entry '/home/u' with 'in/a.txt' gives '/home/u/in/a.txt', and an empty path gives
    // '/home/u/'; a path starting with '/' is kept as it is.
    if (!path.empty() && path[0] == '/')
        return path;
    // A login folder libcurl did not report, or one not starting with '/', leaves the path as
    // given.
    if (entryPath.empty() || entryPath[0] != '/')
        return path;
    std::string base = entryPath;
    if (base.back() != '/')
        base += '/';
    return base + path;
}

} // namespace

void TFTPClient::Get(const std::string& remoteFile, const std::string& localFile, bool overwrite) {
    RequireConnected();
    CheckCommandText(remoteFile, "remote file name");
    // An empty name, or one ending in '/', would name a folder rather than a file.
    if (remoteFile.empty() || remoteFile.back() == '/')
        throw EFTPError(Format("\"%s\" is not a file name.", remoteFile));
    struct stat info {};
    // Checked before any data moves, so an existing file fails early; lstat counts a symbolic link
    // as existing. Commit checks again when it renames without overwrite.
    if (!overwrite && ::lstat(localFile.c_str(), &info) == 0)
        throw EFTPFileAlreadyExists(SFTPDestinationExists);
    // Created before the transfer, so a folder that refuses the file fails before any data moves.
    TPartFile part(localFile);
    session_->Prepare(*this, MakeUrl(AbsolutePath(session_->entryPath_, remoteFile)));
    // NOCWD sends one command with the full path instead of changing folders, so the connection's
    // current folder does not matter.
    session_->Set(CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    session_->Set(CURLOPT_WRITEFUNCTION, &WriteToPart);
    session_->Set(CURLOPT_WRITEDATA, &part);
    try {
        session_->Perform(Format("Could not download \"%s\"", remoteFile));
    } catch (const EFTPError&) {
        // A local write failure reaches libcurl only as a short write; the saved errno gives the
        // real cause.
        if (part.Error() != 0)
            throw EFTPError(
                Format("Could not write file \"%s\": %s", localFile, SystemErrorText(part.Error())));
        throw;
    }
    // Reached only on a complete download; on any throw, the part file is removed by its
    // destructor.
    part.Commit(localFile, overwrite);
}

void TFTPClient::Put(std::istream& source, const std::string& remoteFile) {
    TUploadSource upload;
    upload.Stream = &source;
    Upload(&upload, remoteFile);
}

void TFTPClient::Put(std::string_view data, const std::string& remoteFile) {
    TUploadSource upload;
    upload.Data = data;
    Upload(&upload, remoteFile);
}

void TFTPClient::Upload(void* source, const std::string& remoteFile) {
    RequireConnected();
    CheckCommandText(remoteFile, "remote file name");
    if (remoteFile.empty() || remoteFile.back() == '/')
        throw EFTPError(Format("\"%s\" is not a file name.", remoteFile));
    // Both Put overloads pass a TUploadSource here.
    auto* upload = static_cast<TUploadSource*>(source);
    session_->Prepare(*this, MakeUrl(AbsolutePath(session_->entryPath_, remoteFile)));
    session_->Set(CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    session_->Set(CURLOPT_UPLOAD, 1L);
    session_->Set(CURLOPT_READFUNCTION, &ReadUpload);
    session_->Set(CURLOPT_READDATA, upload);
    try {
        session_->Perform(Format("Could not upload \"%s\"", remoteFile));
    } catch (const EFTPError&) {
        // A stream that went bad aborts the transfer, and that is reported as a read failure
        // instead of libcurl's abort message.
        if (upload->Failed)
            throw EFTPError(Format("Could not upload \"%s\": the data could not be read.", remoteFile));
        throw;
    }
}

void TFTPClient::Delete(const std::string& remoteFile) {
    RequireConnected();
    CheckCommandText(remoteFile, "remote file name");
    if (remoteFile.empty())
        throw EFTPError("No remote file name is given.");
    // DELE gets the absolute path because the quoted command is sent as written.
    TCurlList commands(
        curl_slist_append(nullptr, ("DELE " + AbsolutePath(session_->entryPath_, remoteFile)).c_str()));
    if (!commands)
        throw EFTPError("The FTP library could not hold the command.");
    // NOBODY with the root URL moves no data. QUOTE sends DELE after login, and a refusal fails
    // Perform with the server's reply.
    session_->Prepare(*this, MakeUrl(""));
    session_->Set(CURLOPT_NOBODY, 1L);
    session_->Set(CURLOPT_QUOTE, commands.get());
    session_->Perform(Format("Could not delete \"%s\"", remoteFile));
}

std::vector<std::string> TFTPClient::List(const std::string& folder) {
    RequireConnected();
    CheckCommandText(folder, "remote folder name");
    std::string path = AbsolutePath(session_->entryPath_, folder);
    // A trailing "/" makes libcurl change into the folder and list it.
    if (!path.empty() && path.back() != '/')
        path += '/';
    std::string body;
    session_->Prepare(*this, MakeUrl(path));
    // SINGLECWD changes to the whole folder path with one CWD before listing.
    session_->Set(CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    session_->Set(CURLOPT_WRITEFUNCTION, &WriteToText);
    session_->Set(CURLOPT_WRITEDATA, &body);
    session_->Perform(Format("Could not list \"%s\"", folder));
    std::vector<std::string> lines;
    size_t start = 0;
    // Splits on LF, then drops a trailing CR and any empty lines: 'a', CR, LF, 'b', LF gives 'a'
    // and 'b'.
    while (start < body.size()) {
        size_t end = body.find('\n', start);
        if (end == std::string::npos)
            end = body.size();
        std::string line = body.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}
