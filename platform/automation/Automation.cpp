/*
 * Runs late-bound calls by member name and keeps a case-insensitive ProgID-to-factory registry
 * under one mutex. TAutoObject's Get, Put and Call all go through Invoke, which first checks that
 * the wrapped Variant holds an IAutoDispatch. It then calls that object with errors converted by
 * Guarded. CreateOleObject copies a factory from the registry and runs it. TAutoServerObject
 * answers calls from its member table: it looks the name up, runs BeforeInvoke, then calls the
 * setter for PropertyPut and the getter otherwise.
 */
#include "platform/automation/Automation.h"

#include <mutex>

namespace {

struct TProgIDLess {
    bool operator()(const std::string& a, const std::string& b) const { return CompareText(a, b) < 0; }
};

struct TProgIDRegistry {
    std::mutex lock;
    std::map<std::string, TAutoFactory, TProgIDLess> factories;
};

TProgIDRegistry& Registry() {
    static TProgIDRegistry registry;
    return registry;
}

// Server failures arrive as EOleException with the server's text; our own automation errors
// (EOleError and below) pass unchanged.
template <class F> Variant Guarded(F&& call) {
    try {
        return call();
    } catch (const EOleError&) {
        throw;
    } catch (const Exception& e) {
        throw EOleException(e.Message());
    } catch (const std::exception& e) {
        throw EOleException(e.what());
    }
}

} // namespace

// There are two checks. A Variant of another type raises an error naming that type, and a Dispatch
// Variant whose interface is null or does not answer IAutoDispatch raises the second error.
IAutoDispatchPtr TAutoObject::Dispatch() const {
    if (value_.Type() != TVarType::Dispatch)
        throw EOleError(
            Format("Variant of type (%s) is not an automation object", VarTypeName(value_.Type())));
    IAutoDispatchPtr obj = QueryAs<IAutoDispatch>(value_.AsInterface());
    if (!obj)
        throw EOleError("Variant does not reference an automation object");
    return obj;
}

Variant TAutoObject::Invoke(std::string_view member, TDispatchKind kind, const TVariantArgs& args) const {
    IAutoDispatchPtr obj = Dispatch();
    return Guarded([&] { return obj->Invoke(member, kind, args); });
}

TAutoObject TAutoObject::Get(std::string_view member, const TVariantArgs& args) const {
    return Invoke(member, TDispatchKind::PropertyGet, args);
}

void TAutoObject::Put(std::string_view member, const Variant& value) const {
    Invoke(member, TDispatchKind::PropertyPut, {value});
}

void TAutoObject::Put(std::string_view member, const TVariantArgs& index, const Variant& value) const {
    // The value goes after the index arguments, as PropertyPut expects, so Put("Items", {0}, v)
    // sends {0, v}.
    TVariantArgs args = index;
    args.push_back(value);
    Invoke(member, TDispatchKind::PropertyPut, args);
}

TAutoObject TAutoObject::Call(std::string_view member, const TVariantArgs& args) const {
    return Invoke(member, TDispatchKind::Method, args);
}

void RegisterProgID(const std::string& progId, TAutoFactory factory) {
    TProgIDRegistry& r = Registry();
    std::lock_guard guard(r.lock);
    r.factories[progId] = std::move(factory);
}

void UnregisterProgID(const std::string& progId) {
    TProgIDRegistry& r = Registry();
    std::lock_guard guard(r.lock);
    r.factories.erase(progId);
}

bool IsProgIDRegistered(const std::string& progId) {
    TProgIDRegistry& r = Registry();
    std::lock_guard guard(r.lock);
    return r.factories.count(progId) != 0;
}

TAutoObject CreateOleObject(const std::string& progId) {
    TAutoFactory factory;
    {
        TProgIDRegistry& r = Registry();
        std::lock_guard guard(r.lock);
        auto it = r.factories.find(progId);
        if (it == r.factories.end())
            throw EOleSysError(SInvalidClassString);
        factory = it->second;
    }
    // Called outside the lock: a factory may itself create objects.
    IAutoDispatchPtr obj;
    // The lambda returns an empty Variant only to fit Guarded's signature; the object is passed
    // out through obj.
    Guarded([&] {
        obj = factory();
        return Variant();
    });
    // A factory that returns no object is treated like an unknown ProgID.
    if (!obj)
        throw EOleSysError(SInvalidClassString);
    return TAutoObject(obj);
}

void TAutoServerObject::Member(const std::string& name, THandler get) {
    // Assigning through the map replaces any entry whose name matches without regard to case. The
    // map keeps its first spelling as key, while entry.name takes the new one.
    members_[name] = TEntry{name, std::move(get), nullptr};
}

void TAutoServerObject::Property(const std::string& name, THandler get, THandler put) {
    members_[name] = TEntry{name, std::move(get), std::move(put)};
}

const Variant& TAutoServerObject::Arg(const TVariantArgs& args, size_t index, std::string_view member) {
    // index counts from zero, but the message counts from one: a missing index 0 reports "Missing
    // argument 1".
    if (index >= args.size())
        throw EOleException(Format("Missing argument %d of '%s'", static_cast<int64_t>(index + 1), member));
    return args[index];
}

Variant TAutoServerObject::Invoke(std::string_view member, TDispatchKind kind, const TVariantArgs& args) {
    auto it = members_.find(member);
    if (it == members_.end())
        throw EOleError(Format(SMethodNotSupported, member));
    const TEntry& entry = it->second;
    // This runs after the member is found but before the put checks. A write to a read-only
    // property, or one without a value, still reaches it, but an unknown member does not.
    BeforeInvoke(entry.name, kind, args);
    if (kind == TDispatchKind::PropertyPut) {
        if (!entry.put)
            throw EOleError(Format("Property '%s' is read-only", entry.name));
        if (args.empty())
            throw EOleException(Format("Missing value for '%s'", entry.name));
        return entry.put(args);
    }
    // Method calls and property reads both go to the getter.
    return entry.get(args);
}
