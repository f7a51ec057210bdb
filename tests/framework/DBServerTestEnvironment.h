#pragma once
// What the database-server tests share: a temporary folder standing in for the user's temporary
// folder and per-user configuration, the program-wide boolean words, and enciphering of stored
// passwords.

#include "framework/DB.Manager.h"
#include "framework/DB.ServerManager.h"
#include "framework/DB.Settings.h"
#include "framework/FTP.Transfer.h"
#include "platform/crypto/Cipher.h"
#include "platform/registry/Registry.h"
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

namespace qxtest {

// A fresh folder with "tmp" (the user's temporary folder) and "config" (the per-user
// configuration) inside; the boolean words set as at start-up; the database units' state released
// afterwards.
class TDBServerEnvironment {
public:
    TDBServerEnvironment()
        : root_(folder_.Path()), tmp_(root_ + "/tmp"), config_(root_ + "/config"),
          tmpVar_("TMPDIR", tmp_), configVar_("XDG_CONFIG_HOME", config_) {
        std::filesystem::create_directories(tmp_);
        std::filesystem::create_directories(config_);
        savedSettings_ = FormatSettings;
        FormatSettings.TrueBoolStrs = {"True", "T", "Yes", "Y"};
        FormatSettings.FalseBoolStrs = {"False", "F", "No", "N"};
        FormatSettings.ShortDateFormat = "dd/MM/yyyy";
        FormatSettings.DateSeparator = '/';
    }
    TDBServerEnvironment(const TDBServerEnvironment&) = delete;
    TDBServerEnvironment& operator=(const TDBServerEnvironment&) = delete;
    ~TDBServerEnvironment() {
        FinalizeFTPTransfer();
        FinalizeDBManager();
        FinalizeDBServerManager();
        FormatSettings = savedSettings_;
    }

    const std::string& Root() const { return root_; }
    const std::string& Tmp() const { return tmp_; }
    std::string MakeFolder(const std::string& name) const {
        std::filesystem::create_directories(root_ + "/" + name);
        return root_ + "/" + name;
    }

    void SetSetting(const std::string& name, const std::string& value) const {
        TRegistry registry(HKEY_CURRENT_USER);
        registry.OpenKey(std::string("\\") + DBServerSettingsKey, true);
        registry.WriteString(name, value);
    }
    void SetSetting(const std::string& name, int value) const {
        TRegistry registry(HKEY_CURRENT_USER);
        registry.OpenKey(std::string("\\") + DBServerSettingsKey, true);
        registry.WriteInteger(name, value);
    }

private:
    TTempFolder folder_{"qx-dbserver"};
    std::string root_, tmp_, config_;
    TEnvGuard tmpVar_, configVar_;
    TFormatSettings savedSettings_;
};

// A password as the suite stores it: 32 characters of noise, then the password, enciphered and
// base64-encoded.
inline std::string Encipher(const std::string& key, const std::string& password) {
    return Base64Encode(
        TripleDESEncryptCFB(TTripleDESKey::FromKeyText(key), std::string(32, '#') + password));
}

inline void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace qxtest
