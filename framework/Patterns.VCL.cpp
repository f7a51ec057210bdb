/*
 * Implements the visitable wrappers for forms, dataset fields and client datasets, and registers
 * them. Each Accept first checks the wrapped object's kind, then casts the visitor to the matching
 * visitor interface and calls its visit method with the object. InitializePatternsVCL pairs
 * platform classes with their wrappers and hands each pair to the factory in the order listed.
 */
#include "framework/Patterns.VCL.h"

#include "platform/data/DBClient.h"
#include "platform/ui/Forms.h"

namespace {

// The object must be of the kind (none passes); anything else is the invalid-cast error.
template <class Kind> Kind* Checked(TObject* obj) {
    // A missing object is not an error: it is returned as none, so the visitor is called with a
    // null pointer.
    if (!obj)
        return nullptr;
    auto* kind = dynamic_cast<Kind*>(obj);
    if (!kind)
        RaiseInvalidCast();
    return kind;
}

} // namespace

void TVisitable_TForm::Accept(const IInterfacePtr& visitor) {
    // The object is checked before the visitor is cast, so a wrong object raises the invalid-cast
    // error even when the visitor is also wrong.
    TForm* form = Checked<TForm>(GetObject());
    IntfCast<IFormVisitor>(visitor)->Visit(form);
}

TField* TVisitable_TField::Field() const { return Checked<TField>(GetObject()); }

IPtr<IFieldVisitor> TVisitable_TField::FieldVisitor(const IInterfacePtr& visitor) {
    return IntfCast<IFieldVisitor>(visitor);
}

void TVisitable_TPacketDataSet::Accept(const IInterfacePtr& visitor) {
    TClientDataSet* dataSet = Checked<TClientDataSet>(GetObject());
    IntfCast<IDataSetVisitor>(visitor)->Visit(dataSet);
}

void InitializePatternsVCL() {
    // Currency fields share the float wrapper, so a visitor meets them in VisitFloatField. Packet
    // datasets get a wrapper whose Accept accepts any TClientDataSet.
    const std::pair<TClass, TClass> wrappers[] = {
        {&TForm::StaticClass(), &TVisitable_TForm::StaticClass()},
        {&TStringField::StaticClass(), &TVisitable_TStringField::StaticClass()},
        {&TIntegerField::StaticClass(), &TVisitable_TIntegerField::StaticClass()},
        {&TFloatField::StaticClass(), &TVisitable_TFloatField::StaticClass()},
        {&TCurrencyField::StaticClass(), &TVisitable_TFloatField::StaticClass()},
        {&TBCDField::StaticClass(), &TVisitable_TBCDField::StaticClass()},
        {&TFMTBCDField::StaticClass(), &TVisitable_TFmtBCDField::StaticClass()},
        {&TDateField::StaticClass(), &TVisitable_TDateField::StaticClass()},
        {&TSQLTimeStampField::StaticClass(), &TVisitable_TSQLTimeStampField::StaticClass()},
        {&TBooleanField::StaticClass(), &TVisitable_TBooleanField::StaticClass()},
        {&TBlobField::StaticClass(), &TVisitable_TBLOBField::StaticClass()},
        {&TSmallintField::StaticClass(), &TVisitable_TSmallIntField::StaticClass()},
        {&TPacketDataSet::StaticClass(), &TVisitable_TPacketDataSet::StaticClass()},
    };
    // Register raises the invalid-cast error for a wrapper that is not a TVisitable_TObject
    // descendant. It keeps duplicates, so calling this twice registers every pair twice.
    for (const auto& [objectClass, wrapper] : wrappers)
        TVisitableFactory::Register(objectClass, wrapper);
}
