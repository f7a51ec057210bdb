/*
 * Converts between date-time serials and calendar parts, does serial arithmetic, and formats and
 * parses serials as text by a TFormatSettings. The calendar helpers count days from 1 Jan 1970,
 * and SerialEpochShift moves that count onto the serial scale. SplitSerial turns a serial into a
 * whole day and a millisecond count; decoding and day arithmetic work on that pair before
 * ComposeSerial or Combine rebuilds a double. Formatting walks the format string once and expands
 * named settings formats recursively, while parsing runs a TScanner through ScanDate and ScanTime
 * in the field order of the short date format. Now, Date and Time read a process-wide pinned value
 * before falling back to the system clock.
 */
#include "platform/rtl/DateUtils.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace {

// Day 0 of the serials, counted in days since 1 Jan 1970.
constexpr int64_t SerialEpochShift = 25569;

// Proleptic Gregorian day count since 1 Jan 1970. The year is moved to start in March so the leap
// day falls at its end, and 400-year eras of 146097 days give floor division for negative years.
// Example: 1 Mar 1970 gives era 4, yoe 370, doy 0 and doe 135139, and 4*146097 + 135139 - 719468 =
// 59.
int64_t DaysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil. It rebases to 1 Mar 0000 and splits the count into an era and a day of
// era. It then rebuilds the March-based year and month and moves January and February into the
// next calendar year.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Serial day numbers of 1 Jan 0001 and 31 Dec 9999, the only days the decoders accept.
constexpr int64_t MinDay = -693593, MaxDay = 2958465;

// Splits a serial into its day and the milliseconds of its time, rounding to the millisecond.
bool SplitSerial(TDateTime dt, int64_t& day, int64_t& ms) {
    // The bound one day wider admits serials whose truncated day is still in range, such as MinDay
    // - 0.5, and keeps the cast to int64 inside its range. The exact check comes after the carry.
    if (!std::isfinite(dt) || dt < static_cast<double>(MinDay) - 1 || dt > static_cast<double>(MaxDay) + 1)
        return false;
    double whole = std::trunc(dt);
    day = static_cast<int64_t>(whole);
    // The time is the fraction's magnitude, so -1.25 splits into day -1 and 21600000 ms.
    ms = std::llround(std::fabs(dt - whole) * static_cast<double>(MSecsPerDay));
    // Rounding can reach a whole day; the carry keeps ms below MSecsPerDay.
    if (ms >= MSecsPerDay) {
        ms -= MSecsPerDay;
        ++day;
    }
    return day >= MinDay && day <= MaxDay;
}

// On a negative day the time is subtracted, so day -1 with 21600000 ms gives -1.25, the inverse of
// SplitSerial.
TDateTime ComposeSerial(int64_t day, int64_t ms) {
    double t = static_cast<double>(ms) / static_cast<double>(MSecsPerDay);
    return day < 0 ? static_cast<double>(day) - t : static_cast<double>(day) + t;
}

// Serial arithmetic on a linear millisecond count, so negative serials move the right way.
TDateTime AddMilliseconds(TDateTime dt, int64_t delta) {
    int64_t day, ms;
    // Serials that SplitSerial rejects are shifted as plain doubles.
    if (!SplitSerial(dt, day, ms))
        return dt + static_cast<double>(delta) / static_cast<double>(MSecsPerDay);
    // On this linear scale day -1 at 06:00 is -64800000. Adding -86400000 gives -151200000, which
    // the floor step below turns into day -2 with 21600000 ms, serial -2.25.
    int64_t total = day * MSecsPerDay + ms + delta;
    // C++ division truncates toward zero, so a negative remainder is raised by a day and the day
    // lowered by one to get floor division.
    int64_t newDay = total / MSecsPerDay, newMs = total % MSecsPerDay;
    if (newMs < 0) {
        newMs += MSecsPerDay;
        --newDay;
    }
    return ComposeSerial(newDay, newMs);
}

// Only ASCII letters change.
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// Callers pass at no greater than s.size(); otherwise the unsigned subtraction would wrap.
bool StartsWithNoCase(std::string_view s, size_t at, std::string_view prefix) {
    return s.size() - at >= prefix.size() && SameText(s.substr(at, prefix.size()), prefix);
}

// Pads to at least two characters but never cuts: 7 gives "07", 123 stays "123".
std::string TwoDigits(int v) {
    std::string r = std::to_string(v);
    return r.size() < 2 ? "0" + r : r;
}

// Same for any width: Padded(5, 4) is "0005".
std::string Padded(int v, size_t width) {
    std::string r = std::to_string(v);
    return r.size() < width ? std::string(width - r.size(), '0') + r : r;
}

// Appends dt rendered by fmt to out. The letters c, ddddd, dddddd, t and tt expand a settings
// format one level deeper.
void AppendFormat(std::string& out, std::string_view fmt, TDateTime dt, const TFormatSettings& fs,
                  int depth) {
    if (depth > 2)
        return; // a settings format naming itself would never end
    int year, month, day, hour, minute, sec, msec;
    DecodeDateTime(dt, year, month, day, hour, minute, sec, msec);
    // Last letter token seen. Quotes, separators and other non-letters leave it unchanged, so the
    // m in "hh:mm" still follows the hour and reads as minutes.
    char lastToken = ' ';
    size_t i = 0;
    // Length of the run of token starting at i, case ignored: "Mmm" counts 3.
    auto count = [&](char token) {
        size_t n = 1;
        while (i + n < fmt.size() && Upper(fmt[i + n]) == token)
            ++n;
        return n;
    };
    // An index outside the list yields an empty name.
    auto name = [](const std::vector<std::string>& names, int index) {
        return index >= 0 && static_cast<size_t>(index) < names.size() ? names[static_cast<size_t>(index)]
                                                                       : std::string();
    };
    // An am/pm letter anywhere after an hour switches it to the 12-hour clock.
    auto twelveHourAhead = [&](size_t from) {
        for (size_t j = from; j < fmt.size(); ++j) {
            char c = fmt[j];
            // Quoted text is skipped; an unclosed quote ends the search with no 12-hour clock.
            if (c == '\'' || c == '"') {
                size_t close = fmt.find(c, j + 1);
                if (close == std::string_view::npos)
                    return false;
                j = close;
            } else if (StartsWithNoCase(fmt, j, "am/pm") || StartsWithNoCase(fmt, j, "a/p") ||
                       StartsWithNoCase(fmt, j, "ampm")) {
                return true;
            }
        }
        return false;
    };
    while (i < fmt.size()) {
        char c = fmt[i];
        char token = Upper(c);
        if (token >= 'A' && token <= 'Z') {
            // M right after an hour letter is a minute; token becomes N while c keeps the written
            // letter.
            if (token == 'M' && lastToken == 'H')
                token = 'N';
            lastToken = token;
        }
        switch (token) {
        case '\'':
        case '"': {
            // An unclosed quote takes the rest of the format as literal text; i then passes the
            // end and the loop stops.
            size_t close = fmt.find(c, i + 1);
            if (close == std::string_view::npos)
                close = fmt.size();
            out.append(fmt.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        case 'C': {
            AppendFormat(out, fs.ShortDateFormat, dt, fs, depth + 1);
            // The time is added only when some part is nonzero, so midnight shows the date alone.
            if (hour != 0 || minute != 0 || sec != 0 || msec != 0) {
                out += ' ';
                AppendFormat(out, fs.LongTimeFormat, dt, fs, depth + 1);
            }
            i += 1;
            continue;
        }
        case 'D': {
            // d and dd give the day, ddd and dddd the day name with Sunday at index 0, ddddd the
            // short date format and six or more the long date format. The names are empty when
            // year is 0, which DecodeDate reports for a serial out of range.
            size_t n = count('D');
            if (n == 1)
                out += std::to_string(day);
            else if (n == 2)
                out += TwoDigits(day);
            else if (n == 3)
                out += year ? name(fs.ShortDayNames, DayOfWeek(dt) - 1) : std::string();
            else if (n == 4)
                out += year ? name(fs.LongDayNames, DayOfWeek(dt) - 1) : std::string();
            else if (n == 5)
                AppendFormat(out, fs.ShortDateFormat, dt, fs, depth + 1);
            else
                AppendFormat(out, fs.LongDateFormat, dt, fs, depth + 1);
            i += n;
            continue;
        }
        case 'M': {
            size_t n = count('M');
            if (n == 1)
                out += std::to_string(month);
            else if (n == 2)
                out += TwoDigits(month);
            else if (n == 3)
                out += name(fs.ShortMonthNames, month - 1);
            else
                out += name(fs.LongMonthNames, month - 1);
            i += n;
            continue;
        }
        case 'Y': {
            size_t n = count('Y');
            // y or yy gives the last two digits (2024 gives "24"); three or more pad to four (5
            // gives "0005").
            out += n <= 2 ? TwoDigits(year % 100) : Padded(year, 4);
            i += n;
            continue;
        }
        case 'H': {
            size_t n = count('H');
            int h = hour;
            // With the 12-hour clock, hour 13 prints 1 and hour 0 prints 12.
            if (twelveHourAhead(i + n)) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += n == 1 ? std::to_string(h) : TwoDigits(h);
            i += n;
            continue;
        }
        case 'N': {
            // A minute written as m must be counted as M, since count compares the letters
            // themselves.
            size_t n = Upper(c) == 'M' ? count('M') : count('N');
            out += n == 1 ? std::to_string(minute) : TwoDigits(minute);
            i += n;
            continue;
        }
        case 'S': {
            size_t n = count('S');
            out += n == 1 ? std::to_string(sec) : TwoDigits(sec);
            i += n;
            continue;
        }
        case 'Z': {
            size_t n = count('Z');
            // z gives the bare milliseconds; zz and longer pad to three (7 gives "007").
            out += n == 1 ? std::to_string(msec) : Padded(msec, 3);
            i += n;
            continue;
        }
        case 'T': {
            size_t n = count('T');
            // t expands the short time format; tt and longer expand the long one.
            AppendFormat(out, n == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, dt, fs, depth + 1);
            i += n;
            continue;
        }
        case 'A': {
            // An a that starts none of the three markers is copied as a literal.
            bool pm = hour >= 12;
            if (StartsWithNoCase(fmt, i, "am/pm")) {
                // Written in the case the format uses.
                std::string_view word = fmt.substr(pm ? i + 3 : i, 2);
                // For "AM/PM" at 15:00 the word is the format's "PM", taken from i + 3.
                out.append(word);
                i += 5;
            } else if (StartsWithNoCase(fmt, i, "a/p")) {
                // Takes the format's own letter, so "A/P" prints A or P.
                out += fmt[pm ? i + 2 : i];
                i += 3;
            } else if (StartsWithNoCase(fmt, i, "ampm")) {
                out += pm ? fs.TimePMString : fs.TimeAMString;
                i += 4;
            } else {
                out += c;
                i += 1;
            }
            continue;
        }
        case '/':
            // A zero separator character writes nothing.
            if (fs.DateSeparator)
                out += fs.DateSeparator;
            i += 1;
            continue;
        case ':':
            if (fs.TimeSeparator)
                out += fs.TimeSeparator;
            i += 1;
            continue;
        default:
            // Any other character, including unknown letters such as e, is copied as is.
            out += c;
            i += 1;
            continue;
        }
    }
}

// ---- parsing

struct TScanner {
    // Cursor over the input. Every read first skips spaces, then advances pos only over what it
    // matches, so a caller can save pos and restore it.
    std::string_view s;
    size_t pos = 0;

    void SkipBlanks() {
        while (pos < s.size() && s[pos] == ' ')
            ++pos;
    }
    bool AtEnd() {
        SkipBlanks();
        return pos >= s.size();
    }
    bool Number(int& value, int& digits) {
        SkipBlanks();
        size_t start = pos;
        int64_t v = 0;
        // At most nine digits are read so the value fits in int; a longer run leaves the rest
        // unread.
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && pos - start < 9)
            v = v * 10 + (s[pos++] - '0');
        digits = static_cast<int>(pos - start);
        value = static_cast<int>(v);
        return digits > 0;
    }
    bool Char(char c) {
        SkipBlanks();
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    // Matches one of the words, ignoring case; tells which.
    int Word(std::string_view a, std::string_view b) {
        SkipBlanks();
        // Empty words never match, and a is tried first: 1 means a, 2 means b, 0 neither.
        if (!a.empty() && StartsWithNoCase(s, pos, a)) {
            pos += a.size();
            return 1;
        }
        if (!b.empty() && StartsWithNoCase(s, pos, b)) {
            pos += b.size();
            return 2;
        }
        return 0;
    }
};

enum class TDateOrder { MDY, DMY, YMD };

// The first D, M, Y or E outside quotes decides: "dd/mm/yyyy" gives DMY, "yyyy-mm-dd" gives YMD. A
// format with none of them, or an unclosed quote before one, gives MDY.
TDateOrder GetDateOrder(std::string_view fmt) {
    for (size_t i = 0; i < fmt.size(); ++i) {
        char c = Upper(fmt[i]);
        if (c == '\'' || c == '"') {
            size_t close = fmt.find(fmt[i], i + 1);
            if (close == std::string_view::npos)
                break;
            i = close;
            continue;
        }
        if (c == 'D')
            return TDateOrder::DMY;
        if (c == 'M')
            return TDateOrder::MDY;
        if (c == 'Y' || c == 'E')
            return TDateOrder::YMD;
    }
    return TDateOrder::MDY;
}

bool ScanDate(TScanner& sc, TDateTime& date, const TFormatSettings& fs) {
    int n1, n2, n3 = 0, l1, l2, l3 = 0;
    // Two or three numbers joined by the date separator; the third is optional.
    if (!sc.Number(n1, l1) || !sc.Char(fs.DateSeparator) || !sc.Number(n2, l2))
        return false;
    bool three = false;
    size_t save = sc.pos;
    if (sc.Char(fs.DateSeparator)) {
        if (!sc.Number(n3, l3))
            return false;
        three = true;
    } else {
        // Restores the position, including any blanks Char skipped, when no third number follows.
        sc.pos = save;
    }
    int y, m, d, yearDigits;
    TDateOrder order = GetDateOrder(fs.ShortDateFormat);
    if (three) {
        switch (order) {
        case TDateOrder::MDY:
            m = n1, d = n2, y = n3, yearDigits = l3;
            break;
        case TDateOrder::DMY:
            d = n1, m = n2, y = n3, yearDigits = l3;
            break;
        default:
            y = n1, m = n2, d = n3, yearDigits = l1;
            break;
        }
        // One- and two-digit years fall in the century that begins TwoDigitYearCenturyWindow years
        // before the current year.
        if (yearDigits <= 2) {
            int current = YearOf(Date());
            int window = fs.TwoDigitYearCenturyWindow;
            int base = current - window;
            // Example: current year 2024 with window 50 gives base 1974, so 05 becomes 1905 and
            // then 2005, while 80 becomes 1980. With window 0 the base is the current year, and 99
            // gives 2099. The double modulo rounds a negative base down to its century.
            y += base - ((base % 100) + 100) % 100;
            if (window > 0 && y < base)
                y += 100;
        }
    } else {
        // With two numbers the year is the current one, and YMD reads them as month then day.
        y = YearOf(Date());
        if (order == TDateOrder::DMY)
            d = n1, m = n2;
        else
            m = n1, d = n2;
    }
    // TryEncodeDate rejects impossible values, such as day 31 in April.
    return TryEncodeDate(y, m, d, date);
}

bool ScanTime(TScanner& sc, TDateTime& time, const TFormatSettings& fs) {
    // Returns 1 for AM, 2 for PM and 0 for neither; the settings' strings are tried before plain
    // AM and PM.
    auto ampm = [&]() {
        int w = sc.Word(fs.TimeAMString, fs.TimePMString);
        if (w == 0)
            w = sc.Word("AM", "PM");
        return w;
    };
    // The marker may stand before the numbers or after them.
    int marker = ampm();
    int hour, minute = 0, sec = 0, msec = 0, digits;
    if (!sc.Number(hour, digits))
        return false;
    bool any = false;
    if (sc.Char(fs.TimeSeparator)) {
        any = true;
        if (!sc.Number(minute, digits))
            return false;
        if (sc.Char(fs.TimeSeparator)) {
            if (!sc.Number(sec, digits))
                return false;
            if (sc.Char(fs.DecimalSeparator)) {
                if (!sc.Number(msec, digits))
                    return false;
            }
        }
    }
    if (marker == 0)
        marker = ampm();
    // A lone number such as "7" is no time; it needs a separator or a marker, so "7 pm" reads as
    // 19:00.
    if (!any && marker == 0)
        return false;
    if (marker != 0) {
        // With a marker the hour must be 1 to 12: 12 AM becomes 0, 12 PM stays 12, and 7 PM
        // becomes 19.
        if (hour == 0 || hour > 12)
            return false;
        if (marker == 1 && hour == 12)
            hour = 0;
        else if (marker == 2 && hour < 12)
            hour += 12;
    }
    return TryEncodeTime(hour, minute, sec, msec, time);
}

// Same sign rule as ComposeSerial: the time is subtracted from a negative date.
TDateTime Combine(TDateTime date, TDateTime time) {
    return date < 0 ? date - time : date + time;
}

} // namespace

bool IsLeapYear(int year) {
    // Gregorian rule: 1900 is not a leap year, 2000 is.
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInAMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // An invalid month has 0 days.
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
        return false;
    // 30 Dec 1899 is day -25569 from 1970, so it becomes serial 0; 1 Jan 1970 becomes 25569.
    date = static_cast<double>(DaysFromCivil(year, month, day) + SerialEpochShift);
    return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time) {
    if (hour < 0 || hour >= 24 || min < 0 || min >= 60 || sec < 0 || sec >= 60 || msec < 0 || msec >= 1000)
        return false;
    // The millisecond count is at most 86399999, so the int arithmetic fits.
    time =
        static_cast<double>(((hour * 60 + min) * 60 + sec) * 1000 + msec) / static_cast<double>(MSecsPerDay);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime d;
    if (!TryEncodeDate(year, month, day, d))
        throw EConvertError("Invalid argument to date encode");
    return d;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
    TDateTime t;
    if (!TryEncodeTime(hour, min, sec, msec, t))
        throw EConvertError("Invalid argument to time encode");
    return t;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
    // An invalid part throws EConvertError before the parts are combined.
    return Combine(EncodeDate(year, month, day), EncodeTime(hour, min, sec, msec));
}

void DecodeDate(TDateTime date, int& year, int& month, int& day) {
    int64_t d, ms;
    // Serials out of range yield 0 for all three parts.
    if (!SplitSerial(date, d, ms)) {
        year = month = day = 0;
        return;
    }
    CivilFromDays(d - SerialEpochShift, year, month, day);
}

void DecodeTime(TDateTime time, int& hour, int& min, int& sec, int& msec) {
    int64_t d, ms;
    if (!SplitSerial(time, d, ms)) {
        // Outside the day range the time part still reads, as far as the double allows.
        double frac = std::isfinite(time) ? std::fabs(time - std::trunc(time)) : 0.0;
        // Capped at the last millisecond so the hour stays below 24.
        ms = std::min<int64_t>(std::llround(frac * static_cast<double>(MSecsPerDay)), MSecsPerDay - 1);
    }
    // Example: 45296789 ms gives msec 789, sec 56, min 34 and hour 12.
    msec = static_cast<int>(ms % 1000);
    ms /= 1000;
    sec = static_cast<int>(ms % 60);
    ms /= 60;
    min = static_cast<int>(ms % 60);
    hour = static_cast<int>(ms / 60);
}

void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& min, int& sec, int& msec) {
    DecodeDate(dt, year, month, day);
    DecodeTime(dt, hour, min, sec, msec);
}

int DayOfWeek(TDateTime date) {
    // Returns 0 for a serial out of range. The modulo is made non-negative for negative days:
    // serial 0 gives ((-1 % 7) + 7) % 7 + 1 = 7, Saturday.
    int64_t d, ms;
    if (!SplitSerial(date, d, ms))
        return 0;
    // Serial 1 (31 Dec 1899) was a Sunday.
    return static_cast<int>((((d - 1) % 7) + 7) % 7) + 1;
}

namespace {

// One pinned value for the whole process, shared by Now, Date and Time and set through
// SetFixedNow.
std::optional<TDateTime>& FixedNow() {
    static std::optional<TDateTime> now;
    return now;
}

} // namespace

void SetFixedNow(std::optional<TDateTime> now) {
    FixedNow() = now;
}

TDateTime Now() {
    if (FixedNow())
        return *FixedNow();
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    // localtime_r gives local calendar time. tm_sec can be 60 on a leap second, so it is capped at
    // 59 for EncodeTime.
    localtime_r(&t, &tm);
    // The millisecond comes from the same clock reading; a negative remainder, from a clock before
    // 1970, is replaced by 0.
    int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                          std::min(tm.tm_sec, 59), ms < 0 ? 0 : ms);
}

TDateTime Date() {
    return DateOf(Now());
}
TDateTime Time() {
    return TimeOf(Now());
}

TDateTime DateOf(TDateTime dt) {
    int64_t d, ms;
    // For a serial out of range the plain truncated double is returned.
    return SplitSerial(dt, d, ms) ? static_cast<double>(d) : std::trunc(dt);
}

TDateTime TimeOf(TDateTime dt) {
    int64_t d, ms;
    if (!SplitSerial(dt, d, ms))
        return std::fabs(dt - std::trunc(dt));
    return static_cast<double>(ms) / static_cast<double>(MSecsPerDay);
}

int YearOf(TDateTime dt) {
    int y, m, d;
    DecodeDate(dt, y, m, d);
    return y;
}

int MonthOf(TDateTime dt) {
    int y, m, d;
    DecodeDate(dt, y, m, d);
    return m;
}

int DayOf(TDateTime dt) {
    int y, m, d;
    DecodeDate(dt, y, m, d);
    return d;
}

TDateTime IncDay(TDateTime dt, int days) {
    // The day count is widened before multiplying so that large counts do not overflow int.
    return AddMilliseconds(dt, static_cast<int64_t>(days) * MSecsPerDay);
}
TDateTime IncHour(TDateTime dt, int64_t hours) {
    return AddMilliseconds(dt, hours * 3600000);
}
TDateTime IncMinute(TDateTime dt, int64_t minutes) {
    return AddMilliseconds(dt, minutes * 60000);
}
TDateTime IncSecond(TDateTime dt, int64_t seconds) {
    return AddMilliseconds(dt, seconds * 1000);
}

TDateTime IncMonth(TDateTime dt, int months) {
    int64_t day, ms;
    // A serial out of range comes back unchanged.
    if (!SplitSerial(dt, day, ms))
        return dt;
    int y, m, d;
    CivilFromDays(day - SerialEpochShift, y, m, d);
    // Months are counted from year 0. Example: 31 Jan 2024 plus 1 gives index 24289, so year 2024,
    // month 2, and the day is capped to 29.
    int64_t index = static_cast<int64_t>(y) * 12 + (m - 1) + months;
    int ny = static_cast<int>(index / 12), nm = static_cast<int>(index % 12) + 1;
    // Truncating division gives year 0 for any index below 12, which throws here, as does any year
    // past 9999.
    if (ny < 1 || ny > 9999)
        throw EConvertError("Invalid argument to date encode");
    int nd = std::min(d, DaysInAMonth(ny, nm));
    // The time of day is reapplied with the serial sign rule.
    return ComposeSerial(DaysFromCivil(ny, nm, nd) + SerialEpochShift, ms);
}

TDateTime IncYear(TDateTime dt, int years) {
    return IncMonth(dt, years * 12);
}

TDateTime StartOfTheMonth(TDateTime dt) {
    int y, m, d;
    // A serial out of range decodes to zeros, so EncodeDate then throws EConvertError.
    DecodeDate(dt, y, m, d);
    return EncodeDate(y, m, 1);
}

TDateTime EndOfTheMonth(TDateTime dt) {
    int y, m, d;
    DecodeDate(dt, y, m, d);
    // The last millisecond of the month's last day.
    return EncodeDateTime(y, m, DaysInAMonth(y, m), 23, 59, 59, 999);
}

TDateTime StartOfTheYear(TDateTime dt) {
    return EncodeDate(YearOf(dt), 1, 1);
}
TDateTime EndOfTheYear(TDateTime dt) {
    return EncodeDateTime(YearOf(dt), 12, 31, 23, 59, 59, 999);
}

std::string FormatDateTime(std::string_view format, TDateTime dt, const TFormatSettings& settings) {
    std::string out;
    AppendFormat(out, format.empty() ? std::string_view("c") : format, dt, settings, 0);
    return out;
}

std::string DateToStr(TDateTime d, const TFormatSettings& settings) {
    return FormatDateTime(settings.ShortDateFormat, d, settings);
}

std::string TimeToStr(TDateTime t, const TFormatSettings& settings) {
    return FormatDateTime(settings.LongTimeFormat, t, settings);
}

std::string DateTimeToStr(TDateTime dt, const TFormatSettings& settings) {
    return FormatDateTime("c", dt, settings);
}

bool TryStrToDate(std::string_view s, TDateTime& value, const TFormatSettings& settings) {
    TScanner sc{s};
    TDateTime d;
    // The whole text must be read, trailing blanks aside; value is left untouched on failure.
    if (!ScanDate(sc, d, settings) || !sc.AtEnd())
        return false;
    value = d;
    return true;
}

TDateTime StrToDate(std::string_view s, const TFormatSettings& settings) {
    TDateTime d;
    if (!TryStrToDate(s, d, settings))
        throw EConvertError(Format("'%s' is not a valid date", s));
    return d;
}

TDateTime StrToDateDef(std::string_view s, TDateTime defaultValue, const TFormatSettings& settings) {
    TDateTime d;
    return TryStrToDate(s, d, settings) ? d : defaultValue;
}

bool TryStrToTime(std::string_view s, TDateTime& value, const TFormatSettings& settings) {
    TScanner sc{s};
    TDateTime t;
    if (!ScanTime(sc, t, settings) || !sc.AtEnd())
        return false;
    value = t;
    return true;
}

std::optional<TDateTime> ReadTypedDate(std::string_view text, TDateTime today) {
    // Only spaces are trimmed.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    size_t pos = 0;
    // A run of digits, its value and its length; 0 digits when none stands there.
    auto digits = [&](int& value) {
        const size_t start = pos;
        value = 0;
        // Up to five digits are read; a longer run leaves digits behind and fails the end check.
        while (pos < text.size() && pos - start < 5 && text[pos] >= '0' && text[pos] <= '9')
            value = value * 10 + (text[pos++] - '0');
        return pos - start;
    };
    auto separator = [&] {
        if (pos < text.size() && (text[pos] == '/' || text[pos] == '-' || text[pos] == '.')) {
            ++pos;
            return true;
        }
        return false;
    };
    int year, month, day;
    // Parts that are not typed keep today's values.
    DecodeDate(today, year, month, day);
    const int todayYear = year;
    const size_t dayDigits = digits(day);
    if (dayDigits < 1 || dayDigits > 2)
        return std::nullopt;
    // A separator at the very end is accepted as leaving the rest off, so "12/" is the 12th of
    // today's month.
    if (separator() && pos < text.size()) {
        const size_t monthDigits = digits(month);
        if (monthDigits < 1 || monthDigits > 2)
            return std::nullopt;
        if (separator() && pos < text.size()) {
            const size_t yearDigits = digits(year);
            // Example: today's year 2024 gives first 1974 and century 1900, so "30" becomes 1930,
            // which is below 1974 and becomes 2030, while "80" stays 1980.
            if (yearDigits == 2) {
                const int first = todayYear - 50;
                year += first - first % 100;
                if (year < first)
                    year += 100;
            } else if (yearDigits != 4) {
                return std::nullopt;
            }
        }
    }
    TDateTime date;
    // Leftover text or a day that does not exist, such as 31/02, gives nothing. If today is out of
    // range it decodes to zeros, so a date typed without its year fails too.
    if (pos != text.size() || !TryEncodeDate(year, month, day, date))
        return std::nullopt;
    return date;
}

TDateTime StrToTime(std::string_view s, const TFormatSettings& settings) {
    TDateTime t;
    if (!TryStrToTime(s, t, settings))
        throw EConvertError(Format("'%s' is not a valid time", s));
    return t;
}

bool TryStrToDateTime(std::string_view s, TDateTime& value, const TFormatSettings& settings) {
    TScanner sc{s};
    TDateTime d, t = 0;
    // A date alone gives midnight; a date followed by a time combines both.
    if (ScanDate(sc, d, settings)) {
        if (sc.AtEnd() || (ScanTime(sc, t, settings) && sc.AtEnd())) {
            value = Combine(d, t);
            return true;
        }
    }
    // Otherwise the whole text is tried as a time alone, which yields a serial on day 0.
    return TryStrToTime(s, value, settings);
}

TDateTime StrToDateTime(std::string_view s, const TFormatSettings& settings) {
    TDateTime dt;
    if (!TryStrToDateTime(s, dt, settings))
        throw EConvertError(Format("'%s' is not a valid date and time", s));
    return dt;
}
