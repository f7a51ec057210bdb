#pragma once
// The object core: GUIDs, reference-counted interfaces identified by GUID, class references.
//
// Interfaces derive virtually from IInterface, so an object has one reference count and one
// identity however many interfaces it implements. A class declares itself with QX_CLASS, naming
// its parent and the interfaces it implements; the class reference that macro builds answers the
// class name, the ancestors, the implemented interfaces and instance creation.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);

struct TGUID {
    uint32_t D1 = 0;
    uint16_t D2 = 0;
    uint16_t D3 = 0;
    std::array<uint8_t, 8> D4{};

    // Parses the 38-character brace form; usable at compile time for interface identifiers.
    static constexpr TGUID Parse(std::string_view text) {
        if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
            text[19] != '-' || text[24] != '-')
            throw std::invalid_argument("malformed GUID text");
        auto hex = [&](size_t at, size_t count) {
            uint64_t v = 0;
            for (size_t i = at; i < at + count; ++i) {
                char c = text[i];
                int d = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
                if (d < 0)
                    throw std::invalid_argument("malformed GUID text");
                v = v * 16 + static_cast<uint64_t>(d);
            }
            return v;
        };
        TGUID g;
        g.D1 = static_cast<uint32_t>(hex(1, 8));
        g.D2 = static_cast<uint16_t>(hex(10, 4));
        g.D3 = static_cast<uint16_t>(hex(15, 4));
        g.D4[0] = static_cast<uint8_t>(hex(20, 2));
        g.D4[1] = static_cast<uint8_t>(hex(22, 2));
        for (size_t i = 0; i < 6; ++i)
            g.D4[2 + i] = static_cast<uint8_t>(hex(25 + 2 * i, 2));
        return g;
    }

    // The registry form: braces, upper-case hexadecimal digits in groups of 8-4-4-4-12.
    std::string ToString() const;
    bool IsEmpty() const { return *this == TGUID{}; }
    friend constexpr bool operator==(const TGUID&, const TGUID&) = default;
};

// Raises EConvertError for text that is not a brace-form GUID.
TGUID StringToGUID(std::string_view text);
bool TryStringToGUID(std::string_view text, TGUID& guid);
std::string GUIDToString(const TGUID& guid);
// A new random (version 4) GUID.
TGUID CreateGUID();

#define QX_INTERFACE_ID(text) static constexpr TGUID IID = TGUID::Parse(text);

struct IInterface {
    QX_INTERFACE_ID("{00000000-0000-0000-C000-000000000046}")
    // On success stores the interface pointer, with a reference added, in *obj.
    virtual HRESULT QueryInterface(const TGUID& iid, void** obj) = 0;
    virtual int32_t _AddRef() = 0;
    virtual int32_t _Release() = 0;
    // Releases what QueryInterface(iid) handed out, when the caller cannot name the interface's
    // type. Whoever answers queries for another object passes this on to it as well.
    virtual void ReleaseQueried(const TGUID& iid, void* obj);

protected:
    virtual ~IInterface() = default;
};

// A counted interface reference, as an interface variable of the platform holds one.
template <class T> class IPtr {
public:
    IPtr() = default;
    IPtr(std::nullptr_t) {}
    IPtr(T* p) : p_(p) {
        if (p_)
            p_->_AddRef();
    }
    IPtr(const IPtr& other) : IPtr(other.p_) {}
    IPtr(IPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    IPtr(const IPtr<U>& other) : IPtr(static_cast<T*>(other.get())) {}
    ~IPtr() { reset(); }

    IPtr& operator=(const IPtr& other) {
        IPtr(other).swap(*this);
        return *this;
    }
    IPtr& operator=(IPtr&& other) noexcept {
        IPtr(std::move(other)).swap(*this);
        return *this;
    }
    IPtr& operator=(std::nullptr_t) {
        reset();
        return *this;
    }

    // Takes over a pointer whose reference was already added (what QueryInterface hands out).
    static IPtr Adopt(T* p) {
        IPtr r;
        r.p_ = p;
        return r;
    }

    void reset() {
        if (T* p = std::exchange(p_, nullptr))
            p->_Release();
    }
    void swap(IPtr& other) noexcept { std::swap(p_, other.p_); }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

    // Identity of the object behind the reference (one IInterface per object).
    IInterface* identity() const { return p_ ? static_cast<IInterface*>(p_) : nullptr; }

private:
    T* p_ = nullptr;
};

template <class T, class U> bool operator==(const IPtr<T>& a, const IPtr<U>& b) {
    return a.identity() == b.identity();
}
template <class T> bool operator==(const IPtr<T>& a, std::nullptr_t) { return !a; }

using IInterfacePtr = IPtr<IInterface>;

// The platform's interface query: the interface T of the object behind src, or none.
template <class T, class U> IPtr<T> QueryAs(const IPtr<U>& src) {
    if (!src)
        return {};
    void* out = nullptr;
    if (src->QueryInterface(T::IID, &out) == S_OK && out)
        return IPtr<T>::Adopt(static_cast<T*>(out));
    return {};
}
template <class T, class U> bool Supports(const IPtr<U>& src, IPtr<T>& out) {
    out = QueryAs<T>(src);
    return static_cast<bool>(out);
}
template <class U> bool Supports(const IPtr<U>& src, const TGUID& iid) {
    if (!src)
        return false;
    void* out = nullptr;
    if (src->QueryInterface(iid, &out) != S_OK || !out)
        return false;
    // The reference was added to whichever object answered, which need not be src's own.
    src->ReleaseQueried(iid, out);
    return true;
}
// The interface cast: raises EIntfCastError ("Interface not supported") when src lacks T.
[[noreturn]] void RaiseIntfCastError();
template <class T, class U> IPtr<T> IntfCast(const IPtr<U>& src) {
    IPtr<T> r = QueryAs<T>(src);
    if (!r)
        RaiseIntfCastError();
    return r;
}

class TObject;
class TMetaClass;
using TClass = const TMetaClass*;

struct TInterfaceEntry {
    TGUID IID;
    // Returns the interface pointer of the object with a reference added.
    void* (*GetInterface)(TObject* obj);
    // Releases a pointer that GetInterface returned.
    void (*ReleaseInterface)(void* intf);
};

// The run-time descriptor of a class.
class TMetaClass {
public:
    TMetaClass(std::string name, TClass parent, std::vector<TInterfaceEntry> interfaces,
               TObject* (*create)())
        : name_(std::move(name)), parent_(parent), interfaces_(std::move(interfaces)), create_(create) {}
    virtual ~TMetaClass() = default;
    TMetaClass(const TMetaClass&) = delete;
    TMetaClass& operator=(const TMetaClass&) = delete;

    const std::string& ClassName() const { return name_; }
    TClass ClassParent() const { return parent_; }
    bool InheritsFrom(TClass other) const;
    // The interfaces the class itself declares, in declaration order.
    const std::vector<TInterfaceEntry>& OwnInterfaces() const { return interfaces_; }
    // The entry for iid in this class or its nearest ancestor that declares it.
    const TInterfaceEntry* GetInterfaceEntry(const TGUID& iid) const;
    bool Implements(const TGUID& iid) const { return GetInterfaceEntry(iid) != nullptr; }
    bool CanCreate() const { return create_ != nullptr; }
    // A new instance made by the default constructor; raises EAbstractError for a class
    // that cannot be made that way. The caller owns it (or wraps it in an IPtr).
    TObject* NewInstance() const;

private:
    std::string name_;
    TClass parent_;
    std::vector<TInterfaceEntry> interfaces_;
    TObject* (*create_)();
};

// Builds class references; a hierarchy that wants class-level virtual operations derives its own
// descriptor from TMetaClass and declares `template <class S> using MetaOf = ...` for it.
template <class Self, class Base = TMetaClass> class TMetaClassOf : public Base {
public:
    template <class... Intfs>
    static std::vector<TInterfaceEntry> Entries() {
        return {TInterfaceEntry{Intfs::IID,
                                [](TObject* o) -> void* {
                                    Intfs* i = static_cast<Intfs*>(static_cast<Self*>(o));
                                    i->_AddRef();
                                    return i;
                                },
                                [](void* p) { static_cast<Intfs*>(p)->_Release(); }}...};
    }
    TMetaClassOf(const char* name, TClass parent, std::vector<TInterfaceEntry> interfaces)
        : Base(name, parent, std::move(interfaces), Creator()) {}

private:
    static TObject* (*Creator())() {
        if constexpr (std::is_default_constructible_v<Self> && !std::is_abstract_v<Self>)
            return []() -> TObject* { return new Self(); };
        else
            return nullptr;
    }
};

#define QX_CLASS(Self, Parent, ...)                                                                   \
public:                                                                                               \
    using Inherited = Parent;                                                                         \
    static const auto& StaticClass() {                                                                \
        using Meta = typename Self::template MetaOf<Self>;                                            \
        static const Meta meta(#Self, &Parent::StaticClass(),                                         \
                               Meta::template Entries<__VA_ARGS__>());                                \
        return meta;                                                                                  \
    }                                                                                                 \
    TClass ClassType() const override { return &StaticClass(); }                                      \
                                                                                                      \
private:

// The root of every class.
class TObject {
public:
    template <class S> using MetaOf = TMetaClassOf<S, TMetaClass>;
    static const TMetaClass& StaticClass();
    virtual TClass ClassType() const { return &StaticClass(); }
    virtual ~TObject() = default;

    std::string ClassName() const { return ClassType()->ClassName(); }
    bool InheritsFrom(TClass cls) const { return ClassType()->InheritsFrom(cls); }
    // The platform's GetInterface: looks iid up in the class's interface table.
    bool GetInterface(const TGUID& iid, void** obj);
};

template <class T> bool Supports(TObject* obj, IPtr<T>& out) {
    out = nullptr;
    void* p = nullptr;
    if (obj && obj->GetInterface(T::IID, &p) && p)
        out = IPtr<T>::Adopt(static_cast<T*>(p));
    return static_cast<bool>(out);
}

// The reference-counted object base. Created with a count of zero; the first IPtr takes it to one
// and the object frees itself when the last goes.
class TInterfacedObject : public TObject, public virtual IInterface {
    QX_CLASS(TInterfacedObject, TObject, IInterface)
public:
    TInterfacedObject() = default;
    TInterfacedObject(const TInterfacedObject&) = delete;
    TInterfacedObject& operator=(const TInterfacedObject&) = delete;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override;
    int32_t _AddRef() override;
    int32_t _Release() override;
    void ReleaseQueried(const TGUID& iid, void* obj) override;
    int32_t RefCount() const { return refCount_.load(); }

    // Tells a weak reference whether the object still lives.
    std::weak_ptr<void> AliveToken();

protected:
    ~TInterfacedObject() override = default;

private:
    std::atomic<int32_t> refCount_{0};
    std::shared_ptr<int> alive_;
};

// An uncounted reference that knows when its object is gone.
template <class T> class TWeakRef {
public:
    TWeakRef() = default;
    TWeakRef(const IPtr<T>& target) { Assign(target); }
    void Assign(const IPtr<T>& target) {
        p_ = target.get();
        alive_.reset();
        if (p_)
            if (auto* obj = dynamic_cast<TInterfacedObject*>(static_cast<IInterface*>(p_)))
                alive_ = obj->AliveToken();
    }
    // A counted reference while the object lives, none after.
    IPtr<T> Lock() const {
        if (!p_ || alive_.expired())
            return {};
        return IPtr<T>(p_);
    }
    bool Expired() const { return !p_ || alive_.expired(); }
    // The reference value itself, for identity comparisons; never dereference it.
    T* Raw() const { return p_; }

private:
    T* p_ = nullptr;
    std::weak_ptr<void> alive_;
};

// Makes a new interfaced object and hands it out as a counted reference.
template <class T, class... Args> IPtr<T> MakeIntf(Args&&... args) {
    return IPtr<T>(new T(std::forward<Args>(args)...));
}
template <class I, class T, class... Args> IPtr<I> MakeAs(Args&&... args) {
    return IPtr<I>(static_cast<I*>(new T(std::forward<Args>(args)...)));
}
