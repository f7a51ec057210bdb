#pragma once
// Late-bound automation: objects called by member name with Variant arguments and results, a
// ProgID registry of factories, and a small wrapper that makes chained calls read naturally:
//
//     TAutoObject app = CreateOleObject("Quorvel.BizApp");
//     TAutoObject biz = app.Get("BizObjects").Call("Find", {"AR_IV"});
//     biz.Get("Params").Call("Find", {"DocKey"}).Put("Value", "17");

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"
#include "platform/rtl/Variants.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

enum class TDispatchKind { Method, PropertyGet, PropertyPut };

using TVariantArgs = std::vector<Variant>;

// What an automation server object offers: one entry point by member name. For PropertyPut the
// value being written is the last argument.
struct IAutoDispatch : virtual IInterface {
    QX_INTERFACE_ID("{6B1E3F0A-4C2D-4E8B-9F71-2A5D0C7E9B14}")
    virtual Variant Invoke(std::string_view member, TDispatchKind kind, const TVariantArgs& args) = 0;
};
using IAutoDispatchPtr = IPtr<IAutoDispatch>;

// The text raised for a member an object does not have.
inline constexpr const char* SMethodNotSupported = "Method '%s' not supported by automation object";
inline constexpr const char* SInvalidClassString = "Invalid class string";

// A Variant seen as an automation value: an object to call further, or a plain value.
class TAutoObject {
public:
    TAutoObject() = default;
    TAutoObject(Variant value) : value_(std::move(value)) {}
    TAutoObject(const IAutoDispatchPtr& obj) : value_(obj) {}

    // Property read, optionally indexed ("Items", {0}).
    TAutoObject Get(std::string_view member, const TVariantArgs& args = {}) const;
    // Property write.
    void Put(std::string_view member, const Variant& value) const;
    void Put(std::string_view member, const TVariantArgs& index, const Variant& value) const;
    // Method call.
    TAutoObject Call(std::string_view member, const TVariantArgs& args = {}) const;

    const Variant& Value() const { return value_; }
    operator const Variant&() const { return value_; }
    bool IsObject() const { return value_.Type() == TVarType::Dispatch && value_.AsInterface(); }
    bool IsNull() const { return value_.IsNull(); }
    bool IsClear() const { return value_.IsClear(); }
    std::string AsString() const { return value_.AsString(); }
    bool AsBoolean() const { return value_.AsBoolean(); }
    int32_t AsInteger() const { return value_.AsInteger(); }
    // The object behind the value; raises EOleError when the value is not an object.
    IAutoDispatchPtr Dispatch() const;

private:
    Variant Invoke(std::string_view member, TDispatchKind kind, const TVariantArgs& args) const;
    Variant value_;
};

// ProgID registry. ProgIDs compare without regard to ASCII case.
using TAutoFactory = std::function<IAutoDispatchPtr()>;
void RegisterProgID(const std::string& progId, TAutoFactory factory);
void UnregisterProgID(const std::string& progId);
bool IsProgIDRegistered(const std::string& progId);
// A new object of the registered class; EOleSysError "Invalid class string" when none is.
TAutoObject CreateOleObject(const std::string& progId);

// A server object that dispatches by a member table, names compared without regard to case.
// A member the object lacks raises EOleError naming it; any other failure of a member reaches the
// caller as EOleException carrying the member's message.
class TAutoServerObject : public TInterfacedObject, public IAutoDispatch {
    QX_CLASS(TAutoServerObject, TInterfacedObject, IAutoDispatch)
public:
    using THandler = std::function<Variant(const TVariantArgs& args)>;

    Variant Invoke(std::string_view member, TDispatchKind kind, const TVariantArgs& args) override;

protected:
    TAutoServerObject() = default;
    // A read-only member: answers both property reads and method calls (as late binding does).
    void Member(const std::string& name, THandler get);
    // A writable property: the setter receives the value as the last argument.
    void Property(const std::string& name, THandler get, THandler put);
    // Runs around every call; the host uses it for its call log and fault injection.
    virtual void BeforeInvoke(const std::string& /*member*/, TDispatchKind /*kind*/,
                              const TVariantArgs& /*args*/) {}
    // The argument at index, or a clear error naming the member when it is missing.
    static const Variant& Arg(const TVariantArgs& args, size_t index, std::string_view member);

private:
    struct TEntry {
        std::string name;
        THandler get;
        THandler put;
    };
    struct TLess {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return CompareText(a, b) < 0; }
    };
    std::map<std::string, TEntry, TLess> members_;
};
