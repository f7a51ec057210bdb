#pragma once
// Exceptions carrying the platform's texts, and the platform's format routine.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

// The platform's general exception: a message text and nothing else.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const { return message_; }
    void SetMessage(std::string message) { message_ = std::move(message); }
    const char* what() const noexcept override { return message_.c_str(); }
    virtual const char* ClassName() const { return "Exception"; }

private:
    std::string message_;
};

#define QX_EXCEPTION(Name, Base)                                                                      \
    class Name : public Base {                                                                        \
    public:                                                                                           \
        using Base::Base;                                                                             \
        const char* ClassName() const override { return #Name; }                                      \
    };

QX_EXCEPTION(EConvertError, Exception)
QX_EXCEPTION(EInvalidCast, Exception)          // "Invalid class typecast"
QX_EXCEPTION(EIntfCastError, Exception)        // "Interface not supported"
QX_EXCEPTION(EAbstractError, Exception)        // "Abstract Error"
QX_EXCEPTION(EAssertionFailed, Exception)      // "<message> (<file>, line <n>)"
QX_EXCEPTION(EListError, Exception)            // "List index out of bounds (%d)"
QX_EXCEPTION(EInOutError, Exception)
QX_EXCEPTION(EOSError, Exception)
QX_EXCEPTION(EVariantError, Exception)
QX_EXCEPTION(EVariantTypeCastError, EVariantError)
QX_EXCEPTION(EOleError, Exception)
QX_EXCEPTION(EOleSysError, EOleError)          // "Invalid class string" and the server's messages
QX_EXCEPTION(EOleException, EOleSysError)
QX_EXCEPTION(EAbort, Exception)                // the silent exception

inline constexpr const char* SInvalidCast = "Invalid class typecast";
inline constexpr const char* SIntfCastError = "Interface not supported";
inline constexpr const char* SAbstractError = "Abstract Error";
inline constexpr const char* SListIndexError = "List index out of bounds (%d)";

[[noreturn]] void RaiseInvalidCast();
[[noreturn]] void RaiseAbstractError();
[[noreturn]] void RaiseListIndexError(int64_t index);
// The platform's Assert: raises EAssertionFailed carrying the message, file and line.
void Assert(bool condition, std::string_view message = "Assertion failure", const char* file = __builtin_FILE(),
            int line = __builtin_LINE());

// One argument of Format.
struct TVarRec {
    std::variant<int64_t, uint64_t, double, std::string> value;
    TVarRec(std::string_view s) : value(std::string(s)) {}
    TVarRec(const std::string& s) : value(s) {}
    TVarRec(const char* s) : value(std::string(s ? s : "")) {}
    TVarRec(char c) : value(std::string(1, c)) {}
    TVarRec(bool b) : value(static_cast<int64_t>(b)) {}
    template <class T>
        requires(std::is_integral_v<T> && std::is_signed_v<T> && !std::is_same_v<T, char> && !std::is_same_v<T, bool>)
    TVarRec(T v) : value(static_cast<int64_t>(v)) {}
    template <class T>
        requires(std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>)
    TVarRec(T v) : value(static_cast<uint64_t>(v)) {}
    template <class T>
        requires std::is_floating_point_v<T>
    TVarRec(T v) : value(static_cast<double>(v)) {}
};

// The platform's Format: %[index:][-][width][.precision]type with types d u x s f e g n m p and %%.
// Raises EConvertError ("Format '%s' invalid or incompatible with argument") on a mismatch.
std::string FormatV(std::string_view format, const std::vector<TVarRec>& args);

// Renames a file unless a file of the new name exists, atomically; answers 0, or the errno
// (EEXIST when the name is taken).
int RenameNoReplace(const std::string& from, const std::string& to);
template <class... Args> std::string Format(std::string_view format, Args&&... args) {
    return FormatV(format, std::vector<TVarRec>{TVarRec(std::forward<Args>(args))...});
}

// ---------------------------------------------------------------------------------------------
// Format settings and conversions

// The settings every date, number, currency and boolean conversion uses unless given its own.
struct TFormatSettings {
    std::string CurrencyString = "$";
    uint8_t CurrencyFormat = 0;
    uint8_t CurrencyDecimals = 2;
    char DateSeparator = '/';
    char TimeSeparator = ':';
    char ListSeparator = ',';
    std::string ShortDateFormat = "dd/MM/yyyy";
    std::string LongDateFormat = "dddd, d MMMM yyyy";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    std::string ShortTimeFormat = "hh:nn";
    std::string LongTimeFormat = "hh:nn:ss";
    std::vector<std::string> ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::vector<std::string> LongMonthNames = {"January",   "February", "March",    "April",
                                               "May",       "June",     "July",     "August",
                                               "September", "October",  "November", "December"};
    std::vector<std::string> ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::vector<std::string> LongDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                             "Thursday", "Friday", "Saturday"};
    char ThousandSeparator = ',';
    char DecimalSeparator = '.';
    // Two-digit years fall within this many years before or after the current year.
    int TwoDigitYearCenturyWindow = 50;
    // Words that read as true and false; the first of each is written for a boolean.
    std::vector<std::string> TrueBoolStrs = {"True"};
    std::vector<std::string> FalseBoolStrs = {"False"};
};

// The program-wide settings.
extern TFormatSettings FormatSettings;

inline constexpr const char* DefaultTrueBoolStr = "True";
inline constexpr const char* DefaultFalseBoolStr = "False";

// Reads a number (true when not zero), else one of the true or false words, ignoring ASCII case.
bool StrToBool(std::string_view s, const TFormatSettings& settings = FormatSettings);
bool TryStrToBool(std::string_view s, bool& value, const TFormatSettings& settings = FormatSettings);
bool StrToBoolDef(std::string_view s, bool defaultValue, const TFormatSettings& settings = FormatSettings);
// With useBoolStrs the first true or false word, else "-1" or "0".
std::string BoolToStr(bool b, bool useBoolStrs = false, const TFormatSettings& settings = FormatSettings);

std::string IntToStr(int64_t value);
std::string IntToHex(uint64_t value, int digits);
// Decimal with optional sign and leading blanks, or hexadecimal after "$" or "0x".
int32_t StrToInt(std::string_view s);
int32_t StrToIntDef(std::string_view s, int32_t defaultValue);
bool TryStrToInt(std::string_view s, int32_t& value);
int64_t StrToInt64(std::string_view s);
int64_t StrToInt64Def(std::string_view s, int64_t defaultValue);
bool TryStrToInt64(std::string_view s, int64_t& value);

// Up to 15 significant digits, trailing zeros dropped; exponent form ("1.5E20", "1E-5") outside
// the range a plain number reads well in.
std::string FloatToStr(double value, const TFormatSettings& settings = FormatSettings);
double StrToFloat(std::string_view s, const TFormatSettings& settings = FormatSettings);
double StrToFloatDef(std::string_view s, double defaultValue,
                     const TFormatSettings& settings = FormatSettings);
bool TryStrToFloat(std::string_view s, double& value, const TFormatSettings& settings = FormatSettings);

// The platform's trims: drop characters up to and including the blank.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
// ASCII letters only; other bytes are kept as they are.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);
// Negative, zero or positive as a sorts before, with or after b, ignoring ASCII case.
int CompareText(std::string_view a, std::string_view b);
int CompareStr(std::string_view a, std::string_view b);
enum TReplaceFlags : unsigned { rfNone = 0, rfReplaceAll = 1, rfIgnoreCase = 2 };
std::string StringReplace(std::string_view s, std::string_view from, std::string_view to, unsigned flags);
