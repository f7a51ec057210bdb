/*
 * Declares a visitor interface for forms, one for dataset fields and one for datasets, along with
 * the form and packet-dataset wrappers. A macro stamps out one field wrapper per field kind. Every
 * wrapper narrows both its object and the visitor before it dispatches. The field wrappers inherit
 * Field and FieldVisitor from a common base, so each generated class only names the visit method
 * it calls. InitializePatternsVCL, defined with these classes, binds platform classes to the
 * wrappers in the visitable factory.
 */
#pragma once
// Visitable wrappers for forms, dataset fields and datasets: each hands its object to the visit
// operation of its kind, so that a visitor can act on them without knowing their classes.

#include "framework/Patterns.h"

// Forward declarations are enough here because the interfaces only pass these types by pointer.
class TForm;
class TField;
class TClientDataSet;

struct IFormVisitor : virtual IInterface {
    QX_INTERFACE_ID("{B662FFB5-A488-4A33-8042-058585C2C27F}")
    virtual void Visit(TForm* form) = 0;
};

// There is one method per field kind, ten in all. A visitor must implement every one of them, even
// the kinds it ignores.
struct IFieldVisitor : virtual IInterface {
    QX_INTERFACE_ID("{02D07F64-E017-45BD-904C-3D01CF871676}")
    virtual void VisitBCDField(TField* field) = 0;
    virtual void VisitBLOBField(TField* field) = 0;
    virtual void VisitBooleanField(TField* field) = 0;
    virtual void VisitDateField(TField* field) = 0;
    virtual void VisitFloatField(TField* field) = 0;
    virtual void VisitFmtBCDField(TField* field) = 0;
    virtual void VisitIntegerField(TField* field) = 0;
    virtual void VisitSmallIntField(TField* field) = 0;
    virtual void VisitStringField(TField* field) = 0;
    virtual void VisitSQLTimeStampField(TField* field) = 0;
};

struct IDataSetVisitor : virtual IInterface {
    QX_INTERFACE_ID("{3689E545-51D3-45DB-977E-011FA585191E}")
    virtual void Visit(TClientDataSet* dataSet) = 0;
};

class TVisitable_TForm : public TVisitable_TObject {
    QX_CLASS(TVisitable_TForm, TVisitable_TObject)
public:
    using TVisitable_TObject::TVisitable_TObject;
    void Accept(const IInterfacePtr& visitor) override;
};

// This is the shared base of the generated field wrappers. Its helpers raise the same errors as
// the form and dataset wrappers, so all wrappers fail alike.
class TVisitable_TField : public TVisitable_TObject {
    QX_CLASS(TVisitable_TField, TVisitable_TObject)
public:
    using TVisitable_TObject::TVisitable_TObject;

protected:
    // The wrapped field (none passes), or the invalid-cast error for any other object.
    TField* Field() const;
    // The field visitor, or the interface-cast error.
    static IPtr<IFieldVisitor> FieldVisitor(const IInterfacePtr& visitor);
};

// Method must name an IFieldVisitor member, or the expansion does not compile. The field is
// fetched before the visitor is cast, so a wrong object raises before a wrong visitor does.
#define QX_VISITABLE_FIELD(Name, Method)                                                              \
    class Name : public TVisitable_TField {                                                           \
        QX_CLASS(Name, TVisitable_TField)                                                             \
    public:                                                                                           \
        using TVisitable_TField::TVisitable_TField;                                                   \
        void Accept(const IInterfacePtr& visitor) override {                                          \
            TField* field = Field();                                                                  \
            FieldVisitor(visitor)->Method(field);                                                     \
        }                                                                                             \
    };

// No currency wrapper is generated, because currency fields are registered with the float wrapper.
QX_VISITABLE_FIELD(TVisitable_TStringField, VisitStringField)
QX_VISITABLE_FIELD(TVisitable_TIntegerField, VisitIntegerField)
QX_VISITABLE_FIELD(TVisitable_TBCDField, VisitBCDField)
QX_VISITABLE_FIELD(TVisitable_TFmtBCDField, VisitFmtBCDField)
QX_VISITABLE_FIELD(TVisitable_TDateField, VisitDateField)
QX_VISITABLE_FIELD(TVisitable_TSQLTimeStampField, VisitSQLTimeStampField)
QX_VISITABLE_FIELD(TVisitable_TFloatField, VisitFloatField)
QX_VISITABLE_FIELD(TVisitable_TBooleanField, VisitBooleanField)
QX_VISITABLE_FIELD(TVisitable_TBLOBField, VisitBLOBField)
QX_VISITABLE_FIELD(TVisitable_TSmallIntField, VisitSmallIntField)

class TVisitable_TPacketDataSet : public TVisitable_TObject {
    QX_CLASS(TVisitable_TPacketDataSet, TVisitable_TObject)
public:
    using TVisitable_TObject::TVisitable_TObject;
    // The object is checked as a TClientDataSet, not as the class this wrapper is named after.
    void Accept(const IInterfacePtr& visitor) override;
};

// Registers the wrappers with the visitable factory; the registry keeps every pair it is given,
// duplicates included.
void InitializePatternsVCL();
