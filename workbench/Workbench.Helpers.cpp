/*
 * Small system and text helpers: version strings read through TAppInfo and split into four
 * numbers, the kernel name and release from uname, total memory from sysinfo, the first address
 * getaddrinfo gives for the host name, a color byte swap, middle abbreviation by UTF-8 character
 * count, and a separated list built from a dataset field or a string list.
 */
#include "workbench/Workbench.Helpers.h"

#include "framework/App.Registry.h"
#include "platform/data/DBClient.h"
#include "platform/rtl/StrHelpers.h"
#include "platform/rtl/SysUtils.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <memory>
#include <vector>

std::string GetVersionInfoString(const std::string& key, const std::string& fileName) {
    return TAppInfo::GetVersionInfoValue(key, fileName);
}

void GetFileVersionNumbers(const std::string& fileName, int32_t& major, int32_t& minor, int32_t& release,
                           int32_t& build) {
    // Everything starts at 0, so a piece that does not parse stays 0: "1.2.x.7" gives 1, 2, 0, 7
    // and "1.2" gives 1, 2, 0, 0.
    major = minor = release = build = 0;
    std::string text = GetVersionInfoString("FileVersion", fileName);
    int32_t* parts[] = {&major, &minor, &release, &build};
    size_t start = 0;
    for (size_t i = 0; i < 4 && start <= text.size(); ++i) {
        // The build takes the rest, dots and all.
        size_t dot = i < 3 ? text.find('.', start) : std::string::npos;
        std::string piece = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        int32_t value = 0;
        if (TryStrToInt(piece, value))
            *parts[i] = value;
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
}

std::string GetVersionText(const std::string& fileName) {
    int32_t major, minor, release, build;
    GetFileVersionNumbers(fileName, major, minor, release, build);
    return Format("Version %d.%d.%d (%d)", major, minor, release, build);
}

namespace {
// Reads the digits at pos into value; false when there are none or they overflow.
bool ReadNumber(std::string_view s, size_t& pos, int32_t& value) {
    size_t start = pos;
    int64_t v = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
        v = v * 10 + (s[pos] - '0');
        // Overflow is caught before the cast, so "3000000000" fails.
        if (v > INT32_MAX)
            return false;
        ++pos;
    }
    value = static_cast<int32_t>(v);
    // No digits gives value 0 and false.
    return pos > start;
}
} // namespace

std::string FormatOSVersion(std::string_view sysname, std::string_view release) {
    int32_t major = 0, minor = 0, build = 0;
    size_t pos = 0;
    bool hasBuild = false;
    // e.g. release "5.15.0-91-generic" reads 5, 15 and build 0, leaving "-91-generic"; the result
    // is "Linux 5.15 (Build 0: 91-generic)". "6.1" gives "Linux 6.1".
    if (ReadNumber(release, pos, major) && pos < release.size() && release[pos] == '.' &&
        ReadNumber(release, ++pos, minor) && pos < release.size() && release[pos] == '.')
        hasBuild = ReadNumber(release, ++pos, build);
    std::string name(sysname);
    if (!hasBuild)
        return Format("%s %d.%d", name, major, minor);
    std::string_view rest = release.substr(pos);
    if (!rest.empty() && (rest[0] == '-' || rest[0] == '.'))
        rest.remove_prefix(1);
    if (rest.empty())
        return Format("%s %d.%d (Build %d)", name, major, minor, build);
    return Format("%s %d.%d (Build %d: %s)", name, major, minor, build, std::string(rest));
}

void ShowOSVersion(const TTextTarget& target) {
    utsname u{};
    // If uname fails, the text shows version 0.0.
    if (::uname(&u) != 0)
        target(FormatOSVersion("Linux", ""));
    else
        target(FormatOSVersion(u.sysname, u.release));
}

std::string FormatPhysicalMemory(uint64_t bytes) {
    // The integer division truncates to whole kilobytes first, e.g. 1536 bytes gives 1.
    return Format("%.0n KB", static_cast<double>(bytes / 1024));
}

void ShowPhysicalMemory(const TTextTarget& target) {
    struct sysinfo info {};
    uint64_t bytes = 0;
    if (::sysinfo(&info) == 0)
        bytes = static_cast<uint64_t>(info.totalram) * info.mem_unit;
    target(FormatPhysicalMemory(bytes));
}

std::string GetLocalIPAddress() {
    char host[256] = {};
    // Passing one byte less than the buffer keeps a terminating NUL even if the name is cut off.
    if (::gethostname(host, sizeof host - 1) != 0)
        return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return {};
    // From here on, the address list is freed on every return path.
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> result(found, &::freeaddrinfo);
    char text[INET_ADDRSTRLEN] = {};
    const auto* addr = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
    if (!addr || !::inet_ntop(AF_INET, &addr->sin_addr, text, sizeof text))
        return {};
    return text;
}

uint32_t DesignColorToRgb(uint32_t bgr) {
    // Swaps the low and high bytes and drops the top byte: 0x00112233 gives 0x00332211.
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

std::string AbbreviateMiddle(const std::string& s, int maxLen) {
    // Where each character starts: every byte that does not continue a multi-byte sequence.
    std::vector<size_t> starts;
    for (size_t i = 0; i < s.size(); ++i)
        if (i == 0 || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    // A negative maxLen falls through to the next case and yields an empty string.
    if (maxLen >= 0 && starts.size() <= static_cast<size_t>(maxLen))
        return s;
    // Too small for any text around the dots: the dots alone, cut to maxLen, so the result is never
    // longer than asked.
    if (maxLen < 4)
        return std::string("...").substr(0, static_cast<size_t>(std::max(maxLen, 0)));
    // e.g. 10 characters with maxLen 7: half is 3, so the first character, "..." and the last 2
    // characters are kept, 6 in all.
    size_t half = static_cast<size_t>(maxLen / 2);
    return s.substr(0, starts[half - 2]) + "..." + s.substr(starts[starts.size() - (half - 1)]);
}

std::string BuildDelimitedList(char separator, const TStrings& list, const std::string& data,
                               const std::string& fieldName, bool fromFile, bool quote) {
    std::vector<std::string> values;
    if (!data.empty()) {
        // data is a file path or XML text, depending on fromFile; dataset values are always
        // quoted, and quote applies only to the list.
        TClientDataSet dataSet;
        if (fromFile)
            dataSet.LoadFromFile(data);
        else
            dataSet.SetXMLData(data);
        TField* field = dataSet.FieldByName(fieldName);
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
            values.push_back(QuotedStr(field->AsString()));
    } else {
        for (int i = 0; i < list.Count(); ++i)
            values.push_back(quote ? QuotedStr(list.Get(i)) : list.Get(i));
    }
    std::string text;
    for (const auto& value : values) {
        if (!text.empty())
            text += separator;
        text += value;
    }
    return text;
}
