#include "framework/SystemEx.h"

#include "framework/StrUtilsEx.h"
#include "platform/rtl/Scope.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

std::string DefaultUSDateFormat = "dd mmm yyyy";

namespace {

ISystemKeyboardPtr& Keyboard() {
    static ISystemKeyboardPtr keyboard;
    return keyboard;
}

std::string TempPath(std::string_view name) {
    return IncludeTrailingDelimiter(GetTempDir(), '/') + std::string(name);
}

// Empties and removes the folder name inside parent without leaving it through a link.
bool DeleteTree(int parent, const char* name, std::atomic<int64_t>* removed) {
    int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        std::unique_ptr<DIR, TCDeleter<::closedir>> dir(::fdopendir(fd));
        if (!dir) {
            ::close(fd);
        } else {
            while (dirent* e = ::readdir(dir.get())) {
                // "." and "..", and the hidden entries, which are kept as the hidden files were.
                if (e->d_name[0] == '.')
                    continue;
                struct stat st {};
                if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                if (S_ISDIR(st.st_mode))
                    DeleteTree(fd, e->d_name, removed);
                else if (::unlinkat(fd, e->d_name, 0) == 0 && removed)
                    removed->fetch_add(1, std::memory_order_relaxed);
            }
        }
    }
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

} // namespace

std::string GetTempDir() {
    for (const char* var : {"TMPDIR", "Temp"}) {
        const char* v = std::getenv(var);
        if (v && *v)
            return v;
    }
    return "/tmp";
}

std::string MakeTempFileName(std::string_view prefix) {
    std::string name = TempPath(prefix) + "XXXXXX.tmp";
    int fd = ::mkstemps(name.data(), 4);
    if (fd < 0)
        return {};
    ::close(fd);
    return name;
}

std::string CreateTempFolder(std::string_view prefix) {
    // mkdtemp names and creates the folder in one step, so no other process can take the name
    // between the two.
    std::string name = TempPath(prefix) + "XXXXXX";
    if (!::mkdtemp(name.data())) {
        const int error = errno;
        throw Exception(
            Format("Failed to create temporary folder. \"%s\": %s", GetTempDir(), std::strerror(error)));
    }
    return name;
}

bool DeleteDirectory(std::string_view dir, std::atomic<int64_t>* removed) {
    // An empty name would be the current folder; nothing of it is touched.
    std::string path(dir);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty())
        return false;
    return DeleteTree(AT_FDCWD, path.c_str(), removed);
}

void SetSystemKeyboard(ISystemKeyboardPtr keyboard) {
    Keyboard() = std::move(keyboard);
}
ISystemKeyboardPtr GetSystemKeyboard() {
    return Keyboard();
}

void SendTab(bool forward) {
    ISystemKeyboardPtr kb = Keyboard();
    if (!kb)
        return;
    if (!forward)
        kb->KeyEvent(VK_SHIFT, false);
    kb->KeyEvent(VK_TAB, false);
    kb->KeyEvent(VK_TAB, true);
    if (!forward)
        kb->KeyEvent(VK_SHIFT, true);
}

bool IsAltDown() {
    ISystemKeyboardPtr kb = Keyboard();
    return kb && kb->IsKeyDown(VK_MENU);
}

void GetUSFormatSettings(TFormatSettings& s) {
    s = TFormatSettings();
    s.CurrencyString = "$";
    s.CurrencyFormat = 0;
    s.CurrencyDecimals = 2;
    s.DateSeparator = '/';
    s.TimeSeparator = ':';
    s.ListSeparator = ',';
    s.ShortDateFormat = "M/d/yyyy";
    s.LongDateFormat = "dddd, MMMM d, yyyy";
    s.TimeAMString = "AM";
    s.TimePMString = "PM";
    s.ShortTimeFormat = "h:mm AMPM";
    s.LongTimeFormat = "h:mm:ss AMPM";
    s.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    s.LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                        "July",    "August",   "September", "October", "November", "December"};
    s.ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    s.LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    s.ThousandSeparator = ',';
    s.DecimalSeparator = '.';
}

TFormatSettings GetUSFormatSettings() {
    TFormatSettings s;
    GetUSFormatSettings(s);
    return s;
}

std::string FormatDateTimeUS(std::string_view format, TDateTime dateTime) {
    return FormatDateTime(format.empty() ? std::string_view(DefaultUSDateFormat) : format, dateTime,
                          GetUSFormatSettings());
}

// ---- command-line parameters

std::string TCmdLineParams::EncodeValue(std::string_view value) {
    // Every backslash and quote is escaped, so the reader's unescaping gives the value back even
    // where a backslash stands before a quote or another backslash (or ends the value).
    std::string out;
    bool enclose = false;
    for (char c : value) {
        if (c == '\\' || c == '"')
            out += '\\';
        if (c == ' ' || c == '\\' || c == '"')
            enclose = true; // escaped quotes mean backslashes, which are enclosed as well
        out += c;
    }
    // Blanks and control characters at either end would be trimmed away by the reader, and a
    // leading dash would read as the next switch.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    if (!value.empty() && (blank(value.front()) || blank(value.back()) || value.front() == '-'))
        enclose = true;
    if (enclose)
        out = '"' + out + '"';
    return out;
}

std::string TCmdLineParams::DecodeValue(std::string_view value) {
    std::string trimmed = Trim(value);
    std::string out;
    for (size_t i = 0; i < trimmed.size(); ++i) {
        if (trimmed[i] == '\\' && i + 1 < trimmed.size() && (trimmed[i + 1] == '"' || trimmed[i + 1] == '\\'))
            ++i;
        out += trimmed[i];
    }
    if (!out.empty() && out.front() == '"' && out.back() == '"') {
        out.erase(out.size() - 1);
        if (!out.empty())
            out.erase(0, 1);
    }
    return out;
}

void TCmdLineParams::Add(std::string_view name, std::string_view value) {
    // The reader ends a value at a blank before a dash, quoted or not; such a value would come
    // back cut and spoil the switches after it.
    if (value.find(" -") != std::string_view::npos)
        throw Exception(Format("Switch value \"%s\" holds a blank followed by a dash", value));
    text_ = Trim(Format("%s -%s %s", text_, name, EncodeValue(value)));
}

void TCmdLineParams::Clear() {
    text_.clear();
    position_ = 0;
}

std::string TCmdLineParams::GetValue(std::string_view name) {
    // Indexes are one-based as the scan position is; at(i) is the character at index i.
    const std::string& t = text_;
    const size_t n = t.size();
    auto at = [&](size_t i) { return t[i - 1]; };
    std::string wanted = "-" + std::string(name);
    std::string result;
    position_ = 0;
    for (;;) {
        size_t dash = t.find('-', position_ == 0 ? 0 : position_ - 1);
        if (dash == std::string::npos)
            return result;
        position_ = dash + 1;
        size_t start = position_;
        size_t end = t.find_first_of(" \"", start - 1);
        position_ = end == std::string::npos ? n + 1 : end + 1;
        std::string switchText = t.substr(start - 1, position_ - start);
        if (std::count(switchText.begin(), switchText.end(), '-') != 1)
            throw EInvalidSwitch(Format("Invalid Switch %s", switchText));
        size_t valueStart = position_;
        size_t stop = 0;
        for (size_t i = valueStart; i + 1 <= n; ++i)
            if (at(i) == ' ' && i + 1 <= n && at(i + 1) == '-' && i + 1 != n) {
                stop = i;
                break;
            }
        std::string value;
        if (stop) {
            value = t.substr(valueStart - 1, stop - valueStart);
            position_ = stop;
        } else {
            value = valueStart <= n ? t.substr(valueStart - 1) : std::string();
            position_ = n + 1;
        }
        if (switchText == wanted)
            result = DecodeValue(value);
    }
}

void InitializeSystemEx() {
    DefaultUSDateFormat = "dd mmm yyyy";
}

void FinalizeSystemEx() {
    DefaultUSDateFormat.clear();
    SetSystemKeyboard(nullptr);
}
