/*
 * Implements the exception raisers, the Format engine, and conversions between text and integers,
 * floats and booleans, which take separators and words from a TFormatSettings. FormatV walks the
 * format text once. It takes arguments in order unless an index specifier moves its cursor, and
 * pads each rendered piece to its width. The parsers accept the whole text or nothing. The Str...
 * variants therefore raise EConvertError on any leftover character, and the ...Def variants fall
 * back to the default. Text comparisons fold ASCII letters only.
 */
#include "platform/rtl/SysUtils.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>

void RaiseInvalidCast() { throw EInvalidCast(SInvalidCast); }
void RaiseAbstractError() { throw EAbstractError(SAbstractError); }
// The index fills the %d of the message, so 5 gives "List index out of bounds (5)".
void RaiseListIndexError(int64_t index) { throw EListError(Format(SListIndexError, index)); }

void Assert(bool condition, std::string_view message, const char* file, int line) {
    if (!condition)
        throw EAssertionFailed(Format("%s (%s, line %d)", message, file, line));
}

namespace {

// Being noreturn, it lets a switch branch that fails leave a variable unset, as the number cases
// do.
[[noreturn]] void BadFormat(std::string_view format) {
    throw EConvertError(Format("Format '%s' invalid or incompatible with argument", std::string(format)));
}

// Inserts thousands separators into the integer part of a fixed-point text.
std::string WithThousands(std::string text) {
    // A leading minus is skipped so no separator lands right after it.
    size_t start = (!text.empty() && text[0] == '-') ? 1 : 0;
    size_t dot = text.find('.');
    size_t end = dot == std::string::npos ? text.size() : dot;
    // Walks left from the end of the integer part. Inserting at i-3 leaves earlier positions
    // unchanged. For "-1234567.89": end 8 and start 1 give a comma at 5, then one at 2, so
    // "-1,234,567.89". The separator is always a comma.
    for (size_t i = end; i > start + 3; i -= 3)
        text.insert(i - 3, ",");
    return text;
}

} // namespace

std::string FormatV(std::string_view format, const std::vector<TVarRec>& args) {
    std::string out;
    // The argument cursor: each '*' and each type advance it, and an index specifier sets it.
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%') {
            out += c;
            continue;
        }
        // start keeps the '%' position so the missing-argument error can quote the whole
        // specifier.
        size_t start = i++;
        if (i < format.size() && format[i] == '%') {
            out += '%';
            continue;
        }
        // A '*' takes the next argument, which must be an integer. Otherwise it reads a run of
        // digits. It answers whether anything was read, and value is 0 when nothing was.
        auto readNumber = [&](int& value) {
            bool any = false;
            value = 0;
            if (i < format.size() && format[i] == '*') {
                if (next >= args.size() || !std::holds_alternative<int64_t>(args[next].value))
                    BadFormat(format);
                value = static_cast<int>(std::get<int64_t>(args[next++].value));
                ++i;
                return true;
            }
            while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
                value = value * 10 + (format[i++] - '0');
                any = true;
            }
            return any;
        };
        // number is scratch shared by the index, width and precision reads.
        int width = -1, precision = -1, number = 0;
        bool left = false;
        // Optional index "n:".
        size_t save = i;
        // Digits followed by ':' set the cursor; otherwise i rewinds so the digits are read again
        // as width. "%1:s" takes args[1], "%10s" pads to ten.
        if (readNumber(number) && i < format.size() && format[i] == ':') {
            next = static_cast<size_t>(number);
            ++i;
        } else {
            i = save;
        }
        if (i < format.size() && format[i] == '-') {
            left = true;
            ++i;
        }
        if (readNumber(number))
            width = number;
        if (i < format.size() && format[i] == '.') {
            ++i;
            // A '.' with no digits leaves precision 0, not -1.
            readNumber(number);
            precision = number;
        }
        if (i >= format.size())
            BadFormat(format);
        // The type letter is case-folded, so %D and %d are the same.
        char type = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
        // Running out of arguments gives its own message naming the specifier, such as "No
        // argument for format '%5d'".
        if (next >= args.size())
            throw EConvertError(Format("No argument for format '%s'", std::string(format.substr(start, i - start + 1))));
        const auto& v = args[next++].value;
        std::string piece;
        char buf[512];
        switch (type) {
        case 'd':
        case 'u':
        case 'x': {
            uint64_t magnitude;
            bool negative = false;
            if (const auto* s = std::get_if<int64_t>(&v)) {
                negative = *s < 0 && type == 'd';
                // Negating in unsigned arithmetic keeps INT64_MIN from overflowing.
                magnitude = negative ? 0 - static_cast<uint64_t>(*s) : static_cast<uint64_t>(*s);
                // A negative value under %u prints its low 32 bits, so -1 gives 4294967295. Under
                // %x it prints all 64 bits.
                if (type == 'u' && *s < 0)
                    magnitude = static_cast<uint32_t>(*s);
            } else if (const auto* u = std::get_if<uint64_t>(&v)) {
                magnitude = *u;
            } else {
                BadFormat(format);
            }
            std::snprintf(buf, sizeof buf, type == 'x' ? "%" PRIX64 : "%" PRIu64, magnitude); // hex is upper-case, as the platform writes it
            piece = buf;
            // Precision zero-pads the digits before the sign is added, so %.5d of -42 gives
            // -00042.
            if (precision > 0 && static_cast<int>(piece.size()) < precision)
                piece.insert(0, static_cast<size_t>(precision) - piece.size(), '0');
            if (negative)
                piece.insert(0, "-");
            break;
        }
        case 'f':
        case 'e':
        case 'g':
        case 'n':
        case 'm': {
            double d;
            if (const auto* f = std::get_if<double>(&v))
                d = *f;
            else
                BadFormat(format);
            // f, n and m default to 2 decimals, capped at 18; e and g default to 15 digits.
            int p = precision < 0 ? 2 : precision;
            if (type == 'e')
                std::snprintf(buf, sizeof buf, "%.*E", precision < 0 ? 15 : precision, d);
            else if (type == 'g')
                std::snprintf(buf, sizeof buf, "%.*G", precision < 0 ? 15 : precision, d);
            else
                std::snprintf(buf, sizeof buf, "%.*f", std::min(p, 18), d);
            piece = buf;
            if (type == 'n' || type == 'm')
                piece = WithThousands(piece);
            break;
        }
        case 's': {
            if (const auto* s = std::get_if<std::string>(&v))
                piece = *s;
            else
                BadFormat(format);
            // For strings, precision is a maximum length: %.3s of "abcdef" gives "abc".
            if (precision >= 0 && static_cast<size_t>(precision) < piece.size())
                piece.resize(static_cast<size_t>(precision));
            break;
        }
        case 'p': {
            // %p needs an unsigned argument and always prints sixteen upper-case hex digits.
            if (const auto* u = std::get_if<uint64_t>(&v))
                std::snprintf(buf, sizeof buf, "%016" PRIX64, *u);
            else
                BadFormat(format);
            piece = buf;
            break;
        }
        default:
            BadFormat(format);
        }
        // Width counts sign and zeros too; a longer piece is never cut.
        if (width > 0 && static_cast<int>(piece.size()) < width) {
            std::string pad(static_cast<size_t>(width) - piece.size(), ' ');
            piece = left ? piece + pad : pad + piece;
        }
        out += piece;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Format settings and conversions

TFormatSettings FormatSettings;

namespace {

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// Reads an integer the way the platform's Val does: leading blanks, a sign, decimal digits or
// hexadecimal digits after "$", "x" or "0x"; nothing may follow.
bool ParseInteger(std::string_view s, int64_t minValue, int64_t maxValue, int64_t& out) {
    // Only the space character is skipped here, though the trims drop every byte up to blank.
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    int base = 10;
    // '$', a lone 'x' or '0x' selects base 16, so "$FF", "xff" and "0x1F" read 255, 255 and 31.
    if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A text that ends after the sign or prefix, such as "", "-" or "$", fails.
    if (i >= s.size())
        return false;
    uint64_t magnitude = 0;
    // For a negative number the limit is |minValue|, computed as -(min+1)+1 so it cannot overflow;
    // for int32 it is 2147483648.
    const uint64_t limit =
        negative ? static_cast<uint64_t>(-(minValue + 1)) + 1 : static_cast<uint64_t>(maxValue);
    for (; i < s.size(); ++i) {
        char c = s[i];
        int d = c >= '0' && c <= '9'                 ? c - '0'
                : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
        if (d < 0)
            return false;
        // Checks before multiplying: magnitude*base+d fits only if magnitude <= (limit-d)/base.
        // For int32 "2147483648", the last step has 214748364 > (2147483647-8)/10 = 214748363, so
        // it fails.
        if (magnitude > (limit - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base))
            return false;
        magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    // Negating in unsigned arithmetic lets the full negative limit come out exactly, e.g.
    // INT64_MIN.
    out = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

} // namespace

bool TryStrToBool(std::string_view s, bool& value, const TFormatSettings& settings) {
    double number;
    // Numbers are tried first, so "0" reads false and "2.5" true.
    if (TryStrToFloat(s, number, settings)) {
        value = number != 0;
        return true;
    }
    auto matches = [&](const std::vector<std::string>& words, const char* fallback) {
        // An empty word list falls back to the default word.
        if (words.empty())
            return SameText(s, fallback);
        for (const std::string& w : words)
            if (SameText(s, w))
                return true;
        return false;
    };
    // True words are checked first, so a word in both lists reads true.
    if (matches(settings.TrueBoolStrs, DefaultTrueBoolStr)) {
        value = true;
        return true;
    }
    if (matches(settings.FalseBoolStrs, DefaultFalseBoolStr)) {
        value = false;
        return true;
    }
    return false;
}

bool StrToBool(std::string_view s, const TFormatSettings& settings) {
    bool b;
    if (!TryStrToBool(s, b, settings))
        throw EConvertError(Format("'%s' is not a valid boolean value", s));
    return b;
}

bool StrToBoolDef(std::string_view s, bool defaultValue, const TFormatSettings& settings) {
    bool b;
    return TryStrToBool(s, b, settings) ? b : defaultValue;
}

std::string BoolToStr(bool b, bool useBoolStrs, const TFormatSettings& settings) {
    if (!useBoolStrs)
        return b ? "-1" : "0";
    const auto& words = b ? settings.TrueBoolStrs : settings.FalseBoolStrs;
    if (words.empty())
        return b ? DefaultTrueBoolStr : DefaultFalseBoolStr;
    return words.front();
}

std::string IntToStr(int64_t value) {
    return std::to_string(value);
}

std::string IntToHex(uint64_t value, int digits) {
    // Digits goes in as precision, giving zero-padded upper-case hex: IntToHex(255, 4) is "00FF".
    return Format("%.*x", digits, value);
}

bool TryStrToInt64(std::string_view s, int64_t& value) {
    return ParseInteger(s, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), value);
}

bool TryStrToInt(std::string_view s, int32_t& value) {
    int64_t v;
    // The parser checks against int32 bounds, so the cast below is exact.
    if (!ParseInteger(s, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), v))
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

int32_t StrToInt(std::string_view s) {
    int32_t v;
    if (!TryStrToInt(s, v))
        throw EConvertError(Format("'%s' is not a valid integer value", s));
    return v;
}

int32_t StrToIntDef(std::string_view s, int32_t defaultValue) {
    int32_t v;
    return TryStrToInt(s, v) ? v : defaultValue;
}

int64_t StrToInt64(std::string_view s) {
    int64_t v;
    if (!TryStrToInt64(s, v))
        throw EConvertError(Format("'%s' is not a valid integer value", s));
    return v;
}

int64_t StrToInt64Def(std::string_view s, int64_t defaultValue) {
    int64_t v;
    return TryStrToInt64(s, v) ? v : defaultValue;
}

std::string FloatToStr(double value, const TFormatSettings& settings) {
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    // to_chars is independent of the C locale, which a GUI toolkit may have changed.
    char buf[64];
    // Fourteen digits after the point give 15 significant digits, e.g. "1.50000000000000e+20".
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
    bool negative = sci[0] == '-';
    if (negative)
        sci.remove_prefix(1);
    size_t ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, ePos))
        if (c != '.')
            digits += c;
    int exponent = 0;
    // A '+' in the exponent is skipped; a '-' is kept for from_chars.
    std::from_chars(sci.data() + ePos + (sci[ePos + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    // Zero, negative zero included, is written as "0".
    if (digits == "0")
        return "0";
    std::string out = negative ? "-" : "";
    // Exponents from -4 to 14 are written plainly; others use E form, so 1.5e20 gives "1.5E20".
    if (exponent >= 15 || exponent < -4) {
        out += digits[0];
        if (digits.size() > 1) {
            out += settings.DecimalSeparator;
            out += digits.substr(1);
        }
        out += 'E';
        out += std::to_string(exponent);
        return out;
    }
    // 0.0012 has exponent -3: "0." then two zeros then "12".
    if (exponent < 0) {
        out += '0';
        out += settings.DecimalSeparator;
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out += digits;
        return out;
    }
    size_t intDigits = static_cast<size_t>(exponent) + 1;
    // With no more digits than the integer part, zeros fill it: 1200 has digits "12" and exponent
    // 3, giving "1200". 12.5 gives "12.5".
    if (digits.size() <= intDigits) {
        out += digits;
        out.append(intDigits - digits.size(), '0');
    } else {
        out += digits.substr(0, intDigits);
        out += settings.DecimalSeparator;
        out += digits.substr(intDigits);
    }
    return out;
}

bool TryStrToFloat(std::string_view s, double& value, const TFormatSettings& settings) {
    std::string_view t = s;
    // Only spaces are trimmed from both ends.
    while (!t.empty() && t.front() == ' ')
        t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ')
        t.remove_suffix(1);
    // The text is rebuilt in C form with '.' as the point, so from_chars reads it whatever
    // DecimalSeparator is. A leading '+' is dropped.
    std::string normal;
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        if (t[i] == '-')
            normal += '-';
        ++i;
    }
    bool anyDigit = false, seenPoint = false;
    for (; i < t.size(); ++i) {
        char c = t[i];
        if (c >= '0' && c <= '9') {
            normal += c;
            anyDigit = true;
        } else if (c == settings.DecimalSeparator && !seenPoint) {
            normal += '.';
            seenPoint = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        normal += 'e';
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            normal += t[i++];
        bool expDigit = false;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            normal += t[i++];
            expDigit = true;
        }
        // An 'e' needs at least one exponent digit, so "1e" fails.
        if (!expDigit)
            return false;
    }
    if (i != t.size())
        return false;
    double v = 0;
    auto res = std::from_chars(normal.data(), normal.data() + normal.size(), v);
    // Out-of-range and infinite results are refused rather than stored.
    if (res.ec != std::errc() || res.ptr != normal.data() + normal.size() || std::isinf(v))
        return false;
    value = v;
    return true;
}

double StrToFloat(std::string_view s, const TFormatSettings& settings) {
    double v;
    if (!TryStrToFloat(s, v, settings))
        throw EConvertError(Format("'%s' is not a valid floating point value", s));
    return v;
}

double StrToFloatDef(std::string_view s, double defaultValue, const TFormatSettings& settings) {
    double v;
    return TryStrToFloat(s, v, settings) ? v : defaultValue;
}

std::string Trim(std::string_view s) {
    return TrimRight(TrimLeft(s));
}

std::string TrimLeft(std::string_view s) {
    size_t i = 0;
    // IsBlank treats every control byte as blank, not just spaces.
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && IsBlank(s[n - 1]))
        --n;
    return std::string(s.substr(0, n));
}

std::string UpperCase(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        c = AsciiUpper(c);
    return r;
}

std::string LowerCase(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        c = AsciiLower(c);
    return r;
}

bool SameText(std::string_view a, std::string_view b) {
    // Unequal lengths answer false without a byte-by-byte comparison.
    return a.size() == b.size() && CompareText(a, b) == 0;
}

int CompareText(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Folded bytes compare as unsigned, so bytes from 0x80 up sort after all ASCII.
        auto x = static_cast<unsigned char>(AsciiUpper(a[i])),
             y = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With equal leading bytes, the shorter text sorts first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int CompareStr(std::string_view a, std::string_view b) {
    int c = a.compare(b);
    // Reduces string::compare to -1, 0 or 1.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string StringReplace(std::string_view s, std::string_view from, std::string_view to, unsigned flags) {
    // An empty pattern would match at every position, so the text is returned unchanged.
    if (from.empty())
        return std::string(s);
    // ASCII folding keeps lengths, so a match position in the folded copies is the same position
    // in s.
    std::string hay = (flags & rfIgnoreCase) ? UpperCase(s) : std::string(s);
    std::string needle = (flags & rfIgnoreCase) ? UpperCase(from) : std::string(from);
    std::string out;
    size_t pos = 0;
    while (pos <= s.size()) {
        size_t hit = hay.find(needle, pos);
        if (hit == std::string::npos)
            break;
        out.append(s.substr(pos, hit - pos));
        out.append(to);
        // The search resumes after the replaced text, so the replacement itself is never
        // rescanned. "aXbxc" with "x", "-", rfReplaceAll|rfIgnoreCase gives "a-b-c".
        pos = hit + from.size();
        if (!(flags & rfReplaceAll))
            break;
    }
    out.append(s.substr(std::min(pos, s.size())));
    return out;
}

int RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // Only a missing flag or missing call leads to the fallback; EEXIST and other failures are
    // answered at once.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    // A file system without the flag: a hard link cannot replace anything either.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    // link answers EEXIST for a taken name, so the target is never overwritten.
    return 0;
}
