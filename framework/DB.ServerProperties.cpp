/*
 * Implements the server-properties family: a base class whose file and backup operations raise the
 * abstract-call error, and the Firebird/Interbase class that backs them with its name=value
 * Params. Each operation branches on Protocol. "Local" works in the temporary folder. "TCP" with
 * FTPAccessBackupFile set goes through the shared FTP connection, which WithFTP opens and closes
 * around each step. "TCP" otherwise uses the network backup folder. Backup names pass through
 * BackupFileName first, and LocalPath turns each path to "/" form just before its system call.
 * InitializeDBServerProperties fills the server registry with the kinds' classes.
 */
#include "framework/DB.ServerProperties.h"

#include "framework/Crypto.h"
#include "framework/DB.Manager.h"
#include "framework/DB.Settings.h"
#include "framework/FTP.Transfer.h"
#include "framework/FWCommon.h"
#include "framework/StrUtilsEx.h"
#include "framework/SystemEx.h"
#include "platform/rtl/DateUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The object from NewInstance is handed over as a unique_ptr of the family's base, so the caller
// owns it and frees it.
std::unique_ptr<TDBServerProperties> TDBServerPropertiesMeta::Create() const {
    return std::unique_ptr<TDBServerProperties>(static_cast<TDBServerProperties*>(NewInstance()));
}

// ---------------------------------------------------------------------------------------------
// TDBServerProperties: the text of the properties; everything else is left to the server kinds.

std::string TDBServerProperties::GetParamsText() const {
    // GetParamsText and SetParamsText give access to all of Params at once, as its line text.
    return Params.Text();
}

void TDBServerProperties::SetParamsText(std::string_view value) {
    Params.SetText(value);
}

// The stubs from here on raise the platform's abstract-call error, so a kind that does not
// override an operation fails when that operation is called.
std::string TDBServerProperties::GetDatabaseFileList() {
    RaiseAbstractError();
}

std::string TDBServerProperties::GetDatabaseFolder() const {
    RaiseAbstractError();
}

void TDBServerProperties::SetDatabaseFolder(std::string_view) {
    RaiseAbstractError();
}

std::string TDBServerProperties::GetFileFilter() const {
    // The extension comes from the virtual GetDatabaseFileExt, so on a kind that does not override
    // it the filter raises the abstract-call error too. With "FDB" both masks read "*.FDB".
    const std::string ext = GetDatabaseFileExt();
    return Format("%s (*.%s)|*.%s|All Files(*.*)|*.*", DBManager().FileTypeDescription(), ext, ext);
}

std::string TDBServerProperties::GetDatabaseFileExt() const {
    RaiseAbstractError();
}

std::string TDBServerProperties::GetDBAPassword() const {
    RaiseAbstractError();
}

std::string TDBServerProperties::GetDBAUser() const {
    RaiseAbstractError();
}

bool TDBServerProperties::DeleteBackupFile(const std::string&) {
    RaiseAbstractError();
}

std::string TDBServerProperties::GetDatabasePath(const std::string&, bool, bool) const {
    RaiseAbstractError();
}

std::unique_ptr<std::istream> TDBServerProperties::OpenBackupFile(const std::string&) {
    RaiseAbstractError();
}

std::string TDBServerProperties::GetFreeDatabaseFileName() {
    RaiseAbstractError();
}

void TDBServerProperties::StoreBackup(std::istream&, std::string&) {
    RaiseAbstractError();
}

void TDBServerProperties::SetDefaults() {
    RaiseAbstractError();
}

std::string TDBServerProperties::GetBackupFilePath(const std::string&) const {
    RaiseAbstractError();
}

// ---------------------------------------------------------------------------------------------
// Paths

namespace {

// A folder and a name: the folder's own delimiter, or "/" for a folder that holds none.
std::string JoinFolder(const std::string& folder, std::string_view name) {
    // Examples: ("", "a.fdb") gives "a.fdb" and ("DB", "a.fdb") gives "DB/a.fdb". A folder that
    // already holds a delimiter keeps its own form through IncludeTrailingDelimiter.
    if (folder.empty())
        return std::string(name);
    if (folder.find_first_of("/\\") == std::string::npos)
        return folder + "/" + std::string(name);
    return IncludeTrailingDelimiter(folder) + std::string(name);
}

// The platform's trailing path delimiter.
std::string WithPathDelimiter(const std::string& folder) {
    // Unlike JoinFolder, this appends "/" whenever no delimiter ends the folder, so "C:\tmp"
    // becomes "C:\tmp/". LocalPath later turns that backslash into "/" as well.
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        return folder;
    return folder + "/";
}

// The name after the last "\", "/" or drive colon.
std::string FileNamePart(std::string_view path) {
    // For "C:\bk\a.gbk" or "bk/a.gbk" the cut falls after the last separator, giving "a.gbk". "C:"
    // gives an empty name.
    const size_t cut = path.find_last_of("/\\:");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// Folders may be written the Windows way; on this system "\" separates folders too.
std::string LocalPath(std::string path) {
    // Every backslash becomes "/", so the POSIX calls below accept paths written either way.
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool IsPlainFile(const struct stat& info) {
    // The plain and archive files: no folders, links or devices, nothing read-only.
    return S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) != 0;
}

TDateTime LocalDateOf(time_t when) {
    // tm_year counts from 1900 and tm_mon from 0, hence the corrections. The time of day is
    // dropped, so the list shows dates only.
    std::tm local{};
    localtime_r(&when, &local);
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::string FileLine(const std::string& name, int64_t size, TDateTime modified) {
    // The platform's comma text quotes a name holding a blank or comma, so the line still splits
    // back into three fields, as GetFreeDatabaseFileName does.
    TStringList fields;
    fields.Add(name);
    fields.Add(IntToStr(size));
    fields.Add(DateToStr(modified));
    return fields.CommaText();
}

} // namespace

std::string BackupFileName(const std::string& fileName) {
    // Only the name is used, so a name given with a folder cannot reach outside the backup folders.
    std::string name = FileNamePart(fileName);
    // Examples: "..\bk\a.gbk" gives "a.gbk". "bk/" or "C:" leaves an empty name and raises, and so
    // does a bare "..".
    if (name.empty() || name == "." || name == "..")
        throw EDBServerError(Format("\"%s\" is not a valid backup file name.", fileName));
    return name;
}

// ---------------------------------------------------------------------------------------------
// TCustomIBServerProperties

bool TCustomIBServerProperties::HasFTPAccess() const {
    // Missing or non-boolean values read as false. The port below falls back to 21 in the same
    // way.
    return StrToBoolDef(Params.Values("HasFTPAccess"), false);
}

bool TCustomIBServerProperties::FTPAccessBackupFile() const {
    return StrToBoolDef(Params.Values("FTPAccessBackupFile"), false);
}

int TCustomIBServerProperties::FTPPortNo() const {
    return StrToIntDef(Params.Values("FTPPortNo"), 21);
}

namespace {

std::string Decipher(const std::string& stored) {
    // An empty stored value comes back empty without fetching the key. An unset ServerPasswordKey
    // therefore raises EDBServerSettingError only when a password is actually stored.
    if (stored.empty())
        return {};
    return DecryptString(GetServerPasswordKey(), stored);
}

} // namespace

std::string TCustomIBServerProperties::FTPPassword() const {
    return Decipher(Params.Values("FTPPassword"));
}

std::string TCustomIBServerProperties::SYSDBAPassword() const {
    return Decipher(Params.Values("SYSDBAPassword"));
}

std::string TCustomIBServerProperties::GetDBAPassword() const {
    // An empty deciphered password, whether unset or deciphering to nothing, falls back to the
    // DefaultDBAPassword setting.
    std::string password = SYSDBAPassword();
    return password.empty() ? GetDefaultDBAPassword() : password;
}

template <class F> bool TCustomIBServerProperties::WithFTP(F&& step) const {
    // The connection is the shared one of FTP.Transfer: FTPConnect drops any earlier connection,
    // so WithFTP calls cannot be nested.
    if (!FTPConnect(Server, FTPUser(), FTPPassword(), FTPPortNo()))
        return false;
    try {
        step();
    } catch (...) {
        // The step's exception is raised again after the disconnect, so callers see the original
        // error and the shared client does not stay connected.
        FTPDisconnect();
        throw;
    }
    FTPDisconnect();
    return true;
}

std::string TCustomIBServerProperties::TempPath(const std::string& fileName) const {
    // The name is appended as given; the callers here pass names already cut by BackupFileName.
    return WithPathDelimiter(GetTempDir()) + fileName;
}

std::string TCustomIBServerProperties::FTPPath(const std::string& fileName) const {
    // With an empty ServerBackupFolder the remote path is the bare name.
    return JoinFolder(ServerBackupFolder(), fileName);
}

std::string TCustomIBServerProperties::NetworkPath(const std::string& fileName) const {
    const std::string folder = NetworkBackupFolder();
    // Without a folder the name would land in the root folder.
    if (folder.empty())
        throw EDBServerError("No network backup folder is set (property \"NetworkBackupFolder\").");
    // FileNamePart is applied again, so a name carrying a folder still lands inside the network
    // backup folder.
    return WithPathDelimiter(folder) + FileNamePart(fileName);
}

std::string TCustomIBServerProperties::GetDatabaseFileList() {
    // Only "TCP" with HasFTPAccess lists the remote folder, and FTPListDir already gives lines in
    // the same comma-text form. If the connection fails, the list stays empty.
    if (Protocol == "TCP" && HasFTPAccess()) {
        std::string list;
        WithFTP([&] { list = FTPListDir(GetDatabaseFolder(), "*.*"); });
        return list;
    }
    const std::string folder = GetDatabaseFolder();
    // An unset folder lists the process's current folder. A folder that cannot be opened gives an
    // empty list rather than an error.
    const std::string searchFolder = folder.empty() ? std::string(".") : LocalPath(folder);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(searchFolder.c_str()), &::closedir);
    if (!dir)
        return {};
    struct TFile {
        std::string name;
        int64_t size;
        time_t modified;
    };
    std::vector<TFile> files;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        // Dot-named entries are the hidden ones.
        if (name.empty() || name[0] == '.')
            continue;
        struct stat info {};
        // lstat reports a symbolic link as a link rather than as its target, so IsPlainFile skips
        // links. Entries that vanish between readdir and lstat are skipped too.
        if (::lstat((searchFolder + "/" + name).c_str(), &info) != 0 || !IsPlainFile(info))
            continue;
        files.push_back({name, static_cast<int64_t>(info.st_size), info.st_mtime});
    }
    // Names sort by byte value, so upper-case names come before lower-case ones.
    std::sort(files.begin(), files.end(), [](const TFile& a, const TFile& b) { return a.name < b.name; });
    std::string list;
    for (const TFile& file : files)
        list += FileLine(file.name, file.size, LocalDateOf(file.modified)) + sLineBreak;
    return list;
}

bool TCustomIBServerProperties::DeleteBackupFile(const std::string& fileName) {
    if (fileName.empty())
        return false;
    const std::string name = BackupFileName(fileName);
    std::string localPath;
    // Each branch decides which local file is removed. In the FTP branch the remote copy is
    // deleted, and then the temporary copy that OpenBackupFile downloads. A failed connection, or
    // any other Protocol, leaves localPath empty and returns false.
    if (Protocol == "Local") {
        localPath = TempPath(name);
    } else if (Protocol == "TCP" && FTPAccessBackupFile()) {
        WithFTP([&] {
            FTPDelete(FTPPath(name));
            localPath = TempPath(name);
        });
    } else if (Protocol == "TCP") {
        localPath = NetworkPath(name);
    }
    if (localPath.empty())
        return false;
    // The result reports only the local unlink. In the FTP branch it is true only when a temporary
    // copy existed, whatever FTPDelete did.
    return ::unlink(LocalPath(localPath).c_str()) == 0;
}

std::string TCustomIBServerProperties::GetDatabasePath(const std::string& name, bool addExt,
                                                       bool withFolder) const {
    // Example for Firebird: name "sales", addExt and withFolder true, folder "/data" and Server
    // "db1" give "db1:/data/sales" with the FDB extension added by AddFileExt. "Local" returns the
    // same path without the server prefix.
    const std::string file = addExt ? AddFileExt(name, GetDatabaseFileExt()) : name;
    const std::string path = withFolder ? JoinFolder(GetDatabaseFolder(), file) : file;
    if (Protocol == "TCP")
        return Format("%s:%s", Server, path);
    return path;
}

std::unique_ptr<std::istream> TCustomIBServerProperties::OpenBackupFile(const std::string& fileName) {
    // BackupFileName runs first, so an invalid name raises before any connection is made or any
    // file is touched.
    const std::string name = BackupFileName(fileName);
    std::string path;
    if (Protocol == "Local") {
        path = TempPath(name);
    } else if (Protocol == "TCP" && FTPAccessBackupFile()) {
        WithFTP([&] {
            const std::string local = TempPath(name);
            // The copy of an earlier opening gives way to a fresh one (the download refuses an
            // existing file); a stream still open on it keeps reading the old copy.
            if (::unlink(LocalPath(local).c_str()) != 0 && errno != ENOENT)
                throw EFCreateError(Format("Cannot create file \"%s\". %s", local, std::strerror(errno)));
            FTPGet(FTPPath(name), local);
            path = local;
        });
    } else if (Protocol == "TCP") {
        path = NetworkPath(name);
    }
    // No stream comes back only when the FTP connection failed or Protocol is neither "Local" nor
    // "TCP".
    if (path.empty())
        return nullptr;
    // A missing or unreadable file raises EFOpenError carrying the errno text of the converted
    // path.
    const std::string local = LocalPath(path);
    auto stream = std::make_unique<std::ifstream>(local, std::ios::binary);
    if (!stream->is_open())
        throw EFOpenError(Format("Cannot open file \"%s\". %s", local, std::strerror(errno)));
    return stream;
}

std::string TCustomIBServerProperties::GetFreeDatabaseFileName() {
    TDBManager& manager = DBManager();
    // The extension is the manager's current server's, as the names are for that server.
    if (!manager.ServerProperties())
        throw EDBServerError("Cannot find a free database file name: the database manager has no server "
                             "properties.");
    const std::string ext = manager.ServerProperties()->GetDatabaseFileExt();
    std::set<std::string> taken;
    TStringList lines;
    lines.SetText(GetDatabaseFileList());
    // Only the first comma-text field of each line, the name, counts. Names are compared
    // upper-cased, so "SALES-0001.FDB" blocks "sales-0001.fdb".
    for (int i = 0; i < lines.Count(); ++i) {
        TStringList fields;
        fields.SetCommaText(lines[i]);
        if (fields.Count() > 0)
            taken.insert(UpperCase(fields[0]));
    }
    for (int n = 1; n <= 9999; ++n) {
        // %.4d pads n to four digits: DatabaseName "Sales" with n = 7 gives "Sales-0007" plus the
        // extension. The first name not taken wins, and an empty string comes back once all 9999
        // are taken.
        std::string candidate = AddFileExt(Format("%s-%.4d", manager.DatabaseName(), n), ext);
        if (!taken.count(UpperCase(candidate)))
            return candidate;
    }
    return {};
}

void TCustomIBServerProperties::StoreBackup(std::istream& stream, std::string& fileName) {
    // Any Protocol other than "TCP" stores nothing and leaves fileName unchanged.
    if (Protocol != "TCP")
        return;
    const std::string stamp = FormatDateTime("yymmddnnsszzz", Now(), GetUSFormatSettings());
    // Only the name part of fileName is kept, so "C:\bk\Sales.gbk" becomes "Sales.gbk-" followed
    // by the stamp and ".gbk". The stamp is the current time formatted with US settings.
    const std::string newName = Format("%s-%s.gbk", FileNamePart(fileName), stamp);
    // clear resets the eof and fail flags left by earlier reads so seekg can rewind. A stream that
    // still fails cannot be rewound, and nothing has been written yet when this raises.
    stream.clear();
    stream.seekg(0);
    if (!stream)
        throw EReadError("Stream read error");
    if (FTPAccessBackupFile()) {
        // A backup that could not be stored must not come back with a name as if it had been.
        if (!WithFTP([&] { FTPPut(stream, FTPPath(newName)); }))
            throw EDBServerError(Format("Could not store the backup \"%s\" on the FTP server %s: %s", newName,
                                        Server, TrimRight(FTPStatus())));
    } else {
        // Written beside the target and renamed over it once complete, so a failed copy leaves no
        // half backup under the name.
        const std::string target = LocalPath(NetworkPath(newName));
        const std::string part = TempNameBeside(target, ".part");
        {
            std::ofstream out(part, std::ios::binary | std::ios::trunc);
            if (!out.is_open())
                throw EFCreateError(Format("Cannot create file \"%s\". %s", target, std::strerror(errno)));
            // The copy runs to the stream's end. bad() on the source marks a read error, while
            // out.fail() after close covers write and flush errors. Either way the partial file is
            // removed before raising.
            out << stream.rdbuf();
            const bool readFailed = stream.bad();
            out.close();
            if (readFailed || out.fail()) {
                ::unlink(part.c_str());
                if (readFailed)
                    throw EReadError("Stream read error");
                throw EWriteError("Stream write error");
            }
        }
        // rename replaces an existing target. errno is saved before unlink can change it.
        if (::rename(part.c_str(), target.c_str()) != 0) {
            const int error = errno;
            ::unlink(part.c_str());
            throw EFCreateError(Format("Cannot create file \"%s\". %s", target, std::strerror(error)));
        }
    }
    // fileName changes only after the backup is fully stored, because every failure above raises
    // first.
    fileName = newName;
}

void TCustomIBServerProperties::SetDefaults() {
    // SetDatabaseFolder is virtual, so for the IB kinds this writes the "DatabaseFolder" property:
    // the application folder plus "DB".
    Protocol = "Local";
    SetDatabaseFolder(WithPathDelimiter(GetAppFolder()) + "DB");
}

std::string TCustomIBServerProperties::GetBackupFilePath(const std::string& fileName) const {
    const std::string name = BackupFileName(fileName);
    std::string path;
    // With FTP the result is the path on the server, not a local one. "Local" and any other
    // Protocol fall through to the temporary folder.
    if (Protocol == "TCP" && FTPAccessBackupFile())
        path = FTPPath(name);
    else if (Protocol == "TCP")
        path = NetworkPath(name);
    if (path.empty())
        path = TempPath(name);
    return path;
}

// ---------------------------------------------------------------------------------------------

void InitializeDBServerProperties() {
    // Several kinds share a class; for example, three Firebird kinds map to
    // TFireBirdServerProperties. FindServerClass returns a kind's first registration, so running
    // this twice adds duplicates without changing lookups.
    TDBServerManager& servers = DBServerManager();
    servers.RegisterServerClass("Firebird 1.5 Embedded", &TFireBirdServerProperties::StaticClass());
    servers.RegisterServerClass("Firebird 1.5", &TFireBirdServerProperties::StaticClass());
    servers.RegisterServerClass("Firebird", &TFireBirdServerProperties::StaticClass());
    servers.RegisterServerClass("Interbase", &TInterbaseServerProperties::StaticClass());
    servers.RegisterServerClass("Interbase 7.1", &TInterbaseServerProperties::StaticClass());
    servers.RegisterServerClass("Oracle", &TOracleServerProperties::StaticClass());
    servers.RegisterServerClass("Microsoft SQL 2000", &TMSSQLServerProperties::StaticClass());
    servers.RegisterServerClass("SQLite 3", &TSQLiteServerProperties::StaticClass());
}
