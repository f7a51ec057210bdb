#pragma once
// Server-properties classes: one database server's connection and backup settings, kept as
// name=value properties, and the file operations of that server (database folder listing, database
// paths, free database file names, and backup files in the temporary folder, a network folder or
// on an FTP server).
//
// Operations a class does not offer raise the platform's abstract-call error ("Abstract Error").
// Backup file names must be plain names: one holding "/", "\", ".." or a control character is
// refused with EDBServerError, so no backup operation reaches outside its folder.

#include "framework/DB.ServerManager.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/System.h"

#include <istream>
#include <memory>
#include <string>
#include <string_view>

// The descriptor of the family's classes: makes a new properties object of the class.
class TDBServerPropertiesMeta : public TMetaClass {
public:
    using TMetaClass::TMetaClass;
    std::unique_ptr<TDBServerProperties> Create() const;
};

class TDBServerProperties : public TObject {
public:
    template <class S> using MetaOf = TMetaClassOf<S, TDBServerPropertiesMeta>;
    QX_CLASS(TDBServerProperties, TObject)
public:
    TDBServerProperties() = default;
    TDBServerProperties(std::string protocol, std::string server)
        : Protocol(std::move(protocol)), Server(std::move(server)) {}
    TDBServerProperties(const TDBServerProperties&) = delete;
    TDBServerProperties& operator=(const TDBServerProperties&) = delete;

    // "Local" or "TCP", compared exactly.
    std::string Protocol = "Local";
    // The server's host name.
    std::string Server;
    // The properties, name=value lines.
    TStringList Params;

    virtual std::string GetParamsText() const;
    virtual void SetParamsText(std::string_view value);
    // One line per database file: the comma text of name, size and modification date.
    virtual std::string GetDatabaseFileList();
    virtual std::string GetDatabaseFolder() const;
    virtual void SetDatabaseFolder(std::string_view value);
    // "<description> (*.<ext>)|*.<ext>|All Files(*.*)|*.*" for a file dialog.
    virtual std::string GetFileFilter() const;
    virtual std::string GetDatabaseFileExt() const;
    virtual std::string GetDBAPassword() const;
    virtual std::string GetDBAUser() const;
    virtual bool DeleteBackupFile(const std::string& fileName);
    virtual std::string GetDatabasePath(const std::string& name, bool addExt, bool withFolder) const;
    // The backup file open for reading, or none when the FTP server could not be reached.
    virtual std::unique_ptr<std::istream> OpenBackupFile(const std::string& fileName);
    virtual std::string GetFreeDatabaseFileName();
    // Stores the stream as a backup (over "TCP" only); fileName comes back as the name it was stored
    // under. Raises EDBServerError when the FTP server cannot be reached, leaving fileName.
    virtual void StoreBackup(std::istream& stream, std::string& fileName);
    virtual void SetDefaults();
    virtual std::string GetBackupFilePath(const std::string& fileName) const;
};

// The Firebird and Interbase servers: folders, FTP access and passwords from the properties.
class TCustomIBServerProperties : public TDBServerProperties {
    QX_CLASS(TCustomIBServerProperties, TDBServerProperties)
public:
    using TDBServerProperties::TDBServerProperties;

    std::string GetDatabaseFileList() override;
    std::string GetDatabaseFolder() const override { return Params.Values("DatabaseFolder"); }
    void SetDatabaseFolder(std::string_view value) override { Params.SetValues("DatabaseFolder", value); }
    // Deciphered "SYSDBAPassword", else the setting "DefaultDBAPassword".
    std::string GetDBAPassword() const override;
    std::string GetDBAUser() const override { return "SYSDBA"; }
    bool DeleteBackupFile(const std::string& fileName) override;
    std::string GetDatabasePath(const std::string& name, bool addExt, bool withFolder) const override;
    std::unique_ptr<std::istream> OpenBackupFile(const std::string& fileName) override;
    std::string GetFreeDatabaseFileName() override;
    void StoreBackup(std::istream& stream, std::string& fileName) override;
    void SetDefaults() override;
    std::string GetBackupFilePath(const std::string& fileName) const override;

    // The properties by name; missing or unreadable values read as empty, false or 21.
    std::string ServerBackupFolder() const { return Params.Values("ServerBackupFolder"); }
    std::string NetworkBackupFolder() const { return Params.Values("NetworkBackupFolder"); }
    bool HasFTPAccess() const;
    bool FTPAccessBackupFile() const;
    std::string FTPUser() const { return Params.Values("FTPUser"); }
    // Deciphered with the setting "ServerPasswordKey".
    std::string FTPPassword() const;
    int FTPPortNo() const;
    std::string SYSDBAPassword() const;

protected:
    // Connects with the server's FTP settings, runs step and disconnects, also when step raises.
    // False, and step skipped, when the connection fails.
    template <class F> bool WithFTP(F&& step) const;
    std::string TempPath(const std::string& fileName) const;
    std::string FTPPath(const std::string& fileName) const;
    std::string NetworkPath(const std::string& fileName) const;
};

class TInterbaseServerProperties : public TCustomIBServerProperties {
    QX_CLASS(TInterbaseServerProperties, TCustomIBServerProperties)
public:
    using TCustomIBServerProperties::TCustomIBServerProperties;
    std::string GetDatabaseFileExt() const override { return "IDB"; }
};

class TFireBirdServerProperties : public TCustomIBServerProperties {
    QX_CLASS(TFireBirdServerProperties, TCustomIBServerProperties)
public:
    using TCustomIBServerProperties::TCustomIBServerProperties;
    std::string GetDatabaseFileExt() const override { return "FDB"; }
};

class TOracleServerProperties : public TDBServerProperties {
    QX_CLASS(TOracleServerProperties, TDBServerProperties)
public:
    using TDBServerProperties::TDBServerProperties;
};

class TSQLiteServerProperties : public TDBServerProperties {
    QX_CLASS(TSQLiteServerProperties, TDBServerProperties)
public:
    using TDBServerProperties::TDBServerProperties;
};

class TMSSQLServerProperties : public TDBServerProperties {
    QX_CLASS(TMSSQLServerProperties, TDBServerProperties)
public:
    using TDBServerProperties::TDBServerProperties;
    std::string GetDatabaseFolder() const override { return {}; }
    std::string GetDBAPassword() const override { return {}; }
    std::string GetDBAUser() const override { return "sa"; }
};

// The file-name part of a backup name, which may carry a folder; raises EDBServerError when that
// part is empty, "." or "..".
std::string BackupFileName(const std::string& fileName);

// Registers the server kinds' classes (the registry's own finalisation releases them).
void InitializeDBServerProperties();
