/*
 * Implements field definitions, the typed fields of a client dataset, the link between data
 * sources and datasets, and the date, number and text helpers these use. A field holds no value of
 * its own. Each read or write goes through its dataset by field index, and CellFromText and
 * CellToText convert between texts and cells by the field's value kind. Date-time serials count
 * days from 30 Dec 1899, with the time of day as the fraction, built on a proleptic Gregorian day
 * count. A TDataSource puts itself in its dataset's source list and observer list, and takes
 * itself out again when it is moved to another dataset or destroyed.
 */
#include "platform/data/DB.h"

#include "platform/data/DBClient.h"
#include "platform/data/DBFilter.h"
#include "platform/rtl/DateUtils.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>

namespace {

// Milliseconds in a day. It turns a time of day into the fraction of a serial and back again.
constexpr int64_t kMSecsPerDay = 86400000;

// Counts days from 1 Jan 1970 for a proleptic Gregorian date, with years taken as starting on 1
// March so that a leap day is always the last day of a year. For 30 Dec 1899 it gives -25569,
// which becomes kEpoch, so serial 25569 is 1 Jan 1970.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count as months 11 and 12 of the year before.
    y -= m <= 2;
    // An era is a block of 400 years; for negative years the division is shifted so that it rounds
    // down and not toward zero.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year counted from 1 March: (153*mp+2)/5 gives the days before month mp. March (mp
    // 0) gives 0 and January (mp 10) gives 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    // Inside one era only the /4 and /100 leap rules apply, because the 400-year leap day falls on
    // the era's last day.
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil: turns days from 1 Jan 1970 back into the year, month and day.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    // Moves day 0 to 1 March of year 0, the start of an era.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Year of the era. It takes out the leap days counted so far, and the /146096 term keeps the
    // era's last day, 146096, in year 399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month index counted from March, 0 to 11.
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Months 1 and 2 (from mp 10 and 11) belong to the next civil year.
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Serial 0 is 30 Dec 1899.
const int64_t kEpoch = DaysFromCivil(1899, 12, 30);

// Strips only spaces and tabs. Line breaks stay, so a text such as "5" followed by a newline fails
// the number parsers below.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Wraps a text in single quotes for error messages; quotes inside the text are not doubled.
std::string Quoted(std::string_view s) {
    return "'" + std::string(s) + "'";
}

// Checks that v fits the storage range of an integer field type. ftLargeint and every non-integer
// type pass. For example, 300 fails for ftByte and passes for ftSmallint.
bool IntInRange(TFieldType type, int64_t v) {
    switch (type) {
    case TFieldType::ftShortint:
        return v >= -128 && v <= 127;
    case TFieldType::ftByte:
        return v >= 0 && v <= 255;
    case TFieldType::ftSmallint:
        return v >= -32768 && v <= 32767;
    case TFieldType::ftWord:
        return v >= 0 && v <= 65535;
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
        return v >= INT32_MIN && v <= INT32_MAX;
    case TFieldType::ftLongWord:
        return v >= 0 && v <= 4294967295LL;
    default:
        return true;
    }
}

// Reads up to `count` digits at s[pos...]; false when fewer are there.
bool Digits(std::string_view s, size_t& pos, size_t minCount, size_t maxCount, int& value) {
    size_t start = pos;
    value = 0;
    // Stops at the first non-digit or after maxCount digits. With min 1 and max 2, "2024" reads 20
    // and leaves pos at 2.
    while (pos < s.size() && pos - start < maxCount && s[pos] >= '0' && s[pos] <= '9')
        value = value * 10 + (s[pos++] - '0');
    // On failure pos is still left after the digits that were read; callers then give up on the
    // whole text.
    return pos - start >= minCount;
}

// "d/m/yyyy[ h:n[:s[.zzz]]]", "h:n[:s[.zzz]]" for times, and the packet forms.
bool ParseDateTimeText(std::string_view s, TValueKind kind, TDateTime& out) {
    // Surrounding blanks are dropped before parsing, so pos indexes the trimmed view.
    s = TrimBlanks(s);
    // These defaults are what a missing part means. A Time value gets the date of serial 0, so its
    // serial stays in [0, 1), and a date with no time gets midnight.
    int y = 1899, mo = 12, d = 30, h = 0, mi = 0, sec = 0, ms = 0;
    size_t pos = 0;
    // haveDate is true while a date part is still to be read. For kind Time only the time forms
    // below are tried.
    bool haveDate = kind != TValueKind::Time;
    if (haveDate) {
        // Packet form: eight or more characters with no slash mean yyyymmdd, followed optionally
        // by "T" and hh:nn:ss.
        if (s.size() >= 8 && s.find('/') == std::string_view::npos) {
            // yyyymmdd[Thh:nn:sszzz]
            if (!Digits(s, pos, 4, 4, y) || !Digits(s, pos, 2, 2, mo) || !Digits(s, pos, 2, 2, d))
                return false;
            // Only a "T" and a time may follow the compact date.
            if (pos < s.size()) {
                if (s[pos] != 'T')
                    return false;
                ++pos;
                if (!Digits(s, pos, 2, 2, h) || pos >= s.size() || s[pos++] != ':' ||
                    !Digits(s, pos, 2, 2, mi) || pos >= s.size() || s[pos++] != ':' ||
                    !Digits(s, pos, 2, 2, sec))
                    return false;
                // Any digits after the seconds are the milliseconds, with no separator, read as a
                // count: a single "7" means 7 ms, not 700.
                if (pos < s.size() && !Digits(s, pos, 1, 3, ms))
                    return false;
            }
        } else {
            // Display form: day first, then month, each with one or two digits, then a four-digit
            // year.
            if (!Digits(s, pos, 1, 2, d) || pos >= s.size() || s[pos++] != '/' || !Digits(s, pos, 1, 2, mo) ||
                pos >= s.size() || s[pos++] != '/' || !Digits(s, pos, 4, 4, y))
                return false;
            if (pos < s.size()) {
                if (s[pos] != ' ')
                    return false;
                // Any number of spaces may separate the date and the time.
                while (pos < s.size() && s[pos] == ' ')
                    ++pos;
                haveDate = false; // the time follows
            }
        }
        // The date is checked before any time is read; for example, day 31 of month 4 fails here.
        if (!ValidDate(y, mo, d))
            return false;
    }
    // This block runs for kind Time, or after a slashed date followed by blanks. In that second
    // case a time is read and kept in the serial even for kind Date.
    if (!haveDate && pos < s.size()) {
        // Compact time form, taken only for exactly nine characters with no colon: "103005250" is
        // 10:30:05.250.
        if (kind == TValueKind::Time && s.size() == 9 && s.find(':') == std::string_view::npos) {
            // hhnnsszzz
            if (!Digits(s, pos, 2, 2, h) || !Digits(s, pos, 2, 2, mi) || !Digits(s, pos, 2, 2, sec) ||
                !Digits(s, pos, 3, 3, ms))
                return false;
        } else {
            // h:n, then optionally :s and .zzz, each with one or two digits (three for
            // milliseconds): "9:5" is 09:05:00.
            if (!Digits(s, pos, 1, 2, h) || pos >= s.size() || s[pos++] != ':' || !Digits(s, pos, 1, 2, mi))
                return false;
            if (pos < s.size() && s[pos] == ':') {
                ++pos;
                if (!Digits(s, pos, 1, 2, sec))
                    return false;
                if (pos < s.size() && s[pos] == '.') {
                    ++pos;
                    if (!Digits(s, pos, 1, 3, ms))
                        return false;
                }
            }
        }
    }
    // Digits limits only how many digits are read, so the ranges are checked here. "24:00" and
    // "12:60" fail, and so does any unread tail.
    if (pos != s.size() || h > 23 || mi > 59 || sec > 59 || ms > 999)
        return false;
    // A date with no time gets a fraction of 0, and a Time value gets day 0.
    out = SerialFromParts(y, mo, d, h, mi, sec, ms);
    return true;
}

// Shown by the program-wide format settings, as the rest of the program shows dates.
std::string DateTimeDisplay(TDateTime v, TValueKind kind) {
    // The three forms follow the program-wide format settings, so their text changes with those
    // settings.
    if (kind == TValueKind::Date)
        return DateToStr(v);
    if (kind == TValueKind::Time)
        return TimeToStr(v);
    return DateTimeToStr(v);
}

// Texts by the format settings first, then the forms of the packets.
bool ParseDateTimeDisplay(std::string_view s, TValueKind kind, TDateTime& out) {
    // Texts in the format settings come first. If they fail, the packet and fixed forms follow,
    // and ParseDateTimeText trims the text again itself.
    std::string_view t = TrimBlanks(s);
    bool ok = kind == TValueKind::Date   ? TryStrToDate(t, out)
              : kind == TValueKind::Time ? TryStrToTime(t, out)
                                         : TryStrToDateTime(t, out);
    if (ok)
        return true;
    return ParseDateTimeText(s, kind, out);
}

// Accepts True, T, Yes, Y and 1 for true, and False, F, No, N and 0 for false, in any ASCII case
// and after trimming. "yes" gives true; "2" gives false as the result, and value is left
// unchanged.
bool BoolFromText(std::string_view s, bool& value) {
    s = TrimBlanks(s);
    static const char* const trues[] = {"True", "T", "Yes", "Y", "1"};
    static const char* const falses[] = {"False", "F", "No", "N", "0"};
    for (const char* t : trues)
        if (SameName(s, t)) {
            value = true;
            return true;
        }
    for (const char* f : falses)
        if (SameName(s, f)) {
            value = false;
            return true;
        }
    return false;
}

} // namespace

// Only ASCII a to z are folded to upper case; every other byte must match exactly.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Subtracting 32 turns an ASCII lower-case letter into its upper-case form.
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// Years run from 1 to 9999 and the Gregorian leap rule applies: year 1900 gives February 28 days,
// and year 2000 gives 29.
bool ValidDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= days[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Expects parts already checked; nothing here validates them. The day count is taken relative to
// kEpoch, and the time becomes the fraction. 1 Jan 1970 at 12:00 gives 25569.5.
TDateTime SerialFromParts(int year, int month, int day, int hour, int minute, int second, int msec) {
    int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpoch;
    // Milliseconds since midnight divided by a day: 06:00 is 21600000 / 86400000 = 0.25. The
    // largest time, 86399999 ms, still fits in int.
    double time = static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + msec) / kMSecsPerDay;
    // Before the epoch the fraction still counts forward from midnight of the day.
    return days >= 0 ? static_cast<double>(days) + time : static_cast<double>(days) - time;
}

// Inverse of SerialFromParts. A serial that is NaN, infinite or outside [-693594, 2958466) sets
// every part to 0 and returns.
void SerialToParts(TDateTime serial, int& year, int& month, int& day, int& hour, int& minute, int& second,
                   int& msec) {
    if (!std::isfinite(serial) || serial < -693594.0 || serial >= 2958466.0) {
        year = month = day = hour = minute = second = msec = 0;
        return;
    }
    // The whole part is the day and the size of the fraction is the time, whatever the sign: -1.25
    // is day -1 at 06:00.
    double whole = std::trunc(serial);
    int64_t ms = std::llround(std::fabs(serial - whole) * kMSecsPerDay);
    int64_t days = static_cast<int64_t>(whole);
    // Rounding to milliseconds can reach a whole day; for example, 0.9999999999 rounds to 86400000
    // ms. The carry moves the day away from zero, so -1.9999999999 ends at day -2, 00:00.
    if (ms >= kMSecsPerDay) {
        ms -= kMSecsPerDay;
        days += serial >= 0 ? 1 : -1;
    }
    // Adding kEpoch turns the day back into a count from 1 Jan 1970 for CivilFromDays.
    CivilFromDays(days + kEpoch, year, month, day);
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>(ms / 60000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

// to_chars with no format gives the shortest text that reads back to the same double, with "." as
// the decimal point in any locale. It may use an exponent, as in "1e+20"; 64 bytes hold any such
// text.
std::string FloatText(double value) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

namespace {

// Plain decimals of at most 15 digits ("-1234.56"), the usual amount: the digits and the power of
// ten are both exact doubles, so one division gives the correctly rounded value, as from_chars does.
bool ParsePlainDecimal(const char* b, const char* e, double& value) {
    // Every power up to 1e15 is an exact double.
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // The caller has already skipped a leading '+'; only '-' is handled here.
    bool negative = b < e && *b == '-';
    if (negative)
        ++b;
    uint64_t digits = 0;
    // fraction counts the digits after the point. It is -1 until a point is seen, and 0 right
    // after one.
    int count = 0, fraction = -1;
    for (; b < e; ++b) {
        char c = *b;
        if (c >= '0' && c <= '9') {
            digits = digits * 10 + static_cast<uint64_t>(c - '0');
            ++count;
            if (fraction >= 0)
                ++fraction;
        } else if (c == '.' && fraction < 0 && count > 0) {
            // A point is accepted once, and only after a digit, so ".5" falls through to
            // from_chars.
            fraction = 0;
        } else {
            return false;
        }
    }
    // A trailing point ("12."), no digits ("-"), or more than 15 digits makes this path fail, and
    // the caller then tries from_chars.
    if (count == 0 || count > 15 || fraction == 0)
        return false;
    // "-1234.56" gives digits 123456 and fraction 2, so 123456 / 100 = 1234.56, which is then
    // negated. Fifteen digits stay below 2^53, so digits is exact.
    double v = static_cast<double>(digits) / kPowers[fraction < 0 ? 0 : fraction];
    value = negative ? -v : v;
    return true;
}

} // namespace

// The whole text must be read, with no blanks, because callers trim. Infinity and NaN texts, which
// from_chars accepts, are refused by the isfinite check.
bool ParseFloatText(std::string_view text, double& value) {
    if (text.empty())
        return false;
    const char* b = text.data();
    const char* e = b + text.size();
    // std::from_chars takes a '-' but no '+', so a leading '+' is skipped here.
    if (*b == '+')
        ++b;
    if (ParsePlainDecimal(b, e, value))
        return true;
    // general accepts both fixed and exponent forms such as "1.5e3". A value out of range sets ec,
    // and the parse fails.
    auto r = std::from_chars(b, e, value, std::chars_format::general);
    return r.ec == std::errc() && r.ptr == e && std::isfinite(value);
}

// Decimal only, with an optional sign; the text must fit int64_t and be read to its end. "12 " and
// "0x10" fail.
bool ParseIntText(std::string_view text, int64_t& value) {
    if (text.empty())
        return false;
    const char* b = text.data();
    const char* e = b + text.size();
    if (*b == '+')
        ++b;
    auto r = std::from_chars(b, e, value);
    return r.ec == std::errc() && r.ptr == e;
}

// Indexed by the enumerator's number, so the 27 names must stay in the same order as TFieldType. A
// new type needs its name at the matching place.
const char* FieldTypeName(TFieldType type) {
    static const char* const names[] = {
        "Unknown",  "String",  "FixedChar", "WideString", "Smallint", "Shortint", "Byte",
        "Word",     "Integer", "LongWord",  "AutoInc",    "Largeint", "Boolean",  "Float",
        "Currency", "BCD",     "FMTBcd",    "Date",       "Time",     "DateTime", "TimeStamp",
        "Blob",     "Memo",    "Graphic",   "FmtMemo",    "WideMemo", "DataSet"};
    return names[static_cast<int>(type)];
}

// The kind decides which cell alternative holds the value: int64_t for Integer, bool for Boolean,
// double for Float and the date kinds, and std::string for Text and Blob. The string types and
// ftUnknown fall to Text.
TValueKind ValueKindOf(TFieldType type) {
    switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftShortint:
    case TFieldType::ftByte:
    case TFieldType::ftWord:
    case TFieldType::ftInteger:
    case TFieldType::ftLongWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
        return TValueKind::Integer;
    case TFieldType::ftBoolean:
        return TValueKind::Boolean;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
        return TValueKind::Float;
    case TFieldType::ftDate:
        return TValueKind::Date;
    case TFieldType::ftTime:
        return TValueKind::Time;
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
        return TValueKind::DateTime;
    case TFieldType::ftBlob:
    case TFieldType::ftMemo:
    case TFieldType::ftGraphic:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftWideMemo:
        return TValueKind::Blob;
    case TFieldType::ftDataSet:
        return TValueKind::Nested;
    default:
        return TValueKind::Text;
    }
}

// ---------------------------------------------------------------------------------------------
// Field definitions

TFieldDef& TFieldDefs::operator[](int i) {
    // A bad index raises EListError; the vector is never indexed out of range.
    if (i < 0 || i >= Count())
        throw EListError(Format("List index out of bounds (%d)", i));
    return items_[static_cast<size_t>(i)];
}

const TFieldDef& TFieldDefs::operator[](int i) const {
    // The const version reuses the checked overload and changes nothing.
    return const_cast<TFieldDefs&>(*this)[i];
}

TFieldDef& TFieldDefs::Add(std::string name, TFieldType type, int size, bool required) {
    return AddDef(TFieldDef(std::move(name), type, size, required));
}

// Names must be non-empty and unique without regard to ASCII case, so "ID" and "id" clash. The
// returned reference points into the vector and may be invalidated by the next add or delete.
TFieldDef& TFieldDefs::AddDef(TFieldDef def) {
    if (def.Name.empty())
        throw EDatabaseError("Field name missing");
    if (IndexOf(def.Name) >= 0)
        throw EDatabaseError("Duplicate field name '" + def.Name + "'");
    items_.push_back(std::move(def));
    return items_.back();
}

void TFieldDefs::Delete(int i) {
    (void)(*this)[i];
    // The checked access on the line before raises for a bad index, so erase never sees one.
    items_.erase(items_.begin() + i);
}

// Linear search; the first match without regard to ASCII case wins.
int TFieldDefs::IndexOf(std::string_view name) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (SameName(items_[i].Name, name))
            return static_cast<int>(i);
    return -1;
}

const TFieldDef* TFieldDefs::Find(std::string_view name) const {
    int i = IndexOf(name);
    return i < 0 ? nullptr : &items_[static_cast<size_t>(i)];
}

// ---------------------------------------------------------------------------------------------
// Fields

TField::TField(TClientDataSet* dataSet, const TFieldDef& def, int index)
    : dataSet_(dataSet), name_(def.Name), type_(def.DataType), kind_(ValueKindOf(def.DataType)),
      size_(def.Size), index_(index), required_(def.Required), readOnly_(def.ReadOnly) {}

// A non-blank text is read as a filter literal and converted for this field before it is stored.
// If the conversion throws, the old expression stays. A blank text is stored with no check.
void TField::SetDefaultExpression(std::string value) {
    if (!TrimBlanks(value).empty())
        (void)CellFromText(ParseFilterLiteral(value).text); // refuse a default the field cannot hold
    defaultExpression_ = std::move(value);
}

// The dataset picks the record, current or edit buffer; the field passes only its index.
const TCell& TField::Cell() const {
    return dataSet_->CurrentCell(index_);
}

// Writes also go through the dataset, so its rules for state and read-only apply there.
void TField::SetCell(TCell value) {
    dataSet_->SetCurrentCell(index_, std::move(value));
}

bool TField::IsNull() const {
    return CellIsNull(Cell());
}

// The null cell is std::monostate, index 0 of TCell.
void TField::Clear() {
    SetCell(TCell{});
}

// A null cell gives an empty text, so null and an empty string read alike. The cell must hold the
// alternative the kind names, or std::get throws std::bad_variant_access.
std::string TField::CellToText(const TCell& c) const {
    if (CellIsNull(c))
        return {};
    switch (kind_) {
    case TValueKind::Text:
    case TValueKind::Blob:
        return std::get<std::string>(c);
    case TValueKind::Integer:
        return std::to_string(std::get<int64_t>(c));
    case TValueKind::Float:
        return FloatToStr(std::get<double>(c));
    case TValueKind::Boolean:
        return std::get<bool>(c) ? "True" : "False";
    case TValueKind::Date:
    case TValueKind::Time:
    case TValueKind::DateTime:
        return DateTimeDisplay(std::get<double>(c), kind_);
    // A nested field has no text form.
    case TValueKind::Nested:
        return {};
    }
    return {};
}

// For kinds other than Text and Blob, a blank text means null. Text and Blob keep the text
// exactly, blanks included.
TCell TField::CellFromText(std::string_view text) const {
    switch (kind_) {
    case TValueKind::Text:
    case TValueKind::Blob:
        return std::string(text);
    case TValueKind::Integer: {
        if (TrimBlanks(text).empty())
            return {};
        int64_t v = 0;
        // " 42 " gives 42 and "42x" raises EConvertError. 300 for an ftByte field passes the parse
        // but raises EDatabaseError below.
        if (!ParseIntText(TrimBlanks(text), v))
            throw EConvertError(Quoted(text) + " is not a valid integer value");
        if (!IntInRange(type_, v))
            throw EDatabaseError(Format("%s is not a valid value for field '%s'", std::string(text), name_));
        return v;
    }
    case TValueKind::Float: {
        if (TrimBlanks(text).empty())
            return {};
        double v = 0;
        // The parse by the format settings is tried first, then the locale-free "." form of
        // ParseFloatText.
        if (!TryStrToFloat(TrimBlanks(text), v) && !ParseFloatText(TrimBlanks(text), v))
            throw EConvertError(Quoted(text) + " is not a valid floating point value");
        return v;
    }
    case TValueKind::Boolean: {
        if (TrimBlanks(text).empty())
            return {};
        bool v = false;
        // BoolFromText does its own trimming.
        if (!BoolFromText(text, v))
            throw EConvertError(Quoted(text) + " is not a valid boolean value");
        return v;
    }
    case TValueKind::Date:
    case TValueKind::Time:
    case TValueKind::DateTime: {
        if (TrimBlanks(text).empty())
            return {};
        TDateTime v = 0;
        // Display forms come first, then the packet forms, in ParseDateTimeDisplay.
        if (!ParseDateTimeDisplay(text, kind_, v))
            throw EConvertError(
                Quoted(text) + (kind_ == TValueKind::Time ? " is not a valid time" : " is not a valid date"));
        return v;
    }
    case TValueKind::Nested:
        break;
    }
    // Reached only for a nested field.
    throw EDatabaseError("Field '" + name_ + "' cannot be set from a text");
}

std::string TField::AsString() const {
    return CellToText(Cell());
}

void TField::SetAsString(std::string_view value) {
    SetCell(CellFromText(value));
}

// Null reads as 0. A float is rounded half away from zero, so 2.5 gives 3 and -2.5 gives -3.
int64_t TField::AsLargeInt() const {
    const TCell& c = Cell();
    if (CellIsNull(c))
        return 0;
    switch (kind_) {
    case TValueKind::Integer:
        return std::get<int64_t>(c);
    case TValueKind::Boolean:
        return std::get<bool>(c) ? 1 : 0;
    case TValueKind::Float: {
        double d = std::get<double>(c);
        // The bound keeps llround inside int64_t. NaN fails both comparisons and raises as well.
        if (!(d >= -9.2e18 && d <= 9.2e18))
            throw EConvertError(FloatText(d) + " is not a valid integer value");
        return std::llround(d);
    }
    case TValueKind::Text:
    case TValueKind::Blob: {
        int64_t v = 0;
        if (!ParseIntText(TrimBlanks(std::get<std::string>(c)), v))
            throw EConvertError(Quoted(std::get<std::string>(c)) + " is not a valid integer value");
        return v;
    }
    default:
        // Date kinds and nested fields refuse an integer read.
        throw EDatabaseError("Field '" + name_ + "' cannot be read as an integer");
    }
}

// Narrows the value; 3000000000 raises EConvertError.
int32_t TField::AsInteger() const {
    int64_t v = AsLargeInt();
    if (v < INT32_MIN || v > INT32_MAX)
        throw EConvertError(std::to_string(v) + " is not a valid integer value");
    return static_cast<int32_t>(v);
}

// Integer kinds check the range of their field type. Boolean stores true for any non-zero value.
// The remaining kinds get the decimal text through CellFromText and hold the number only where
// that text parses.
void TField::SetAsLargeInt(int64_t value) {
    switch (kind_) {
    case TValueKind::Integer:
        if (!IntInRange(type_, value))
            throw EDatabaseError(Format("%d is not a valid value for field '%s'", value, name_));
        SetCell(value);
        return;
    case TValueKind::Float:
        SetCell(static_cast<double>(value));
        return;
    case TValueKind::Boolean:
        SetCell(value != 0);
        return;
    case TValueKind::Text:
    case TValueKind::Blob:
        SetCell(std::to_string(value));
        return;
    default:
        SetCell(CellFromText(std::to_string(value)));
    }
}

// Null reads as 0. Date kinds give their serial, and Boolean raises.
double TField::AsFloat() const {
    const TCell& c = Cell();
    if (CellIsNull(c))
        return 0;
    switch (kind_) {
    case TValueKind::Float:
    case TValueKind::Date:
    case TValueKind::Time:
    case TValueKind::DateTime:
        return std::get<double>(c);
    case TValueKind::Integer:
        return static_cast<double>(std::get<int64_t>(c));
    case TValueKind::Text:
    case TValueKind::Blob: {
        double v = 0;
        if (!ParseFloatText(TrimBlanks(std::get<std::string>(c)), v))
            throw EConvertError(Quoted(std::get<std::string>(c)) + " is not a valid floating point value");
        return v;
    }
    default:
        throw EDatabaseError("Field '" + name_ + "' cannot be read as a number");
    }
}

// Integer kinds round half away from zero and then check the range: 2.5 stores 3. Text kinds store
// the shortest round-trip text.
void TField::SetAsFloat(double value) {
    switch (kind_) {
    case TValueKind::Float:
    case TValueKind::Date:
    case TValueKind::Time:
    case TValueKind::DateTime:
        SetCell(value);
        return;
    case TValueKind::Integer:
        SetAsLargeInt(std::llround(value));
        return;
    case TValueKind::Text:
    case TValueKind::Blob:
        SetCell(FloatText(value));
        return;
    default:
        throw EDatabaseError("Field '" + name_ + "' cannot hold a number");
    }
}

// Null reads as false. Float and date kinds raise.
bool TField::AsBoolean() const {
    const TCell& c = Cell();
    if (CellIsNull(c))
        return false;
    switch (kind_) {
    case TValueKind::Boolean:
        return std::get<bool>(c);
    case TValueKind::Integer:
        return std::get<int64_t>(c) != 0;
    case TValueKind::Text:
    case TValueKind::Blob: {
        bool v = false;
        if (!BoolFromText(std::get<std::string>(c), v))
            throw EConvertError(Quoted(std::get<std::string>(c)) + " is not a valid boolean value");
        return v;
    }
    default:
        throw EDatabaseError("Field '" + name_ + "' cannot be read as a boolean");
    }
}

// The texts stored here are ones BoolFromText reads back.
void TField::SetAsBoolean(bool value) {
    switch (kind_) {
    case TValueKind::Boolean:
        SetCell(value);
        return;
    case TValueKind::Integer:
        SetCell(int64_t(value ? 1 : 0));
        return;
    case TValueKind::Text:
    case TValueKind::Blob:
        SetCell(std::string(value ? "True" : "False"));
        return;
    default:
        throw EDatabaseError("Field '" + name_ + "' cannot hold a boolean");
    }
}

// Null gives serial 0. Text is parsed as a date-time; Blob and Integer kinds raise.
TDateTime TField::AsDateTime() const {
    const TCell& c = Cell();
    if (CellIsNull(c))
        return 0;
    switch (kind_) {
    case TValueKind::Date:
    case TValueKind::Time:
    case TValueKind::DateTime:
    case TValueKind::Float:
        return std::get<double>(c);
    case TValueKind::Text: {
        TDateTime v = 0;
        if (!ParseDateTimeDisplay(std::get<std::string>(c), TValueKind::DateTime, v))
            throw EConvertError(Quoted(std::get<std::string>(c)) + " is not a valid date");
        return v;
    }
    default:
        throw EDatabaseError("Field '" + name_ + "' cannot be read as a date");
    }
}

// Date keeps the whole days and Time keeps the size of the fraction, matching SerialToParts:
// 25569.75 stores 25569 or 0.75, and -1.25 stores -1 or 0.25.
void TField::SetAsDateTime(TDateTime value) {
    switch (kind_) {
    case TValueKind::Date:
        SetCell(std::trunc(value));
        return;
    case TValueKind::Time:
        SetCell(std::fabs(value - std::trunc(value)));
        return;
    case TValueKind::DateTime:
    case TValueKind::Float:
        SetCell(value);
        return;
    case TValueKind::Text:
        // Text kinds store the display form from the format settings, which CellFromText reads
        // back first.
        SetCell(DateTimeDisplay(value, TValueKind::DateTime));
        return;
    default:
        throw EDatabaseError("Field '" + name_ + "' cannot hold a date");
    }
}

// Null gives no bytes. Text and blobs give their raw bytes; other kinds give the bytes of their
// display text.
TBytes TField::AsBytes() const {
    const TCell& c = Cell();
    if (CellIsNull(c))
        return {};
    if (kind_ == TValueKind::Text || kind_ == TValueKind::Blob) {
        const std::string& s = std::get<std::string>(c);
        return TBytes(s.begin(), s.end());
    }
    std::string s = CellToText(c);
    return TBytes(s.begin(), s.end());
}

// Other kinds parse the bytes as text and may raise as SetAsString does.
void TField::SetAsBytes(const TBytes& value) {
    if (kind_ == TValueKind::Text || kind_ == TValueKind::Blob) {
        SetCell(std::string(value.begin(), value.end()));
        return;
    }
    SetAsString(std::string(value.begin(), value.end()));
}

// The cell is set only after the whole file is read, so a failure leaves the old value. An empty
// file stores an empty text, not null.
void TBlobField::LoadFromFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw EInOutError("Cannot open file \"" + fileName + "\"");
    // The extra parentheses keep the line from being parsed as a function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching end of file sets eofbit and failbit as expected; only badbit means a read error.
    if (in.bad())
        throw EInOutError("Could not read file \"" + fileName + "\"");
    SetCell(std::move(bytes));
}

// The file is created or emptied even for a null field, which leaves an empty file.
void TBlobField::SaveToFile(const std::string& fileName) const {
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    const TCell& c = Cell();
    if (out && !CellIsNull(c)) {
        const std::string& s = std::get<std::string>(c);
        out.write(s.data(), static_cast<std::streamsize>(s.size()));
    }
    out.close();
    // Checked after close, so a failure to open, to write or to flush raises here.
    if (!out)
        throw EInOutError("Could not write file \"" + fileName + "\"");
}

// The nested dataset belongs to this field. It takes the field's name and copies of the child
// definitions, and it records the owning dataset and this field's index as its master.
TDataSetField::TDataSetField(TClientDataSet* dataSet, const TFieldDef& def, int index)
    : TField(dataSet, def, index), nested_(std::make_unique<TClientDataSet>()) {
    nested_->SetName(def.Name);
    for (const TFieldDef& child : def.ChildDefs)
        nested_->FieldDefs().AddDef(child);
    nested_->master_ = dataSet;
    nested_->masterField_ = index;
}

// Defined here, where TClientDataSet is a complete type, so the unique_ptr can destroy it.
TDataSetField::~TDataSetField() = default;

// Several types share a class; for example, Byte and Shortint make TSmallintField. Range checks
// still follow the stored field type. ftUnknown raises.
std::unique_ptr<TField> CreateField(TClientDataSet* ds, const TFieldDef& def, int index) {
    switch (def.DataType) {
    case TFieldType::ftSmallint:
    case TFieldType::ftShortint:
    case TFieldType::ftByte:
        return std::make_unique<TSmallintField>(ds, def, index);
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftLongWord:
        return std::make_unique<TIntegerField>(ds, def, index);
    case TFieldType::ftAutoInc:
        return std::make_unique<TAutoIncField>(ds, def, index);
    case TFieldType::ftLargeint:
        return std::make_unique<TLargeintField>(ds, def, index);
    case TFieldType::ftBoolean:
        return std::make_unique<TBooleanField>(ds, def, index);
    case TFieldType::ftFloat:
        return std::make_unique<TFloatField>(ds, def, index);
    case TFieldType::ftCurrency:
        return std::make_unique<TCurrencyField>(ds, def, index);
    case TFieldType::ftBCD:
        return std::make_unique<TBCDField>(ds, def, index);
    case TFieldType::ftFMTBcd:
        return std::make_unique<TFMTBCDField>(ds, def, index);
    case TFieldType::ftDate:
        return std::make_unique<TDateField>(ds, def, index);
    case TFieldType::ftTime:
        return std::make_unique<TTimeField>(ds, def, index);
    case TFieldType::ftDateTime:
        return std::make_unique<TDateTimeField>(ds, def, index);
    case TFieldType::ftTimeStamp:
        return std::make_unique<TSQLTimeStampField>(ds, def, index);
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
        return std::make_unique<TBlobField>(ds, def, index);
    case TFieldType::ftMemo:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftWideMemo:
        return std::make_unique<TMemoField>(ds, def, index);
    case TFieldType::ftDataSet:
        return std::make_unique<TDataSetField>(ds, def, index);
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
        return std::make_unique<TStringField>(ds, def, index);
    case TFieldType::ftUnknown:
        break;
    }
    throw EDatabaseError("Field '" + def.Name + "' is of an unknown type");
}

// ---------------------------------------------------------------------------------------------
// Data sources

TDataSource::~TDataSource() {
    // Detaching removes the observer whose callback captures this, and removes this source from
    // the dataset's list.
    SetDataSet(nullptr);
}

// Setting the same dataset does nothing. Otherwise the source leaves the old dataset's observers
// and source list before it joins the new one's.
void TDataSource::SetDataSet(TClientDataSet* dataSet) {
    if (dataSet_ == dataSet)
        return;
    if (dataSet_) {
        dataSet_->RemoveObserver(observer_);
        std::erase(dataSet_->sources_, this);
    }
    dataSet_ = dataSet;
    // 0 means no observer and stays 0 when the new dataset is null.
    observer_ = 0;
    if (dataSet_) {
        dataSet_->sources_.push_back(this);
        observer_ = dataSet_->AddObserver([this](TDataEvent e) {
            if (enabled_ && OnDataChange)
                OnDataChange(*this, e);
        });
    }
}

// A disabled source reports dsInactive even when its dataset is open.
TDataSetState TDataSource::State() const {
    return dataSet_ && enabled_ ? dataSet_->State() : TDataSetState::dsInactive;
}

// Edit or insert mode already counts as success. From browse with AutoEdit the dataset is put into
// edit mode; every other case, an inactive dataset included, raises.
void TDataSource::Edit() {
    if (!dataSet_)
        throw EDatabaseError("Dataset not in edit or insert mode");
    TDataSetState s = dataSet_->State();
    if (s == TDataSetState::dsEdit || s == TDataSetState::dsInsert)
        return;
    if (!autoEdit_ || s != TDataSetState::dsBrowse)
        throw EDatabaseError("Dataset not in edit or insert mode");
    dataSet_->Edit();
}
