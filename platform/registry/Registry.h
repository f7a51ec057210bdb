#pragma once
// The per-user registry store: typed values under "\"-separated key paths, kept in one file.
//
// The store lives in $XDG_CONFIG_HOME/quorvel-export/registry.xml ($HOME/.config when the variable
// is unset, empty or relative). The file is XML:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <registry format="1">
//     <key name="HKEY_CURRENT_USER">
//       <key name="Company">
//         <value name="LastDB" type="SZ" data="main"/>
//         <value name="Count" type="DWORD" data="4294967295"/>
//         <value name="Path" type="EXPAND_SZ" data="$HOME/db"/>
//         <value name="Raw" type="SZ" hex="610962"/>
//         <value name="Files" type="MULTI_SZ"><item data="a"/><item data="b"/></value>
//       </key>
//     </key>
//   </registry>
//
// The top-level keys are the root keys by name. A text is kept in "data" when it is valid UTF-8
// without control characters, otherwise as its bytes in hexadecimal in "hex", so every byte string
// survives. A DWORD is an unsigned decimal below 2^32. A MULTI_SZ holds its items in order; its raw
// form is each item followed by a NUL, then one more NUL. Key and value names compare without
// regard to ASCII case and keep the case they were first written with.
//
// Every operation reads the file afresh; every write rewrites it whole through a temporary file
// beside it that is renamed over it, so a crash never leaves half a store. A file that cannot be
// parsed or breaks the rules above raises ERegistryException and is never overwritten.

#include "platform/rtl/SysUtils.h"

#include <cstdint>
#include <string>
#include <vector>

QX_EXCEPTION(ERegistryException, Exception)
// The store file is there but is no store: empty, not XML, or breaking the rules above.
QX_EXCEPTION(ERegistryDamaged, ERegistryException)

using HKEY = uint32_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKEY HKEY_USERS = 0x80000003u;

enum class TRegDataType { Unknown, String, ExpandString, Integer, MultiString };

struct TRegDataInfo {
    TRegDataType RegData = TRegDataType::Unknown;
    // Bytes of the raw value: texts without a terminating NUL, 4 for a DWORD, and for a
    // MULTI_SZ the sum of (item length + 1) plus 1.
    int64_t DataSize = 0;
};

// The platform's registry object: a root key, at most one open key, and typed value access on it.
class TRegistry {
public:
    // An empty storeFile means DefaultStoreFileName().
    explicit TRegistry(HKEY rootKey = HKEY_CURRENT_USER, std::string storeFile = {});
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;
    TRegistry(TRegistry&&) = default;
    TRegistry& operator=(TRegistry&&) = default;

    // $XDG_CONFIG_HOME/quorvel-export/registry.xml, or $HOME/.config/... .
    static std::string DefaultStoreFileName();

    HKEY RootKey() const { return rootKey_; }
    // Closes any open key.
    void SetRootKey(HKEY rootKey);
    const std::string& StoreFileName() const { return storeFile_; }
    // The open key's path below the root, components joined with "\"; empty for the root itself.
    const std::string& CurrentPath() const { return currentPath_; }
    bool HasOpenKey() const { return open_; }

    // A key with a leading "\" is taken from the root, otherwise from the open key; empty
    // components are ignored, so "\" alone is the root. Returns false when the key is missing and
    // canCreate is false. Raises ERegistryException for a damaged store or a failed write.
    bool OpenKey(const std::string& key, bool canCreate);
    bool OpenKeyReadOnly(const std::string& key) { return OpenKey(key, false); }
    void CloseKey();
    bool KeyExists(const std::string& key) const;
    // Deletes a key and everything below it; false when it does not exist.
    bool DeleteKey(const std::string& key);

    // Value access on the open key; without one, an ERegistryException.
    bool ValueExists(const std::string& name) const;
    // False when there is no such value.
    bool GetDataInfo(const std::string& name, TRegDataInfo& info) const;
    TRegDataType GetDataType(const std::string& name) const;
    std::vector<std::string> GetValueNames() const;
    std::vector<std::string> GetKeyNames() const;
    bool DeleteValue(const std::string& name);

    // A missing value reads as an empty text; a value of another kind raises
    // "Invalid data type for '%s'".
    std::string ReadString(const std::string& name) const;
    // A missing value or one of another kind raises "Invalid data type for '%s'".
    int32_t ReadInteger(const std::string& name) const;
    bool ReadBool(const std::string& name) const { return ReadInteger(name) != 0; }
    // The items as stored, empty ones included.
    std::vector<std::string> ReadMultiString(const std::string& name) const;

    void WriteString(const std::string& name, const std::string& value);
    void WriteExpandString(const std::string& name, const std::string& value);
    void WriteInteger(const std::string& name, int32_t value);
    void WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }
    // Items may not hold a NUL: the raw form could not be read back.
    void WriteMultiString(const std::string& name, const std::vector<std::string>& items);

private:
    void RequireOpenKey() const;

    HKEY rootKey_;
    std::string storeFile_;
    std::string currentPath_;
    bool open_ = false;
};

// A store file that is damaged (ERegistryDamaged) is renamed beside itself to
// "<file>.damaged-<yyyy-mm-dd>" ("~2", "~3", ... added when that name is taken), so that the
// program can start with its defaults while every byte of the file is kept. Answers the new name,
// or empty when the store is sound or absent; why tells what was wrong. Raises
// ERegistryException when the file cannot be looked at or moved.
std::string SetAsideDamagedStore(const std::string& storeFile, std::string* why = nullptr);

// The name a root key has in the store ("HKEY_CURRENT_USER"); raises ERegistryException for an
// unknown one.
std::string RootKeyName(HKEY rootKey);
