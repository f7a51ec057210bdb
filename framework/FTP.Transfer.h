#pragma once
// Plain routines around one process-wide FTP client: connect, one transfer, disconnect.
//
// Callers see texts, streams and Boolean results: a failed connection is no error (FTPConnect
// answers false and FTPStatus says why); transfers on an unconnected client answer false; errors of
// a transfer itself (a missing remote file, an existing local file) are raised.

#include "platform/ftp/FTPClient.h"
#include "platform/rtl/Variants.h"

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

// The client, made when there is none.
TFTPClient& FTPClient();

// Connects and logs in (passive mode), first disconnecting an earlier connection. The time allowed
// is the setting "FTPConnectTimeout" (milliseconds, 20000 when not set). True when connected;
// otherwise FTPStatus holds the server's reply code and text, or "Connection timeout." when the
// server never answered. A port outside 1..65535 raises EFTPError.
[[nodiscard]] bool FTPConnect(const std::string& host, const std::string& user, const std::string& password,
                              int port);
// Disconnects and frees the client when it is connected; otherwise does nothing.
void FTPDisconnect();

// Each does its one transfer and answers true when connected, else answers false and does nothing.
// FTPGet refuses an existing local file ("Destination file already exists.").
bool FTPGet(const std::string& remoteFile, const std::string& localFile);
bool FTPPut(std::istream& stream, const std::string& remoteFile);
bool FTPDelete(const std::string& remoteFile);
// The entries of folder whose names match mask ("*" any run, "?" one character, ASCII case
// ignored; "*.*" matches every name), one line each: the comma text of name, size and modification
// date in the program-wide short date format. Empty when not connected.
std::string FTPListDir(const std::string& folder, const std::string& mask);

// The outcome of the last connect or disconnect: "Connection Establish", "<code> <text>",
// "Connection timeout." or "Disconnected".
const std::string& FTPStatus();

// One entry of a detailed listing.
struct TFTPListEntry {
    std::string Name;
    int64_t Size = 0;
    TDateTime Modified = 0;
    bool IsFolder = false;
};

// Reads one line of a Unix-style ("-rw-r--r-- 1 owner group 1024 Mar 03 2008 name") or DOS/IIS-style
// ("03-03-08  02:05PM  1024 name") listing. Names keep their blanks. A Unix date given with a time
// instead of a year lies in the year up to today. False for anything else (totals, ".", "..").
bool ParseFTPListLine(std::string_view line, TDateTime today, TFTPListEntry& entry);
// Whether name matches mask as FTPListDir matches it.
bool FTPMaskMatches(std::string_view mask, std::string_view name);

void InitializeFTPTransfer();
void FinalizeFTPTransfer();
