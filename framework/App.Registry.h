#pragma once
// The framework's registry and version-information services: IRegistry over one root key and base
// path, the application's own registry key, and values of the running program's version block.

#include "platform/registry/Registry.h"
#include "platform/rtl/System.h"

#include <memory>
#include <string>
#include <vector>

struct IRegistry : virtual IInterface {
    QX_INTERFACE_ID("{51FB9351-AE66-413F-ADAB-364BB1CCDE2B}")
    // Every operation but GetBaseKey works on the key at base path + subKey (no leading "\"; empty
    // for the base key itself), opened afresh and closed again. Reads never create a key.
    virtual bool DeleteValue(const std::string& name, const std::string& subKey) = 0;
    // Replaces the list's contents with the key's value names; leaves it alone when the key is missing.
    virtual void GetValueNames(std::vector<std::string>& strings, const std::string& subKey) = 0;
    virtual std::string GetBaseKey() = 0;
    // The items up to the first empty one; false (list untouched) when the key is missing, false
    // (list cleared) when the value is; a value of another kind raises "String list expected".
    virtual bool ReadStringList(const std::string& name, std::vector<std::string>& strings,
                                const std::string& subKey) = 0;
    virtual bool ReadBool(const std::string& name, const std::string& subKey, bool defaultValue) = 0;
    // Empty when the key or value is missing.
    virtual std::string ReadString(const std::string& name, const std::string& subKey) = 0;
    // -1 when the key or value is missing.
    virtual int32_t ReadInteger(const std::string& name, const std::string& subKey) = 0;
    // Writes create missing keys on the way.
    virtual void WriteBool(const std::string& name, bool value, const std::string& subKey) = 0;
    virtual void WriteString(const std::string& name, const std::string& value,
                             const std::string& subKey) = 0;
    // Raises "Unable to write MULTI_SZ value" when the value cannot be stored.
    virtual void WriteStringList(const std::string& name, const std::vector<std::string>& strings,
                                 const std::string& subKey) = 0;
    virtual void WriteInteger(const std::string& name, int32_t value, const std::string& subKey) = 0;
    virtual bool ValueExists(const std::string& name, const std::string& subKey) = 0;
};

// IRegistry on the per-user store. A damaged store or a failed write raises ERegistryException
// instead of passing for a missing key.
class TWinRegistry : public TInterfacedObject, public IRegistry {
    QX_CLASS(TWinRegistry, TInterfacedObject, IRegistry)
public:
    // storeFile: empty for the user's store; tests name one of their own.
    TWinRegistry(HKEY rootKey, const std::string& basePath, const std::string& storeFile = {});

    bool DeleteValue(const std::string& name, const std::string& subKey) override;
    void GetValueNames(std::vector<std::string>& strings, const std::string& subKey) override;
    std::string GetBaseKey() override { return basePath_; }
    bool ReadStringList(const std::string& name, std::vector<std::string>& strings,
                        const std::string& subKey) override;
    bool ReadBool(const std::string& name, const std::string& subKey, bool defaultValue) override;
    std::string ReadString(const std::string& name, const std::string& subKey) override;
    int32_t ReadInteger(const std::string& name, const std::string& subKey) override;
    void WriteBool(const std::string& name, bool value, const std::string& subKey) override;
    void WriteString(const std::string& name, const std::string& value, const std::string& subKey) override;
    void WriteStringList(const std::string& name, const std::vector<std::string>& strings,
                         const std::string& subKey) override;
    void WriteInteger(const std::string& name, int32_t value, const std::string& subKey) override;
    bool ValueExists(const std::string& name, const std::string& subKey) override;

private:
    // Opens base path + subKey from the root; closes any key opened before.
    bool OpenKey(const std::string& subKey, bool canCreate);

    std::unique_ptr<TRegistry> registry_;
    std::string basePath_;
};

class TAppInfo {
public:
    TAppInfo() = delete;
    // The version block's value named key (any letter case) of fileName, empty for the running
    // program; an empty text when the file has no readable block or the block lacks the key.
    static std::string GetVersionInfoValue(const std::string& key, const std::string& fileName = {});
    static std::string GetAppRegistryPath() { return GetVersionInfoValue("AppRegistryPath"); }
    static std::string GetProductEdition() { return GetVersionInfoValue("ProductEdition"); }
    static std::string GetProductName() { return GetVersionInfoValue("ProductName"); }
};

class TAppRegistry {
public:
    TAppRegistry() = delete;
    // A new object on every call: HKEY_CURRENT_USER with the base path AppRegistryPath.
    static IPtr<IRegistry> GetRegistry();
};
