#pragma once
// The process-wide registry of database server kinds: a display description and a server-properties
// class per kind, filled by the start-up registrations.

#include "platform/rtl/Classes.h"
#include "platform/rtl/System.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TDBServerProperties;
class TDBServerPropertiesMeta;
// The class reference of the server-properties family.
using TDBServerPropertiesClass = const TDBServerPropertiesMeta*;

QX_EXCEPTION(EDBServerError, Exception)

class TDBServerManager {
public:
    struct TServerClass {
        std::string Kind;
        TDBServerPropertiesClass Class = nullptr;
    };

    TDBServerManager();
    ~TDBServerManager();
    TDBServerManager(const TDBServerManager&) = delete;
    TDBServerManager& operator=(const TDBServerManager&) = delete;

    // Lines kind=description; kinds compare without regard to ASCII case.
    const TStringList& Descriptions() const { return descriptions_; }
    // One entry per registration, in registration order; a kind registered twice keeps both.
    const std::vector<TServerClass>& ServerClasses() const { return serverClasses_; }

    void RegisterServerClass(std::string_view kind, TDBServerPropertiesClass aClass);
    // Replaces the kind's description; an empty description removes it.
    void RegisterServerDescription(std::string_view kind, std::string_view description);

    // The first class registered for kind (ASCII case ignored), or none.
    TDBServerPropertiesClass FindServerClass(std::string_view kind) const;
    // A new properties object of the kind's class; raises EDBServerError for an unknown kind.
    std::unique_ptr<TDBServerProperties> CreateServerProperties(std::string_view kind) const;

private:
    TStringList descriptions_;
    std::vector<TServerClass> serverClasses_;
};

// The registry, made on the first call and freed by the unit's finalisation.
TDBServerManager& DBServerManager();

void FinalizeDBServerManager();
