#pragma once
// Settings of the database-server layer and its FTP transfers, kept in the per-user configuration:
// values of the application's registry key, subkey "DBServer". Secrets live here, never in the code.
//
//   "ServerPasswordKey"  text: the key under which the FTP and DBA passwords of server
//                        properties are enciphered. No default: deciphering without it is an error.
//   "DefaultDBAPassword" text: the DBA password when the server properties hold none. Default empty.
//   "FTPConnectTimeout"  integer, milliseconds allowed for an FTP connection and login. Default 20000.
//
// Every read looks at the store afresh; a damaged store raises ERegistryException.

#include "platform/rtl/SysUtils.h"

#include <string>

QX_EXCEPTION(EDBServerSettingError, Exception)

inline constexpr const char* DBServerSettingsKey = "DBServer";
inline constexpr int DefaultFTPConnectTimeoutMs = 20000;

// A text value, or defaultValue when the value is missing.
std::string ReadDBServerSetting(const std::string& name, const std::string& defaultValue = {});
// An integer value (stored as a number or a decimal text), or defaultValue when it is missing or
// not a number.
int ReadDBServerSettingInteger(const std::string& name, int defaultValue);

// The key text; raises EDBServerSettingError when it is not set.
std::string GetServerPasswordKey();
std::string GetDefaultDBAPassword();
int GetFTPConnectTimeout();
