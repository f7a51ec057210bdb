/*
 * Maps server kind names to properties classes and descriptions, and makes a properties object for
 * a given kind. The single instance is made on first use and freed at finalisation.
 */
#include "framework/DB.ServerManager.h"

#include "framework/DB.ServerProperties.h"

namespace {

std::unique_ptr<TDBServerManager> gServerManager;

} // namespace

TDBServerManager::TDBServerManager() = default;

TDBServerManager::~TDBServerManager() = default;

// Kinds are appended without a repeat check; a null class raises and adds nothing.
void TDBServerManager::RegisterServerClass(std::string_view kind, TDBServerPropertiesClass aClass) {
    if (!aClass)
        throw EDBServerError(Format("No server-properties class is given for \"%s\".", std::string(kind)));
    serverClasses_.push_back({std::string(kind), aClass});
}

void TDBServerManager::RegisterServerDescription(std::string_view kind, std::string_view description) {
    descriptions_.SetValues(kind, description);
}

// Kinds compare without regard to case, and the earliest registration wins, so a later entry under
// the same kind is never found.
TDBServerPropertiesClass TDBServerManager::FindServerClass(std::string_view kind) const {
    for (const TServerClass& entry : serverClasses_)
        if (SameText(entry.Kind, kind))
            return entry.Class;
    return nullptr;
}

// An unknown kind raises; the caller owns the object that is made.
std::unique_ptr<TDBServerProperties> TDBServerManager::CreateServerProperties(std::string_view kind) const {
    const TDBServerPropertiesClass cls = FindServerClass(kind);
    if (!cls)
        throw EDBServerError(Format("Unknown database server kind \"%s\".", std::string(kind)));
    return cls->Create();
}

TDBServerManager& DBServerManager() {
    if (!gServerManager)
        gServerManager = std::make_unique<TDBServerManager>();
    return *gServerManager;
}

void FinalizeDBServerManager() {
    gServerManager.reset();
}
