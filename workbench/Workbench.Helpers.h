#pragma once
// Workbench helper routines that need no window: version values and text for the about box, the
// operating system, memory and local address, delimited lists and text shortening.

#include "platform/rtl/Classes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// A colour as the windows' designs give it, in the blue-green-red byte order, as red-green-blue.
uint32_t DesignColorToRgb(uint32_t bgr);

// Anything that shows a text: a label's caption, a status panel, a test's string.
using TTextTarget = std::function<void(const std::string&)>;

// The version block's value key of fileName (empty: the running program); empty text when the file
// has no block or the block no such value.
std::string GetVersionInfoString(const std::string& key, const std::string& fileName = {});

// Major, minor, release and build from the value "FileVersion", split at its first three dots; a
// part that is missing or not a whole number gives 0, and so does a file without a block.
void GetFileVersionNumbers(const std::string& fileName, int32_t& major, int32_t& minor, int32_t& release,
                           int32_t& build);

// "Version %d.%d.%d (%d)" of GetFileVersionNumbers.
std::string GetVersionText(const std::string& fileName);

// The operating-system text for a kernel name and release as uname gives them: "%s %d.%d" when the
// release has no third number, else "%s %d.%d (Build %d)", or "%s %d.%d (Build %d: %s)" when the
// release goes on after it (the rest without its leading '-' or '.').
std::string FormatOSVersion(std::string_view sysname, std::string_view release);
// Writes FormatOSVersion of the running kernel into target.
void ShowOSVersion(const TTextTarget& target);

// Total physical memory in kilobytes with thousands separators and " KB" ("2,096,632 KB").
std::string FormatPhysicalMemory(uint64_t bytes);
void ShowPhysicalMemory(const TTextTarget& target);

// The dotted IPv4 address the local host name resolves to; empty text on any failure.
std::string GetLocalIPAddress();

// Values joined with separator, each preceded by it only when the text built so far is not empty.
// With data: the field fieldName of every record of the data packet data (a file name when fromFile),
// each single-quoted with inner quotes doubled; a packet that cannot be loaded or lacks the field
// raises the dataset's error. Without data: the items of list, single-quoted likewise when quote.
std::string BuildDelimitedList(char separator, const TStrings& list, const std::string& data,
                               const std::string& fieldName, bool fromFile, bool quote);

// S shortened in the middle to at most maxLen characters: the first maxLen/2 - 2, "...", the last
// maxLen/2 - 1; S itself when it is no longer than maxLen. Characters are those of UTF-8 text: a
// multi-byte character counts once and is never cut.
std::string AbbreviateMiddle(const std::string& s, int maxLen);
