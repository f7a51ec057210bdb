/*
 * Keeps the single database manager, made on the first DBManager() call. At initialisation it
 * fills the server manager with a display description for each known server kind.
 */
#include "framework/DB.Manager.h"

#include "framework/DB.ServerManager.h"
#include "framework/DB.ServerProperties.h"

namespace {

std::unique_ptr<TDBManager> gManager;

} // namespace

TDBManager::TDBManager(TComponent* owner) : TComponent(owner) {}

TDBManager::~TDBManager() = default;

// Replaces any properties set before and frees them.
void TDBManager::SetServerProperties(std::unique_ptr<TDBServerProperties> properties) {
    serverProperties_ = std::move(properties);
}

TDBManager& DBManager() {
    if (!gManager)
        gManager = MakeComponent<TDBManager>();
    return *gManager;
}

// Each pair maps a kind name to its description; no server-properties class is registered here.
void InitializeDBManager() {
    TDBServerManager& servers = DBServerManager();
    servers.RegisterServerDescription("Firebird 1.5 Embedded", "Standalone Server");
    servers.RegisterServerDescription("Firebird 1.5", "Firebird 1.5 Server");
    servers.RegisterServerDescription("Firebird", "Firebird 1.0 Server");
    servers.RegisterServerDescription("Interbase", "Interbase 6.0 Server");
    servers.RegisterServerDescription("Interbase 7.1", "Interbase 7.1 Server");
    servers.RegisterServerDescription("Microsoft SQL 2000", "Microsoft SQL Server 2000");
    servers.RegisterServerDescription("Oracle", "Oracle Server");
}

// After this, a DBManager() call makes a new, empty manager.
void FinalizeDBManager() {
    gManager.reset();
}
