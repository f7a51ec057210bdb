/*
 * Implements GUID text conversion and random GUID creation, class-reference lookups that walk the
 * parent chain, and reference counting for interfaced objects. StringToGUID wraps TryStringToGUID,
 * which wraps TGUID::Parse and turns its exception into false. TObject::GetInterface finds the
 * entry for an IID in the class chain and calls the entry's GetInterface, which adds a reference.
 * TInterfacedObject frees itself when _Release brings the count to zero, first resetting the token
 * that weak references watch.
 */
#include "platform/rtl/System.h"

#include "platform/rtl/SysUtils.h"

#include <cstdio>
#include <random>

std::string TGUID::ToString() const {
    // 38 characters (braces, 32 hex digits and four dashes) plus the terminator.
    char buf[39];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", D1, D2, D3, D4[0], D4[1],
                  D4[2], D4[3], D4[4], D4[5], D4[6], D4[7]);
    return buf;
}

std::string GUIDToString(const TGUID& guid) { return guid.ToString(); }

bool TryStringToGUID(std::string_view text, TGUID& guid) {
    try {
        guid = TGUID::Parse(text);
        return true;
    } catch (const std::invalid_argument&) {
        return false;
    }
}

TGUID StringToGUID(std::string_view text) {
    TGUID g;
    if (!TryStringToGUID(text, g))
        throw EConvertError(Format("'%s' is not a valid GUID value", std::string(text)));
    return g;
}

TGUID CreateGUID() {
    // One engine per thread, seeded once, so concurrent callers need no locking.
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    uint64_t a = engine(), b = engine();
    TGUID g;
    g.D1 = static_cast<uint32_t>(a >> 32);
    g.D2 = static_cast<uint16_t>(a >> 16);
    // Keeps only the low 12 bits of a and sets the version nibble to 4.
    g.D3 = static_cast<uint16_t>((a & 0x0FFF) | 0x4000);
    for (int i = 0; i < 8; ++i)
        g.D4[i] = static_cast<uint8_t>(b >> (8 * i));
    // Sets the top two bits of the clock-sequence byte to 10.
    g.D4[0] = static_cast<uint8_t>((g.D4[0] & 0x3F) | 0x80);
    return g;
}

void RaiseIntfCastError() { throw EIntfCastError("Interface not supported"); }

bool TMetaClass::InheritsFrom(TClass other) const {
    // Starts at this class, so a class counts as inheriting from itself.
    for (TClass c = this; c; c = c->parent_)
        if (c == other)
            return true;
    return false;
}

const TInterfaceEntry* TMetaClass::GetInterfaceEntry(const TGUID& iid) const {
    // Searches the nearest class first, so a descendant's entry for an IID shadows an ancestor's.
    for (TClass c = this; c; c = c->parent_)
        for (const TInterfaceEntry& e : c->interfaces_)
            if (e.IID == iid)
                return &e;
    return nullptr;
}

TObject* TMetaClass::NewInstance() const {
    // create_ is null for abstract or non-default-constructible classes, as TMetaClassOf::Creator
    // decides.
    if (!create_)
        throw EAbstractError(Format("Cannot create an instance of %s", name_));
    return create_();
}

const TMetaClass& TObject::StaticClass() {
    static const TMetaClass meta("TObject", nullptr, {}, []() -> TObject* { return new TObject(); });
    return meta;
}

bool TObject::GetInterface(const TGUID& iid, void** obj) {
    *obj = nullptr;
    const TInterfaceEntry* e = ClassType()->GetInterfaceEntry(iid);
    if (!e)
        return false;
    *obj = e->GetInterface(this);
    return true;
}

HRESULT TInterfacedObject::QueryInterface(const TGUID& iid, void** obj) {
    return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

// Objects that count no references (components) have nothing to release.
void IInterface::ReleaseQueried(const TGUID&, void*) {}

void TInterfacedObject::ReleaseQueried(const TGUID& iid, void* obj) {
    // The entry casts obj back to the interface type named by iid before releasing it; an IID the
    // class does not declare releases nothing.
    if (const TInterfaceEntry* e = ClassType()->GetInterfaceEntry(iid))
        e->ReleaseInterface(obj);
}

int32_t TInterfacedObject::_AddRef() { return ++refCount_; }

int32_t TInterfacedObject::_Release() {
    // Objects start at zero, so one IPtr takes the count to 1 and its reset brings it back to 0
    // and deletes the object.
    int32_t n = --refCount_;
    if (n == 0) {
        alive_.reset(); // weak references see the object gone before its destructors run
        delete this;
    }
    return n;
}

std::weak_ptr<void> TInterfacedObject::AliveToken() {
    // Made lazily on the first weak reference; every token handed out expires together when
    // _Release resets alive_.
    if (!alive_)
        alive_ = std::make_shared<int>(0);
    return alive_;
}
