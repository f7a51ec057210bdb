#pragma once
// The platform's Variant: a value of one of a few kinds, with the conversions the program uses.

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Date-time serial: days since 30 Dec 1899, the fraction being the time of day.
using TDateTime = double;

// Fixed-point money with four decimals, stored scaled by 10000.
struct Currency {
    int64_t scaled = 0;
    static Currency FromDouble(double d);
    double ToDouble() const { return static_cast<double>(scaled) / 10000.0; }
    friend bool operator==(const Currency&, const Currency&) = default;
};

using TBytes = std::vector<uint8_t>;

// A number too large for the kind it is converted to ("Arithmetic overflow occurred").
QX_EXCEPTION(EVariantOverflowError, EVariantError)

enum class TVarType {
    Empty,
    Null,
    Boolean,
    Integer,  // 32-bit
    Int64,
    Double,
    Currency,
    Date,
    String,
    Blob,     // a byte array
    Dispatch, // an automation object
};

// The kind's name as the platform's conversion errors write it ("Null", "String", "Boolean", ...).
const char* VarTypeName(TVarType type);

class Variant {
public:
    Variant() = default;
    Variant(bool b) : type_(TVarType::Boolean), value_(b) {}
    Variant(int32_t i) : type_(TVarType::Integer), value_(static_cast<int64_t>(i)) {}
    Variant(int64_t i) : type_(TVarType::Int64), value_(i) {}
    Variant(double d) : type_(TVarType::Double), value_(d) {}
    Variant(Currency c) : type_(TVarType::Currency), value_(c) {}
    Variant(std::string s) : type_(TVarType::String), value_(std::move(s)) {}
    Variant(std::string_view s) : Variant(std::string(s)) {}
    Variant(const char* s) : Variant(std::string(s ? s : "")) {}
    Variant(TBytes b) : type_(TVarType::Blob), value_(std::move(b)) {}
    Variant(IInterfacePtr obj) : type_(TVarType::Dispatch), value_(std::move(obj)) {}
    template <class T> Variant(const IPtr<T>& obj) : Variant(IInterfacePtr(obj)) {}

    static Variant Null();
    static Variant FromDateTime(TDateTime d);

    TVarType Type() const { return type_; }
    bool IsEmpty() const { return type_ == TVarType::Empty; }
    bool IsNull() const { return type_ == TVarType::Null; }
    // Empty or Null, as the platform's VarIsClear/VarIsNull checks are used together.
    bool IsClear() const { return IsEmpty() || IsNull(); }

    // Conversions; a value that cannot be converted raises EVariantTypeCastError with
    // "Could not convert variant of type (%s) into type (%s)". Text converts by the program-wide
    // format settings (true and false words, short date format).
    std::string AsString() const;
    int32_t AsInteger() const;
    int64_t AsInt64() const;
    double AsFloat() const;
    Currency AsCurrency() const;
    bool AsBoolean() const;
    TDateTime AsDateTime() const;
    TBytes AsBlob() const;
    IInterfacePtr AsInterface() const;

    // Same kind and value; strings compare by bytes.
    bool operator==(const Variant& other) const;

private:
    TVarType type_ = TVarType::Empty;
    std::variant<std::monostate, bool, int64_t, double, Currency, std::string, TBytes, IInterfacePtr> value_;
};

// The platform's VarToStr: Empty and Null give an empty text.
std::string VarToStr(const Variant& v);
inline bool VarIsNull(const Variant& v) { return v.IsNull(); }
inline bool VarIsEmpty(const Variant& v) { return v.IsEmpty(); }
