#pragma once
// The application's database manager: the database name, the current server's properties and the
// file-type description that the server-properties operations consult.

#include "platform/rtl/Classes.h"

#include <memory>
#include <string>

class TDBServerProperties;

class TDBManager : public TComponent {
    QX_CLASS(TDBManager, TComponent)
public:
    explicit TDBManager(TComponent* owner = nullptr);
    ~TDBManager() override;

    const std::string& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(std::string name) { databaseName_ = std::move(name); }
    // Owned; none until set.
    TDBServerProperties* ServerProperties() const { return serverProperties_.get(); }
    void SetServerProperties(std::unique_ptr<TDBServerProperties> properties);
    const std::string& FileTypeDescription() const { return fileTypeDescription_; }
    void SetFileTypeDescription(std::string description) { fileTypeDescription_ = std::move(description); }

private:
    std::string databaseName_;
    std::unique_ptr<TDBServerProperties> serverProperties_;
    std::string fileTypeDescription_;
};

// The manager, made on the first call and freed by the unit's finalisation at program end.
TDBManager& DBManager();

// Registers the server kinds' descriptions.
void InitializeDBManager();
void FinalizeDBManager();
