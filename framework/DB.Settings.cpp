/*
 * Reads the database-server settings from the DBServer subkey of the application registry,
 * fetching the registry afresh on every call. The typed readers apply defaults for missing values,
 * and the getters add each setting's own rules.
 */
#include "framework/DB.Settings.h"

#include "framework/App.Registry.h"
#include "platform/registry/Registry.h"

std::string ReadDBServerSetting(const std::string& name, const std::string& defaultValue) {
    const IPtr<IRegistry> registry = TAppRegistry::GetRegistry();
    // Only a missing value gives the default; a value that is present but empty comes back empty.
    if (!registry->ValueExists(name, DBServerSettingsKey))
        return defaultValue;
    return registry->ReadString(name, DBServerSettingsKey);
}

int ReadDBServerSettingInteger(const std::string& name, int defaultValue) {
    const IPtr<IRegistry> registry = TAppRegistry::GetRegistry();
    if (!registry->ValueExists(name, DBServerSettingsKey))
        return defaultValue;
    try {
        return registry->ReadInteger(name, DBServerSettingsKey);
    } catch (const ERegistryException&) {
        // Not a number value: a decimal text serves as well.
        return StrToIntDef(Trim(registry->ReadString(name, DBServerSettingsKey)), defaultValue);
    }
}

std::string GetServerPasswordKey() {
    std::string key = ReadDBServerSetting("ServerPasswordKey");
    // An empty key counts as unset.
    if (key.empty())
        throw EDBServerSettingError(
            Format("The server password key is not set (value \"ServerPasswordKey\" of "
                   "the per-user configuration key \"%s\").",
                   DBServerSettingsKey));
    return key;
}

std::string GetDefaultDBAPassword() {
    return ReadDBServerSetting("DefaultDBAPassword");
}

int GetFTPConnectTimeout() {
    // Zero or less would fail every connection at once.
    const int timeout = ReadDBServerSettingInteger("FTPConnectTimeout", DefaultFTPConnectTimeoutMs);
    // For example, a stored 0 or -5 gives 20000 ms.
    return timeout > 0 ? timeout : DefaultFTPConnectTimeoutMs;
}
