/*
 * Implements the descriptor kinds, their type classes and the registry of types by kind GUID. Each
 * descriptor's Accept turns the given interface into a metadata visitor and calls the operation of
 * its own kind, passing itself as that kind's interface. Each type class makes a new descriptor of
 * its kind, with strings and literals starting at length 0. InitializeMetadata registers the seven
 * types in a catalog made on first use.
 */
#include "framework/Metadata.h"

#include "platform/rtl/SysUtils.h"

// TMetadata

void TMetadata::Accept(const IInterfacePtr&) {}

namespace {

IPtr<IMetadataVisitor> AsVisitor(const IInterfacePtr& visitor) {
    return IntfCast<IMetadataVisitor>(visitor);
}

// Zero passes, so the length constructors called with 0 accept it.
void CheckLength(int32_t value) {
    Assert(value >= 0, "Invalid Value (positive only)");
}

} // namespace

void TMetadata_Integer::Accept(const IInterfacePtr& visitor) {
    // Passing this as the kind's interface selects the visitor's kind-specific operation.
    // Accepting on a plain TMetadata calls nothing.
    AsVisitor(visitor)->VisitInteger(IPtr<IMetadataInteger>(this));
}

void TMetadata_Int64::Accept(const IInterfacePtr& visitor) {
    AsVisitor(visitor)->VisitInt64(IPtr<IMetadataInt64>(this));
}

void TMetadata_String::SetLength(int32_t value) {
    CheckLength(value);
    length_ = value;
}

void TMetadata_String::Accept(const IInterfacePtr& visitor) {
    AsVisitor(visitor)->VisitString(IPtr<IMetadataString>(this));
}

void TMetadata_Literal::SetLength(int32_t value) {
    CheckLength(value);
    length_ = value;
}

void TMetadata_Literal::Accept(const IInterfacePtr& visitor) {
    AsVisitor(visitor)->VisitLiteral(IPtr<IMetadataLiteral>(this));
}

void TMetadata_Boolean::Accept(const IInterfacePtr& visitor) {
    AsVisitor(visitor)->VisitBoolean(IPtr<IMetadataBoolean>(this));
}

void TMetadata_Date::Accept(const IInterfacePtr& visitor) {
    AsVisitor(visitor)->VisitDate(IPtr<IMetadataDate>(this));
}

void TMetadata_GUID::Accept(const IInterfacePtr& visitor) {
    AsVisitor(visitor)->VisitGUID(IPtr<IMetadataGUID>(this));
}

// Metadata types

IPtr<IMetadata> TMetadataType::CreateMetadata() {
    // The base type has no kind; only its registered subclasses make descriptors.
    RaiseAbstractError();
}

IPtr<IMetadata> TMetadataType_Integer::CreateMetadata() {
    return MakeAs<IMetadata, TMetadata_Integer>();
}
IPtr<IMetadata> TMetadataType_Int64::CreateMetadata() {
    return MakeAs<IMetadata, TMetadata_Int64>();
}
IPtr<IMetadata> TMetadataType_String::CreateMetadata() {
    return MakeAs<IMetadata, TMetadata_String>(0);
}
IPtr<IMetadata> TMetadataType_Literal::CreateMetadata() {
    return MakeAs<IMetadata, TMetadata_Literal>(0);
}
IPtr<IMetadata> TMetadataType_Boolean::CreateMetadata() {
    return MakeAs<IMetadata, TMetadata_Boolean>();
}
IPtr<IMetadata> TMetadataType_Date::CreateMetadata() {
    return MakeAs<IMetadata, TMetadata_Date>();
}
IPtr<IMetadata> TMetadataType_GUID::CreateMetadata() {
    return MakeAs<IMetadata, TMetadata_GUID>();
}

// TMetadataTypeFactory

namespace {

// Empty until GetCatalog first runs, and empty again after FinalizeMetadata.
IPtr<ICatalog_GUIDClass> gTypeCatalog;

} // namespace

int32_t TMetadataTypeFactory::Register(const TGUID& iid, TMetadataTypeClass cls) {
    // The catalog's index for the new entry is passed on unchanged.
    return GetCatalog()->Add(iid, cls);
}

IPtr<ICatalog_GUIDClass> TMetadataTypeFactory::GetCatalog() {
    if (!gTypeCatalog)
        gTypeCatalog = MakeAs<ICatalog_GUIDClass, TCatalog_GUIDClass>();
    return gTypeCatalog;
}

// Each GUID may be registered only once, so a second call before FinalizeMetadata raises at the
// first registration.
void InitializeMetadata() {
    TMetadataTypeFactory::Register(IMetadataString::IID, &TMetadataType_String::StaticClass());
    TMetadataTypeFactory::Register(IMetadataLiteral::IID, &TMetadataType_Literal::StaticClass());
    TMetadataTypeFactory::Register(IMetadataInteger::IID, &TMetadataType_Integer::StaticClass());
    TMetadataTypeFactory::Register(IMetadataInt64::IID, &TMetadataType_Int64::StaticClass());
    TMetadataTypeFactory::Register(IMetadataBoolean::IID, &TMetadataType_Boolean::StaticClass());
    TMetadataTypeFactory::Register(IMetadataDate::IID, &TMetadataType_Date::StaticClass());
    TMetadataTypeFactory::Register(IMetadataGUID::IID, &TMetadataType_GUID::StaticClass());
}

void FinalizeMetadata() {
    // Dropping the pointer lets a later GetCatalog make a new, empty catalog.
    gTypeCatalog = nullptr;
}
