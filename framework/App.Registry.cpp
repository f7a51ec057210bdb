/*
 * Implements IRegistry over a single TRegistry object, together with TAppInfo's
 * version-information lookups. Each TWinRegistry operation first reopens the key at base path plus
 * subKey through OpenKey. It then works on that key while a TKeyCloser closes it on every exit, so
 * no key stays open between calls. Reads open without creating and fall back to empty, -1,
 * defaultValue or false; writes open with creation. TAppRegistry hands out a new object rooted at
 * the current user's key, under the path read from the version block.
 */
#include "framework/App.Registry.h"

#include "platform/version/VersionBlock.h"

TWinRegistry::TWinRegistry(HKEY rootKey, const std::string& basePath, const std::string& storeFile)
    : registry_(std::make_unique<TRegistry>(rootKey, storeFile)), basePath_(basePath) {
    // Guarantees a trailing backslash: "Suite\App" becomes "Suite\App\", so subKey "Session" opens
    // "\Suite\App\Session".
    if (basePath_.empty() || basePath_.back() != '\\')
        basePath_ += '\\';
}

bool TWinRegistry::OpenKey(const std::string& subKey, bool canCreate) {
    // The single TRegistry holds at most one open key, so any earlier one is closed first.
    registry_->CloseKey();
    // The leading backslash names the path from the root key rather than from whatever key was
    // open before.
    return registry_->OpenKey("\\" + basePath_ + subKey, canCreate);
}

namespace {
// Closes the key however the operation ends.
struct TKeyCloser {
    TRegistry& registry;
    // Runs on a normal return and when an exception leaves the operation, including the throws in
    // ReadStringList and WriteStringList.
    ~TKeyCloser() { registry.CloseKey(); }
};
} // namespace

bool TWinRegistry::DeleteValue(const std::string& name, const std::string& subKey) {
    // A missing key gives false, and nothing is deleted.
    if (!OpenKey(subKey, false))
        return false;
    TKeyCloser closer{*registry_};
    return registry_->DeleteValue(name);
}

void TWinRegistry::GetValueNames(std::vector<std::string>& strings, const std::string& subKey) {
    if (!OpenKey(subKey, false))
        return;
    TKeyCloser closer{*registry_};
    // The whole vector is replaced, not appended to.
    strings = registry_->GetValueNames();
}

bool TWinRegistry::ReadStringList(const std::string& name, std::vector<std::string>& strings,
                                  const std::string& subKey) {
    if (!OpenKey(subKey, false))
        return false;
    TKeyCloser closer{*registry_};
    // Clearing only after the key opened is what makes a missing key leave the list untouched
    // while a missing value leaves it empty.
    strings.clear();
    TRegDataInfo info;
    if (!registry_->GetDataInfo(name, info))
        return false;
    if (info.RegData != TRegDataType::MultiString)
        throw ERegistryException("String list expected");
    // The raw list ends at its first empty item.
    for (auto& item : registry_->ReadMultiString(name)) {
        // Example: stored items "a", "", "b" give the list {"a"}.
        if (item.empty())
            break;
        strings.push_back(std::move(item));
    }
    return true;
}

bool TWinRegistry::ReadBool(const std::string& name, const std::string& subKey, bool defaultValue) {
    if (!OpenKey(subKey, false))
        return defaultValue;
    TKeyCloser closer{*registry_};
    return registry_->ValueExists(name) ? registry_->ReadBool(name) : defaultValue;
}

std::string TWinRegistry::ReadString(const std::string& name, const std::string& subKey) {
    if (!OpenKey(subKey, false))
        return {};
    TKeyCloser closer{*registry_};
    return registry_->ValueExists(name) ? registry_->ReadString(name) : std::string();
}

int32_t TWinRegistry::ReadInteger(const std::string& name, const std::string& subKey) {
    if (!OpenKey(subKey, false))
        return -1;
    TKeyCloser closer{*registry_};
    // A stored -1 reads the same as a missing key or value.
    return registry_->ValueExists(name) ? registry_->ReadInteger(name) : -1;
}

void TWinRegistry::WriteBool(const std::string& name, bool value, const std::string& subKey) {
    // When the key can be neither opened nor created, the write does nothing and reports nothing.
    if (!OpenKey(subKey, true))
        return;
    TKeyCloser closer{*registry_};
    registry_->WriteBool(name, value);
}

void TWinRegistry::WriteString(const std::string& name, const std::string& value, const std::string& subKey) {
    if (!OpenKey(subKey, true))
        return;
    TKeyCloser closer{*registry_};
    registry_->WriteString(name, value);
}

void TWinRegistry::WriteStringList(const std::string& name, const std::vector<std::string>& strings,
                                   const std::string& subKey) {
    if (!OpenKey(subKey, true))
        return;
    TKeyCloser closer{*registry_};
    try {
        registry_->WriteMultiString(name, strings);
    } catch (const ERegistryException&) {
        // Any registry failure is reported under this one message.
        throw ERegistryException("Unable to write MULTI_SZ value");
    }
}

void TWinRegistry::WriteInteger(const std::string& name, int32_t value, const std::string& subKey) {
    if (!OpenKey(subKey, true))
        return;
    TKeyCloser closer{*registry_};
    registry_->WriteInteger(name, value);
}

bool TWinRegistry::ValueExists(const std::string& name, const std::string& subKey) {
    if (!OpenKey(subKey, false))
        return false;
    TKeyCloser closer{*registry_};
    return registry_->ValueExists(name);
}

std::string TAppInfo::GetVersionInfoValue(const std::string& key, const std::string& fileName) {
    // As with a file the system finds no version information in: a missing or unreadable file
    // gives the empty text too.
    try {
        // An empty fileName selects the running program's own block.
        std::optional<TVersionBlock> block =
            fileName.empty() ? CurrentVersionBlock() : ReadVersionBlock(fileName);
        return block ? block->Value(key) : std::string();
    } catch (const EVersionInfoError&) {
        return {};
    }
}

IPtr<IRegistry> TAppRegistry::GetRegistry() {
    // The base path is read from the version block again on every call.
    return MakeAs<IRegistry, TWinRegistry>(HKEY_CURRENT_USER, TAppInfo::GetAppRegistryPath());
}
