/*
 * Converts a Variant from whichever kind it holds into each target kind. Each As method switches
 * on type_ and reads the matching alternative of value_. It raises EVariantTypeCastError naming
 * both kinds, or EVariantOverflowError when the value does not fit. AsInteger builds on AsInt64,
 * and AsCurrency and AsDateTime build on AsFloat. Each catches the cast error of the method it
 * calls and raises its own, so the message names the kind that was asked for. Boolean true counts
 * as -1 in the numeric conversions.
 */
#include "platform/rtl/Variants.h"

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

#include <cmath>
#include <limits>

namespace {

// The message uses VarTypeName for both the source kind and the target kind.
[[noreturn]] void CastError(TVarType from, TVarType to) {
    throw EVariantTypeCastError(
        Format("Could not convert variant of type (%s) into type (%s)", VarTypeName(from), VarTypeName(to)));
}

[[noreturn]] void Overflow() {
    throw EVariantOverflowError("Arithmetic overflow occurred");
}

// Currency text: the exact scaled value with up to four decimals, trailing zeros dropped.
std::string CurrencyText(Currency c) {
    // The magnitude is taken in unsigned arithmetic, so the most negative scaled value negates
    // without overflow. Example: scaled -12500 gives "-1", then the fraction "2500" is trimmed to
    // "25", giving -1 and 25 joined by the decimal separator.
    uint64_t magnitude = c.scaled < 0 ? 0 - static_cast<uint64_t>(c.scaled) : static_cast<uint64_t>(c.scaled);
    std::string out = c.scaled < 0 ? "-" : "";
    out += std::to_string(magnitude / 10000);
    std::string frac = std::to_string(magnitude % 10000);
    // Pads the fraction to four digits, so a remainder of 50 becomes "0050", which is trimmed to
    // "005".
    frac.insert(0, 4 - frac.size(), '0');
    while (!frac.empty() && frac.back() == '0')
        frac.pop_back();
    if (!frac.empty()) {
        out += FormatSettings.DecimalSeparator;
        out += frac;
    }
    return out;
}

// Rounds as the platform's variant conversions do: to nearest, halves to even.
int64_t RoundToInt64(double d) {
    // The range is [-2^63, 2^63). 2^63 itself does not fit in int64, so that bound is exclusive.
    // Under the default rounding mode, nearbyint rounds 2.5 to 2.
    if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
        Overflow();
    return static_cast<int64_t>(std::nearbyint(d));
}

} // namespace

Currency Currency::FromDouble(double d) {
    double scaled = d * 10000.0;
    // The value 9223372036854775807.0 rounds to 2^63 as a double. Example: 1.23456 is scaled to
    // 12345.6, which is stored as 12346.
    if (!std::isfinite(scaled) || scaled >= 9223372036854775807.0 || scaled <= -9223372036854775808.0)
        throw EVariantOverflowError("Arithmetic overflow occurred");
    return Currency{static_cast<int64_t>(std::nearbyint(scaled))};
}

const char* VarTypeName(TVarType type) {
    // The switch covers every enumerator, so "Unknown" is reached only by values outside the
    // enumeration.
    switch (type) {
    case TVarType::Empty:
        return "Empty";
    case TVarType::Null:
        return "Null";
    case TVarType::Boolean:
        return "Boolean";
    case TVarType::Integer:
        return "Integer";
    case TVarType::Int64:
        return "Int64";
    case TVarType::Double:
        return "Double";
    case TVarType::Currency:
        return "Currency";
    case TVarType::Date:
        return "Date";
    case TVarType::String:
        return "String";
    case TVarType::Blob:
        return "Array Byte";
    case TVarType::Dispatch:
        return "Dispatch";
    }
    return "Unknown";
}

Variant Variant::Null() {
    Variant v;
    v.type_ = TVarType::Null;
    return v;
}

Variant Variant::FromDateTime(TDateTime d) {
    // The value is built as a Double and then retagged. Date keeps the double alternative, which
    // the conversions read with std::get<double>.
    Variant v(d);
    v.type_ = TVarType::Date;
    return v;
}

std::string Variant::AsString() const {
    switch (type_) {
    case TVarType::Empty:
        return {};
    case TVarType::Boolean:
        return BoolToStr(std::get<bool>(value_), true);
    case TVarType::Integer:
    case TVarType::Int64:
        // Integer and Int64 both store int64_t.
        return IntToStr(std::get<int64_t>(value_));
    case TVarType::Double:
        return FloatToStr(std::get<double>(value_));
    case TVarType::Currency:
        return CurrencyText(std::get<Currency>(value_));
    case TVarType::Date:
        return DateTimeToStr(std::get<double>(value_));
    case TVarType::String:
        return std::get<std::string>(value_);
    // Null, Blob and Dispatch end here. CastError never returns, so no return follows.
    default:
        CastError(type_, TVarType::String);
    }
}

int64_t Variant::AsInt64() const {
    switch (type_) {
    case TVarType::Empty:
        return 0;
    case TVarType::Boolean:
        // True converts to -1.
        return std::get<bool>(value_) ? -1 : 0;
    case TVarType::Integer:
    case TVarType::Int64:
        return std::get<int64_t>(value_);
    case TVarType::Double:
    case TVarType::Date:
        return RoundToInt64(std::get<double>(value_));
    case TVarType::Currency: {
        // Integer division rounds toward zero; finish the rounding by halves to even.
        int64_t s = std::get<Currency>(value_).scaled;
        // Examples: s=35000 gives q=3 and r=5000, and since q is odd the result is 4. s=25000
        // stays 2. s=-25001 gives q=-2 and r=-5001, so the result is -3.
        int64_t q = s / 10000, r = s % 10000;
        if (r > 5000 || (r == 5000 && (q & 1)))
            ++q;
        else if (r < -5000 || (r == -5000 && (q & 1)))
            --q;
        return q;
    }
    case TVarType::String: {
        const std::string& s = std::get<std::string>(value_);
        int64_t i;
        // Text is tried as an integer, then as a float that is rounded, then as a boolean word. So
        // "2.5" gives 2 and a true word gives -1.
        if (TryStrToInt64(s, i))
            return i;
        double d;
        if (TryStrToFloat(s, d))
            return RoundToInt64(d);
        bool b;
        if (TryStrToBool(s, b))
            return b ? -1 : 0;
        CastError(type_, TVarType::Int64);
    }
    default:
        CastError(type_, TVarType::Int64);
    }
}

int32_t Variant::AsInteger() const {
    int64_t v;
    try {
        // Overflow errors from AsInt64 pass through unchanged. An Int64 holding 3000000000
        // converts fine in AsInt64 but overflows the range check below.
        v = AsInt64();
    } catch (const EVariantTypeCastError&) {
        CastError(type_, TVarType::Integer);
    }
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        Overflow();
    return static_cast<int32_t>(v);
}

double Variant::AsFloat() const {
    switch (type_) {
    case TVarType::Empty:
        return 0;
    case TVarType::Boolean:
        // True converts to -1, as in AsInt64.
        return std::get<bool>(value_) ? -1 : 0;
    case TVarType::Integer:
    case TVarType::Int64:
        return static_cast<double>(std::get<int64_t>(value_));
    case TVarType::Double:
    case TVarType::Date:
        return std::get<double>(value_);
    case TVarType::Currency:
        return std::get<Currency>(value_).ToDouble();
    case TVarType::String: {
        const std::string& s = std::get<std::string>(value_);
        double d;
        if (TryStrToFloat(s, d))
            return d;
        bool b;
        if (TryStrToBool(s, b))
            return b ? -1 : 0;
        CastError(type_, TVarType::Double);
    }
    default:
        CastError(type_, TVarType::Double);
    }
}

Currency Variant::AsCurrency() const {
    switch (type_) {
    case TVarType::Currency:
        return std::get<Currency>(value_);
    case TVarType::Integer:
    case TVarType::Int64: {
        int64_t i = std::get<int64_t>(value_);
        // Checks the range before multiplying, so i*10000 cannot overflow.
        if (i > std::numeric_limits<int64_t>::max() / 10000 ||
            i < std::numeric_limits<int64_t>::min() / 10000)
            Overflow();
        return Currency{i * 10000};
    }
    // These kinds are rejected directly instead of failing inside AsFloat.
    case TVarType::Null:
    case TVarType::Blob:
    case TVarType::Dispatch:
        CastError(type_, TVarType::Currency);
    default:
        // Empty, Boolean, Double, Date and String go through AsFloat. For example, "1.5" becomes
        // 1.5 and then scaled 15000. Overflow from FromDouble passes through.
        try {
            return Currency::FromDouble(AsFloat());
        } catch (const EVariantTypeCastError&) {
            CastError(type_, TVarType::Currency);
        }
    }
}

bool Variant::AsBoolean() const {
    switch (type_) {
    case TVarType::Empty:
        return false;
    case TVarType::Boolean:
        return std::get<bool>(value_);
    case TVarType::Integer:
    case TVarType::Int64:
        return std::get<int64_t>(value_) != 0;
    case TVarType::Double:
    case TVarType::Date:
        return std::get<double>(value_) != 0;
    case TVarType::Currency:
        return std::get<Currency>(value_).scaled != 0;
    case TVarType::String: {
        bool b;
        // Only boolean words convert; numeric text raises a cast error here.
        if (TryStrToBool(std::get<std::string>(value_), b))
            return b;
        CastError(type_, TVarType::Boolean);
    }
    default:
        CastError(type_, TVarType::Boolean);
    }
}

TDateTime Variant::AsDateTime() const {
    switch (type_) {
    case TVarType::String: {
        const std::string& s = std::get<std::string>(value_);
        TDateTime d;
        // Date-time text is tried first, then a plain serial number such as "45000.5".
        if (TryStrToDateTime(s, d))
            return d;
        if (TryStrToFloat(s, d))
            return d;
        CastError(type_, TVarType::Date);
    }
    case TVarType::Null:
    case TVarType::Blob:
    case TVarType::Dispatch:
        CastError(type_, TVarType::Date);
    default:
        // Empty, Boolean, numbers and Currency become serials through AsFloat, so Integer 1
        // becomes 1.0.
        return AsFloat();
    }
}

TBytes Variant::AsBlob() const {
    switch (type_) {
    case TVarType::Blob:
        return std::get<TBytes>(value_);
    case TVarType::String: {
        const std::string& s = std::get<std::string>(value_);
        // Copies the string's bytes as they are, with no terminator.
        return TBytes(s.begin(), s.end());
    }
    case TVarType::Empty:
        return {};
    default:
        CastError(type_, TVarType::Blob);
    }
}

IInterfacePtr Variant::AsInterface() const {
    switch (type_) {
    case TVarType::Dispatch:
        return std::get<IInterfacePtr>(value_);
    case TVarType::Empty:
        // Empty gives a null reference.
        return {};
    default:
        CastError(type_, TVarType::Dispatch);
    }
}

bool Variant::operator==(const Variant& other) const {
    // The kinds must match, so Integer 1 and Int64 1 are unequal, as are Double and Date values
    // holding the same number.
    if (type_ != other.type_)
        return false;
    if (type_ == TVarType::Dispatch)
        return std::get<IInterfacePtr>(value_) == std::get<IInterfacePtr>(other.value_);
    // Compares the held alternatives of std::variant; Empty and Null both hold monostate and were
    // already separated by kind.
    return value_ == other.value_;
}

std::string VarToStr(const Variant& v) {
    // Only Null needs the check here; Empty already converts to empty text in AsString.
    return v.IsNull() ? std::string() : v.AsString();
}
