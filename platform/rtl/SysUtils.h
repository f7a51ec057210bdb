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
template <class... Args> std::string Format(std::string_view format, Args&&... args) {
    return FormatV(format, std::vector<TVarRec>{TVarRec(std::forward<Args>(args))...});
}
