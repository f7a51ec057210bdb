#include "framework/DB.Settings.h"

#include "platform/registry/Registry.h"
#include "platform/version/VersionBlock.h"

namespace {

// HKEY_CURRENT_USER, the program's registry path from its version block, then the settings key.
std::string SettingsKeyPath() {
    const auto block = CurrentVersionBlock();
    const std::string base = block ? block->Value("AppRegistryPath") : std::string();
    return "\\" + base + "\\" + DBServerSettingsKey;
}

} // namespace

std::string ReadDBServerSetting(const std::string& name, const std::string& defaultValue) {
    TRegistry registry(HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly(SettingsKeyPath()) || !registry.ValueExists(name))
        return defaultValue;
    return registry.ReadString(name);
}

int ReadDBServerSettingInteger(const std::string& name, int defaultValue) {
    TRegistry registry(HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly(SettingsKeyPath()) || !registry.ValueExists(name))
        return defaultValue;
    if (registry.GetDataType(name) == TRegDataType::Integer)
        return registry.ReadInteger(name);
    return StrToIntDef(Trim(registry.ReadString(name)), defaultValue);
}

std::string GetServerPasswordKey() {
    std::string key = ReadDBServerSetting("ServerPasswordKey");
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
    const int timeout = ReadDBServerSettingInteger("FTPConnectTimeout", 20000);
    return timeout > 0 ? timeout : 20000;
}
