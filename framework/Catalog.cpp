/*
 * Implements three catalogs over counted interface lists: text IDs to interfaces, names to
 * classes, and GUIDs to classes. Each keeps its entries in insertion order and looks them up by a
 * linear scan from the front, so the first match wins and a later entry with the same key is never
 * returned. Iterators walk the catalog's own list.
 */
#include "framework/Catalog.h"

#include "platform/rtl/SysUtils.h"

#include <utility>

// Compares bytes with ASCII letters folded, so "Form1" equals "FORM1" but not "Form1 ".
bool SameCatalogKey(std::string_view a, std::string_view b) {
    return SameText(a, b); // ASCII letters folded, nothing else
}

// TCatalog_Intf

TCatalog_Intf::TCatalog_Intf(std::string name, bool allowDuplicates, bool allowEmptyID)
    : allowDuplicates_(allowDuplicates), allowEmptyID_(allowEmptyID), name_(std::move(name)),
      items_(NewInterfaceList()) {}

// An empty ID is refused unless empty IDs are allowed. A repeated ID is refused only when neither
// duplicates nor empty IDs are allowed, so with empty IDs allowed every Add succeeds. Both checks
// run before the item is made, so an error leaves the catalog unchanged.
IPtr<IIntfItem> TCatalog_Intf::Add(const std::string& id, const IInterfacePtr& intf) {
    if (!allowEmptyID_ && id.empty())
        throw Exception(Format("%s: Empty ID is not allowed.", ClassName()));
    if (!allowEmptyID_ && !allowDuplicates_ && Find(id))
        throw Exception(Format("interface %s already registered.", id));
    IPtr<IIntfItem> item = MakeAs<IIntfItem, TIntfItem>();
    item->SetID(id);
    item->SetIntf(intf);
    items_->Add(item);
    return item;
}

// Goes through Add, so it raises unless the catalog allows empty IDs.
IPtr<IIntfItem> TCatalog_Intf::AddAnonymous(const IInterfacePtr& intf) {
    return Add(std::string(), intf);
}

void TCatalog_Intf::Clear() {
    items_->Clear();
}

// Matches by object identity, not by ID. Only the first entry holding the interface is deleted,
// and returning at once keeps the loop from running over the shifted indices.
void TCatalog_Intf::Remove(const IInterfacePtr& intf) {
    for (int32_t i = 0; i < items_->Count(); ++i)
        if (IntfCast<IIntfItem>(items_->Get(i))->GetIntf().identity() == intf.identity()) {
            items_->Delete(i);
            return;
        }
}

IPtr<IIntfItem> TCatalog_Intf::FindItem(const std::string& id) {
    for (int32_t i = 0; i < items_->Count(); ++i) {
        IPtr<IIntfItem> item = IntfCast<IIntfItem>(items_->Get(i));
        if (SameCatalogKey(item->GetID(), id))
            return item;
    }
    return {};
}

// An unknown ID gives an empty pointer, the same as an entry that holds none.
IInterfacePtr TCatalog_Intf::Find(const std::string& id) {
    IPtr<IIntfItem> item = FindItem(id);
    return item ? item->GetIntf() : IInterfacePtr();
}

void TCatalog_Intf::Replace(const std::string& id, const IInterfacePtr& intf) {
    if (IPtr<IIntfItem> item = FindItem(id))
        item->SetIntf(intf);
}

IPtr<IIntfItemIterator> TCatalog_Intf::GetIterator() {
    return MakeAs<IIntfItemIterator, TIterator_IntfItem>(items_);
}

// A visitor that lacks ICatalogVisitor is ignored without error.
void TCatalog_Intf::Accept(const IInterfacePtr& visitor) {
    if (IPtr<ICatalogVisitor> v = QueryAs<ICatalogVisitor>(visitor))
        v->Visit(IPtr<ICatalog_Intf>(this));
}

// TCatalog_Class

TCatalog_Class::TCatalog_Class() : items_(NewInterfaceList()) {}

// Both checks come before the add, so a raised error leaves the catalog unchanged.
int32_t TCatalog_Class::Add(const std::string& name, TClass cls) {
    if (name.empty())
        throw Exception(Format("%s: Empty Name is not allowed.", ClassName()));
    if (Find(name))
        throw Exception(Format("class %s already registered.", name));
    IPtr<IClassItem> item = MakeAs<IClassItem, TClassItem>();
    item->SetName(name);
    item->SetClass(cls);
    return items_->Add(item);
}

TClass TCatalog_Class::Find(const std::string& name) {
    for (int32_t i = 0; i < items_->Count(); ++i) {
        IPtr<IClassItem> item = IntfCast<IClassItem>(items_->Get(i));
        if (SameCatalogKey(item->GetName(), name))
            return item->GetClass();
    }
    return nullptr;
}

IPtr<IClassItemIterator> TCatalog_Class::GetIterator() {
    return MakeAs<IClassItemIterator, TIterator_ClassItem>(items_);
}

// TCatalog_GUIDClass

TCatalog_GUIDClass::TCatalog_GUIDClass() : items_(NewInterfaceList()) {}

// A GUID already present raises before anything is added.
int32_t TCatalog_GUIDClass::Add(const TGUID& iid, TClass cls) {
    if (Find(iid))
        throw Exception(Format("class %s already registered.", iid.ToString()));
    IPtr<IGUIDClassItem> item = MakeAs<IGUIDClassItem, TGUIDClassItem>();
    item->SetGUID(iid);
    item->SetClass(cls);
    return items_->Add(item);
}

TClass TCatalog_GUIDClass::Find(const TGUID& iid) {
    for (int32_t i = 0; i < items_->Count(); ++i) {
        IPtr<IGUIDClassItem> item = IntfCast<IGUIDClassItem>(items_->Get(i));
        if (item->GetGUID() == iid)
            return item->GetClass();
    }
    return nullptr;
}

// When the interface supports several registered GUIDs, the one registered earliest decides.
TClass TCatalog_GUIDClass::FindByInterface(const IInterfacePtr& intf) {
    if (!intf)
        return nullptr;
    for (int32_t i = 0; i < items_->Count(); ++i) {
        IPtr<IGUIDClassItem> item = IntfCast<IGUIDClassItem>(items_->Get(i));
        if (Supports(intf, item->GetGUID()))
            return item->GetClass();
    }
    return nullptr;
}

// A null class gives null; otherwise the first entry, in registration order, whose GUID the class
// implements decides.
TClass TCatalog_GUIDClass::FindByClass(TClass cls) {
    if (!cls)
        return nullptr;
    for (int32_t i = 0; i < items_->Count(); ++i) {
        IPtr<IGUIDClassItem> item = IntfCast<IGUIDClassItem>(items_->Get(i));
        if (cls->Implements(item->GetGUID()))
            return item->GetClass();
    }
    return nullptr;
}

IPtr<IGUIDClassItemIterator> TCatalog_GUIDClass::GetIterator() {
    return MakeAs<IGUIDClassItemIterator, TIterator_GUIDClassItem>(items_);
}
