#pragma once
// Type descriptors of framework values: one counted descriptor class per kind, told apart by the
// interface of its kind, whose GUID is also the kind's key in the metadata type registry.

#include "framework/Catalog.h"
#include "framework/Patterns.h"
#include "platform/rtl/System.h"

#include <cstdint>
#include <string>

struct IMetadata : virtual IInterface {
    QX_INTERFACE_ID("{E86DECBD-3C8A-4338-A0F0-DBDA6C593FB1}")
    virtual std::string GetName() = 0;
    virtual void SetName(const std::string& value) = 0;
};

struct IMetadataInteger : virtual IMetadata {
    QX_INTERFACE_ID("{E25B0637-041F-4CDF-ABD8-E571AF0E0A18}")
};
struct IMetadataInt64 : virtual IMetadata {
    QX_INTERFACE_ID("{A240D38B-9563-46A4-A11A-A0DE8CA91A6B}")
};
struct IMetadataString : virtual IMetadata {
    QX_INTERFACE_ID("{AEFE017E-EAF2-4880-90CD-714FBEB38FDC}")
    // 0 means no limit.
    virtual int32_t GetLength() = 0;
    // Fails an assertion ("Invalid Value (positive only)") for a negative value, keeping the old one.
    virtual void SetLength(int32_t value) = 0;
};
struct IMetadataLiteral : virtual IMetadata {
    QX_INTERFACE_ID("{85D2A4EA-7C91-4290-BA41-924678AD40C9}")
    virtual int32_t GetLength() = 0;
    virtual void SetLength(int32_t value) = 0;
};
struct IMetadataBoolean : virtual IMetadata {
    QX_INTERFACE_ID("{3C9C4CEA-8A46-43DB-8D16-023FB1E08090}")
};
struct IMetadataDate : virtual IMetadata {
    QX_INTERFACE_ID("{00259D29-6F23-4901-9C64-0127BA5DDF11}")
};
struct IMetadataGUID : virtual IMetadata {
    QX_INTERFACE_ID("{368B4520-882F-49F9-90A6-48E4AE105BF8}")
};

// One operation per kind. VisitBCD, VisitCurrency and VisitFloat serve kinds that have no descriptor
// class here; they take the plain descriptor.
struct IMetadataVisitor : virtual IInterface {
    QX_INTERFACE_ID("{F828F63C-C517-4ED2-9974-E209E5B74989}")
    virtual void VisitBCD(const IPtr<IMetadata>& metadata) = 0;
    virtual void VisitBoolean(const IPtr<IMetadataBoolean>& metadata) = 0;
    virtual void VisitCurrency(const IPtr<IMetadata>& metadata) = 0;
    virtual void VisitDate(const IPtr<IMetadataDate>& metadata) = 0;
    virtual void VisitGUID(const IPtr<IMetadataGUID>& metadata) = 0;
    virtual void VisitInteger(const IPtr<IMetadataInteger>& metadata) = 0;
    virtual void VisitInt64(const IPtr<IMetadataInt64>& metadata) = 0;
    virtual void VisitLiteral(const IPtr<IMetadataLiteral>& metadata) = 0;
    virtual void VisitFloat(const IPtr<IMetadata>& metadata) = 0;
    virtual void VisitString(const IPtr<IMetadataString>& metadata) = 0;
};

// The common descriptor. Answers ISubject through a change subject made on first request.
class TMetadata : public TInterfacedObject,
                  public IVisitable,
                  public TSubjectDelegate,
                  public virtual IMetadata {
    QX_CLASS(TMetadata, TInterfacedObject, IVisitable, ISubject, IMetadata)
public:
    TMetadata() = default;

    std::string GetName() override { return name_; }
    void SetName(const std::string& value) override { name_ = value; }
    // The base visits nothing; each kind calls its own visitor operation.
    void Accept(const IInterfacePtr& visitor) override;

private:
    std::string name_;
};

class TMetadata_Integer : public TMetadata, public IMetadataInteger {
    QX_CLASS(TMetadata_Integer, TMetadata, IMetadataInteger)
public:
    void Accept(const IInterfacePtr& visitor) override;
};

class TMetadata_Int64 : public TMetadata, public IMetadataInt64 {
    QX_CLASS(TMetadata_Int64, TMetadata, IMetadataInt64)
public:
    void Accept(const IInterfacePtr& visitor) override;
};

class TMetadata_String : public TMetadata, public IMetadataString {
    QX_CLASS(TMetadata_String, TMetadata, IMetadataString)
public:
    TMetadata_String() = default;
    explicit TMetadata_String(int32_t length) { SetLength(length); }
    int32_t GetLength() override { return length_; }
    void SetLength(int32_t value) override;
    void Accept(const IInterfacePtr& visitor) override;

private:
    int32_t length_ = 0;
};

class TMetadata_Literal : public TMetadata, public IMetadataLiteral {
    QX_CLASS(TMetadata_Literal, TMetadata, IMetadataLiteral)
public:
    TMetadata_Literal() = default;
    explicit TMetadata_Literal(int32_t length) { SetLength(length); }
    int32_t GetLength() override { return length_; }
    void SetLength(int32_t value) override;
    void Accept(const IInterfacePtr& visitor) override;

private:
    int32_t length_ = 0;
};

class TMetadata_Boolean : public TMetadata, public IMetadataBoolean {
    QX_CLASS(TMetadata_Boolean, TMetadata, IMetadataBoolean)
public:
    void Accept(const IInterfacePtr& visitor) override;
};

class TMetadata_Date : public TMetadata, public IMetadataDate {
    QX_CLASS(TMetadata_Date, TMetadata, IMetadataDate)
public:
    void Accept(const IInterfacePtr& visitor) override;
};

class TMetadata_GUID : public TMetadata, public IMetadataGUID {
    QX_CLASS(TMetadata_GUID, TMetadata, IMetadataGUID)
public:
    void Accept(const IInterfacePtr& visitor) override;
};

// Class references of the metadata types carry the class-level CreateMetadata.
class TMetadataTypeMeta : public TMetaClass {
public:
    using TMetaClass::TMetaClass;
    // A new descriptor of the type's kind; raises EAbstractError on the base type.
    virtual IPtr<IMetadata> CreateMetadata() const = 0;
};
using TMetadataTypeClass = const TMetadataTypeMeta*;

template <class S> class TMetadataTypeMetaOf : public TMetaClassOf<S, TMetadataTypeMeta> {
public:
    using TMetaClassOf<S, TMetadataTypeMeta>::TMetaClassOf;
    IPtr<IMetadata> CreateMetadata() const override { return S::CreateMetadata(); }
};

class TMetadataType : public TObject {
    QX_CLASS(TMetadataType, TObject)
public:
    template <class S> using MetaOf = TMetadataTypeMetaOf<S>;
    static IPtr<IMetadata> CreateMetadata();
};

#define QX_METADATA_TYPE(Name)                                                                               \
    class TMetadataType_##Name : public TMetadataType {                                                      \
        QX_CLASS(TMetadataType_##Name, TMetadataType)                                                        \
    public:                                                                                                  \
        static IPtr<IMetadata> CreateMetadata();                                                             \
    };
QX_METADATA_TYPE(Integer)
QX_METADATA_TYPE(Int64)
QX_METADATA_TYPE(String)
QX_METADATA_TYPE(Literal)
QX_METADATA_TYPE(Boolean)
QX_METADATA_TYPE(Date)
QX_METADATA_TYPE(GUID)
#undef QX_METADATA_TYPE

// The process-wide registry of metadata types by kind GUID.
class TMetadataTypeFactory {
public:
    TMetadataTypeFactory() = delete;
    // Returns the entry's index; raises "class %s already registered." for a GUID already there.
    static int32_t Register(const TGUID& iid, TMetadataTypeClass cls);
    // Made on first call; released by FinalizeMetadata.
    static IPtr<ICatalog_GUIDClass> GetCatalog();
};

// Registers the seven metadata types.
void InitializeMetadata();
void FinalizeMetadata();
