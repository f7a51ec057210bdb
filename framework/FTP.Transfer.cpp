/*
 * Wraps one process-wide FTP client and the text of its last connection status. FTPConnect drops
 * any earlier connection, configures the client from its arguments and the connect-timeout
 * setting, and connects in passive mode. FTPGet, FTPPut, FTPDelete and FTPListDir act only while
 * connected and otherwise return false or an empty text. FTPDisconnect frees the client, so the
 * next connection starts with a new one. FTPListDir turns Unix- or DOS-style listing lines into
 * comma-text lines of name, size and date, filtered by a wildcard mask.
 */
#include "framework/FTP.Transfer.h"

#include "framework/DB.Settings.h"
#include "platform/rtl/DateUtils.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <optional>
#include <vector>

namespace {

// FTPClient makes this lazily, and FTPDisconnect and finalisation destroy it, so a reference from
// FTPClient must not be kept across a disconnect.
std::unique_ptr<TFTPClient> gClient;
std::string gStatus;

// The platform's comma text of a few fields: a field holding a blank, a control character, a comma
// or a double quote is quoted, inner quotes doubled.
std::string CommaText(const std::vector<std::string>& fields) {
    std::string result;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            result += ',';
        const std::string& field = fields[i];
        // A field such as my file.gbk is written inside double quotes, a"b becomes "a""b", and an
        // empty field stays empty.
        const bool quote = std::any_of(field.begin(), field.end(), [](char c) {
            // The byte is compared unsigned, so characters above 127 do not force quoting.
            return static_cast<unsigned char>(c) <= ' ' || c == ',' || c == '"';
        });
        if (!quote) {
            result += field;
            continue;
        }
        result += '"';
        for (char c : field) {
            if (c == '"')
                result += '"';
            result += c;
        }
        result += '"';
    }
    return result;
}

struct TToken {
    std::string_view Text;
    size_t End = 0; // offset just past the token in the line
};

// Splits on blanks and tabs only, and End lets callers find the text after a token: "ab  cd" gives
// "ab" ending at 2 and "cd" ending at 6. Stopping at maxCount leaves the rest of the line
// untokenised, such as a name holding blanks.
std::vector<TToken> Tokens(std::string_view line, size_t maxCount) {
    std::vector<TToken> tokens;
    size_t i = 0;
    while (i < line.size() && tokens.size() < maxCount) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            tokens.push_back({line.substr(start, i - start), i});
    }
    return tokens;
}

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<int> SmallNumber(std::string_view s, size_t maxDigits) {
    // The callers here pass at most 4 digits, so the value cannot overflow int.
    if (!AllDigits(s) || s.size() > maxDigits)
        return std::nullopt;
    int value = 0;
    for (char c : s)
        value = value * 10 + (c - '0');
    return value;
}

std::optional<int64_t> Size(std::string_view s) {
    // Eighteen digits stay below the int64 maximum, so the sum cannot overflow.
    if (!AllDigits(s) || s.size() > 18)
        return std::nullopt;
    int64_t value = 0;
    for (char c : s)
        value = value * 10 + (c - '0');
    return value;
}

int MonthNumber(std::string_view s) {
    static const std::array<const char*, 12> names = {"jan", "feb", "mar", "apr", "may", "jun",
                                                      "jul", "aug", "sep", "oct", "nov", "dec"};
    // Names match without regard to case, so "MAR" and "mar" both give 3; anything else gives 0.
    if (s.size() != 3)
        return 0;
    for (size_t m = 0; m < names.size(); ++m)
        if (SameText(s, names[m]))
            return static_cast<int>(m) + 1;
    return 0;
}

// "hh:mm", optionally followed by AM or PM.
bool IsClock(std::string_view s) {
    // "02:05PM" is checked as "02" and "05", and each side must be one or two digits.
    if (s.size() >= 2 && (SameText(s.substr(s.size() - 2), "AM") || SameText(s.substr(s.size() - 2), "PM")))
        s.remove_suffix(2);
    const size_t colon = s.find(':');
    return colon != std::string_view::npos && SmallNumber(s.substr(0, colon), 2) &&
           SmallNumber(s.substr(colon + 1), 2);
}

bool FinishEntry(std::string name, int64_t size, TDateTime modified, bool folder, TFTPListEntry& entry) {
    // On false the entry is left untouched; "." and ".." are a folder's own and parent entries.
    if (name.empty() || name == "." || name == "..")
        return false;
    entry.Name = std::move(name);
    entry.Size = size;
    entry.Modified = modified;
    entry.IsFolder = folder;
    return true;
}

// -rw-r--r--   1 owner    group        1024 Mar 03  2008 my file.gbk
// The owner or group may be missing, so the size is found as the number before a month name.
bool ParseUnixLine(std::string_view line, TDateTime today, TFTPListEntry& entry) {
    // The first character is the entry type, so a leading "total" line is rejected here.
    if (line.size() < 10 || std::string_view("-dlbcps").find(line[0]) == std::string_view::npos)
        return false;
    const std::vector<TToken> tokens = Tokens(line, 9);
    // The loop needs four tokens from i: size, month, day, and year or time. In the example above,
    // i = 1 fails because "owner" is not a month, and i = 4 matches size 1024, month 3, day 3 and
    // a four-digit year. Starting at 1 skips the permission field.
    for (size_t i = 1; i + 3 < tokens.size(); ++i) {
        const auto size = Size(tokens[i].Text);
        const int month = MonthNumber(tokens[i + 1].Text);
        const auto day = SmallNumber(tokens[i + 2].Text, 2);
        if (!size || month == 0 || !day)
            continue;
        const std::string_view yearOrTime = tokens[i + 3].Text;
        int year = 0;
        // A year is accepted only as exactly four digits.
        if (const auto y = SmallNumber(yearOrTime, 4); y && yearOrTime.size() == 4) {
            year = *y;
        } else if (IsClock(yearOrTime)) {
            // Recent files show a time instead of the year: the latest such date not after today.
            int todayYear = 0, todayMonth = 0, todayDay = 0;
            DecodeDate(today, todayYear, todayMonth, todayDay);
            year = todayYear;
            // For example, when today falls in month 3, an entry dated month 11 is taken as last
            // year's, while one dated month 2 stays in this year.
            if (month > todayMonth || (month == todayMonth && *day > todayDay))
                --year;
        } else {
            continue;
        }
        TDateTime modified = 0;
        if (!TryEncodeDate(year, month, *day, modified))
            return false;
        // The name is all that follows the single blank after the date.
        const size_t nameStart = tokens[i + 3].End + 1;
        // A line that ends at the date has no name and is rejected.
        if (nameStart >= line.size())
            return false;
        std::string name(line.substr(nameStart));
        // For links only the link's own name is kept, cut before " -> " and its target.
        if (line[0] == 'l')
            if (const size_t arrow = name.find(" -> "); arrow != std::string::npos)
                name.resize(arrow);
        return FinishEntry(std::move(name), *size, modified, line[0] == 'd', entry);
    }
    return false;
}

// 03-03-08  02:05PM                 1024 my file.gbk
// 03-03-2008  14:05       <DIR>          folder
bool ParseDosLine(std::string_view line, TFTPListEntry& entry) {
    // The three tokens are date, time, and size or <DIR>; the name is taken from the raw line
    // after them.
    const std::vector<TToken> tokens = Tokens(line, 3);
    if (tokens.size() < 3)
        return false;
    const std::string_view date = tokens[0].Text;
    // The date is month-day-year, with "-" or "/" used as the same separator both times. The
    // length guard makes date[5] readable.
    if (date.size() < 8 || (date[2] != '-' && date[2] != '/') || date[5] != date[2])
        return false;
    const auto month = SmallNumber(date.substr(0, 2), 2);
    const auto day = SmallNumber(date.substr(3, 2), 2);
    const auto year = SmallNumber(date.substr(6), 4);
    if (!month || !day || !year || (date.size() != 8 && date.size() != 10) || !IsClock(tokens[1].Text))
        return false;
    // A two-digit year below 70 goes to the 2000s, and 70 or above to the 1900s: 45 gives 2045, 85
    // gives 1985.
    const int fullYear = date.size() == 10 ? *year : (*year < 70 ? 2000 + *year : 1900 + *year);
    TDateTime modified = 0;
    if (!TryEncodeDate(fullYear, *month, *day, modified))
        return false;
    const bool folder = SameText(tokens[2].Text, "<DIR>");
    const auto size = folder ? std::optional<int64_t>(0) : Size(tokens[2].Text);
    if (!size)
        return false;
    // Blanks after the size are skipped, so in this format a name loses any leading blanks of its
    // own.
    size_t nameStart = tokens[2].End;
    while (nameStart < line.size() && (line[nameStart] == ' ' || line[nameStart] == '\t'))
        ++nameStart;
    return FinishEntry(std::string(line.substr(nameStart)), *size, modified, folder, entry);
}

bool MaskMatchesAt(std::string_view mask, std::string_view name) {
    // Iterative wildcard match with one back-tracking point for the last "*".
    size_t m = 0, n = 0, starMask = std::string_view::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            // After a mismatch following a "*", the match restarts one name character further on.
            // "*.gbk" against "a.b.gbk" first tries the dot after "a", fails at "b", and then
            // succeeds from the second dot. Letters compare without regard to case, and "?" takes
            // any one character.
            starMask = m++;
            starName = n;
        } else if (m < mask.size() &&
                   (mask[m] == '?' || std::tolower(static_cast<unsigned char>(mask[m])) ==
                                          std::tolower(static_cast<unsigned char>(name[n])))) {
            ++m;
            ++n;
        } else if (starMask != std::string_view::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest of the name.
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

} // namespace

bool ParseFTPListLine(std::string_view line, TDateTime today, TFTPListEntry& entry) {
    // Line endings are stripped first so the name does not keep a trailing CR.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    if (line.empty())
        return false;
    // A leading digit marks the DOS format; everything else is tried as Unix.
    if (line[0] >= '0' && line[0] <= '9')
        return ParseDosLine(line, entry);
    return ParseUnixLine(line, today, entry);
}

bool FTPMaskMatches(std::string_view mask, std::string_view name) {
    // The DOS habit: "*.*" means every name, with or without a dot.
    if (mask.empty() || mask == "*" || mask == "*.*")
        return true;
    return MaskMatchesAt(mask, name);
}

TFTPClient& FTPClient() {
    if (!gClient)
        gClient = std::make_unique<TFTPClient>();
    return *gClient;
}

bool FTPConnect(const std::string& host, const std::string& user, const std::string& password, int port) {
    TFTPClient& client = FTPClient();
    // Any earlier connection is dropped first, so only one connection exists at a time and callers
    // cannot work with two servers at once.
    if (client.Connected())
        client.Disconnect();
    // A port the 16-bit setting cannot hold would silently reach another port.
    if (port < 1 || port > 65535)
        throw EFTPError(Format("%d is not a valid FTP port.", port));
    client.SetHost(host);
    client.SetPort(static_cast<uint16_t>(port));
    client.SetUsername(user);
    client.SetPassword(password);
    // Passive mode has the client open the data connections itself.
    client.SetPassive(true);
    // The timeout is read from the settings on every connect.
    const int timeout = GetFTPConnectTimeout();
    bool result = false;
    try {
        client.SetConnectTimeout(timeout);
        client.Connect();
        result = client.Connected();
        gStatus = "Connection Establish";
    } catch (const std::exception&) {
        // After an exception, a nonzero reply code sets the status to the code followed by the
        // reply's text lines joined by CRLF. A zero code is reported as a timeout. Either way the
        // result stays false.
        const TFTPReply& reply = client.LastReply();
        if (reply.Code != 0) {
            std::string text;
            for (const std::string& line : reply.Text)
                text += line + "\r\n";
            gStatus = Format("%d %s", reply.Code, text);
        } else {
            gStatus = "Connection timeout.";
        }
    }
    return result;
}

void FTPDisconnect() {
    // Without a connected client nothing happens, and the status is kept.
    if (!gClient || !gClient->Connected())
        return;
    gClient->Disconnect();
    // The client object is destroyed, so the next FTPClient call makes a fresh one.
    gClient.reset();
    gStatus = "Disconnected";
}

bool FTPGet(const std::string& remoteFile, const std::string& localFile) {
    TFTPClient& client = FTPClient();
    // Returns false rather than raising when no connection is open, and true once the client call
    // returns; the same holds for Put and Delete below.
    if (!client.Connected())
        return false;
    client.Get(remoteFile, localFile, false);
    return true;
}

bool FTPPut(std::istream& stream, const std::string& remoteFile) {
    TFTPClient& client = FTPClient();
    if (!client.Connected())
        return false;
    client.Put(stream, remoteFile);
    return true;
}

bool FTPDelete(const std::string& remoteFile) {
    TFTPClient& client = FTPClient();
    if (!client.Connected())
        return false;
    client.Delete(remoteFile);
    return true;
}

std::string FTPListDir(const std::string& folder, const std::string& mask) {
    TFTPClient& client = FTPClient();
    if (!client.Connected())
        return {};
    // Today is read once, so every time-only entry in the listing resolves its year against the
    // same date.
    const TDateTime today = Date();
    std::string result;
    for (const std::string& line : client.List(folder)) {
        TFTPListEntry entry;
        // Lines that do not parse, such as a "total" header, are skipped silently, as are names
        // the mask rejects.
        if (!ParseFTPListLine(line, today, entry) || !FTPMaskMatches(mask, entry.Name))
            continue;
        result += CommaText({entry.Name, IntToStr(entry.Size), DateToStr(entry.Modified)});
        // Each line ends in CRLF, the same line form GetDatabaseFileList returns.
        result += "\r\n";
    }
    return result;
}

const std::string& FTPStatus() {
    // The reference stays valid, but its text changes with the next connect or disconnect.
    return gStatus;
}

void InitializeFTPTransfer() {
    // Drops any client left over, without disconnecting it first or touching the status.
    gClient.reset();
}

void FinalizeFTPTransfer() {
    // Unlike FTPDisconnect, this also clears the status.
    gClient.reset();
    gStatus.clear();
}
