#pragma once
// Catalogs: counted registries that keep their entries in registration order and find them by key.
// Text keys compare by the framework's text-equality test (SameCatalogKey): same length, same bytes after
// folding the ASCII letters only; the first matching entry wins every lookup.

#include "framework/Patterns.h"
#include "platform/rtl/IntfList.h"
#include "platform/rtl/System.h"

#include <cstdint>
#include <string>
#include <string_view>

// The framework's text-equality test: equal length and equal bytes once a-z are folded onto A-Z.
bool SameCatalogKey(std::string_view a, std::string_view b);

struct IIntfItem : virtual IInterface {
    QX_INTERFACE_ID("{3A702EDE-8885-4432-AFAF-5B34199EC080}")
    virtual std::string GetID() = 0;
    virtual IInterfacePtr GetIntf() = 0;
    virtual void SetID(const std::string& id) = 0;
    virtual void SetIntf(const IInterfacePtr& intf) = 0;
};

struct IClassItem : virtual IInterface {
    QX_INTERFACE_ID("{2CD6D710-2EE9-4719-84E3-C02F0191A8F3}")
    virtual std::string GetName() = 0;
    virtual TClass GetClass() = 0;
    virtual void SetName(const std::string& name) = 0;
    virtual void SetClass(TClass cls) = 0;
};

struct IGUIDClassItem : virtual IInterface {
    QX_INTERFACE_ID("{C16297A0-26AD-469E-ADB5-DDD777834105}")
    virtual TGUID GetGUID() = 0;
    virtual TClass GetClass() = 0;
    virtual void SetGUID(const TGUID& guid) = 0;
    virtual void SetClass(TClass cls) = 0;
};

struct IIntfItemIterator : virtual IInterface {
    QX_INTERFACE_ID("{7D33233A-FB96-4F81-A64D-F55A096B20E4}")
    virtual bool MoveNext() = 0;
    virtual void Reset() = 0;
    virtual IPtr<IIntfItem> Current() = 0;
};

struct IClassItemIterator : virtual IInterface {
    QX_INTERFACE_ID("{316238A6-4BED-4930-B6B8-7F690CE09FF5}")
    virtual bool MoveNext() = 0;
    virtual void Reset() = 0;
    virtual IPtr<IClassItem> Current() = 0;
};

struct IGUIDClassItemIterator : virtual IInterface {
    QX_INTERFACE_ID("{DF741FF5-756A-41DA-9175-AFA336795D45}")
    virtual bool MoveNext() = 0;
    virtual void Reset() = 0;
    virtual IPtr<IGUIDClassItem> Current() = 0;
};

struct ICatalog_Intf : virtual IInterface {
    QX_INTERFACE_ID("{F95337FF-B8C9-4663-9CC4-50E6BEC6867A}")
    // Raises on an empty ID or a duplicate, as the catalog's flags say; the catalog is then unchanged.
    virtual IPtr<IIntfItem> Add(const std::string& id, const IInterfacePtr& intf) = 0;
    virtual IPtr<IIntfItem> AddAnonymous(const IInterfacePtr& intf) = 0;
    virtual void Clear() = 0;
    // Deletes the first entry holding that very interface; nothing when there is none.
    virtual void Remove(const IInterfacePtr& intf) = 0;
    virtual IInterfacePtr Find(const std::string& id) = 0;
    virtual IPtr<IIntfItemIterator> GetIterator() = 0;
    virtual std::string GetName() = 0;
    // Puts intf into the first entry with that ID; nothing when there is none.
    virtual void Replace(const std::string& id, const IInterfacePtr& intf) = 0;
};

struct ICatalog_Class : virtual IInterface {
    QX_INTERFACE_ID("{F6CF0DE9-A9CC-42A3-8C99-90B6BDAA5072}")
    // Returns the new entry's index; raises on an empty or already registered name.
    virtual int32_t Add(const std::string& name, TClass cls) = 0;
    virtual TClass Find(const std::string& name) = 0;
    // The catalog's own entry list: changes through it change the catalog.
    virtual IPtr<IInterfaceList> GetList() = 0;
    virtual IPtr<IClassItemIterator> GetIterator() = 0;
};

struct ICatalog_GUIDClass : virtual IInterface {
    QX_INTERFACE_ID("{CBF350BB-5DDF-4A16-A4CE-760D1376EDCB}")
    // Returns the new entry's index; raises on a GUID already registered.
    virtual int32_t Add(const TGUID& iid, TClass cls) = 0;
    // The class of the first entry whose GUID intf answers to.
    virtual TClass FindByInterface(const IInterfacePtr& intf) = 0;
    // The class of the first entry whose GUID cls (or an ancestor) implements.
    virtual TClass FindByClass(TClass cls) = 0;
    virtual TClass Find(const TGUID& iid) = 0;
    virtual IPtr<IGUIDClassItemIterator> GetIterator() = 0;
};

struct ICatalogVisitor : virtual IInterface {
    QX_INTERFACE_ID("{A1F20831-40DC-443D-B6FD-F1CDBD58C46C}")
    virtual void Visit(const IPtr<ICatalog_Intf>& catalog) = 0;
};

class TIntfItem : public TInterfacedObject, public IIntfItem {
    QX_CLASS(TIntfItem, TInterfacedObject, IIntfItem)
public:
    std::string GetID() override { return id_; }
    IInterfacePtr GetIntf() override { return intf_; }
    void SetID(const std::string& id) override { id_ = id; }
    void SetIntf(const IInterfacePtr& intf) override { intf_ = intf; }

private:
    std::string id_;
    IInterfacePtr intf_;
};

class TClassItem : public TInterfacedObject, public IClassItem {
    QX_CLASS(TClassItem, TInterfacedObject, IClassItem)
public:
    std::string GetName() override { return name_; }
    TClass GetClass() override { return class_; }
    void SetName(const std::string& name) override { name_ = name; }
    void SetClass(TClass cls) override { class_ = cls; }

private:
    std::string name_;
    TClass class_ = nullptr;
};

class TGUIDClassItem : public TInterfacedObject, public IGUIDClassItem {
    QX_CLASS(TGUIDClassItem, TInterfacedObject, IGUIDClassItem)
public:
    TGUID GetGUID() override { return guid_; }
    TClass GetClass() override { return class_; }
    void SetGUID(const TGUID& guid) override { guid_ = guid; }
    void SetClass(TClass cls) override { class_ = cls; }

private:
    TGUID guid_;
    TClass class_ = nullptr;
};

class TIterator_IntfItem : public TListIterator<IIntfItemIterator, IIntfItem> {
    QX_CLASS(TIterator_IntfItem, TIterator, IIntfItemIterator)
public:
    using TListIterator::TListIterator;
};

class TIterator_ClassItem : public TListIterator<IClassItemIterator, IClassItem> {
    QX_CLASS(TIterator_ClassItem, TIterator, IClassItemIterator)
public:
    using TListIterator::TListIterator;
};

class TIterator_GUIDClassItem : public TListIterator<IGUIDClassItemIterator, IGUIDClassItem> {
    QX_CLASS(TIterator_GUIDClassItem, TIterator, IGUIDClassItemIterator)
public:
    using TListIterator::TListIterator;
};

class TCatalog_Intf : public TInterfacedObject, public IVisitable, public ICatalog_Intf {
    QX_CLASS(TCatalog_Intf, TInterfacedObject, IVisitable, ICatalog_Intf)
public:
    explicit TCatalog_Intf(std::string name = {}, bool allowDuplicates = false, bool allowEmptyID = false);

    IPtr<IIntfItem> Add(const std::string& id, const IInterfacePtr& intf) override;
    IPtr<IIntfItem> AddAnonymous(const IInterfacePtr& intf) override;
    void Clear() override;
    void Remove(const IInterfacePtr& intf) override;
    IInterfacePtr Find(const std::string& id) override;
    IPtr<IIntfItemIterator> GetIterator() override;
    std::string GetName() override { return name_; }
    void Replace(const std::string& id, const IInterfacePtr& intf) override;
    void Accept(const IInterfacePtr& visitor) override;

    // The first entry with that ID, or none.
    IPtr<IIntfItem> FindItem(const std::string& id);

private:
    bool allowDuplicates_;
    bool allowEmptyID_;
    std::string name_;
    IPtr<IInterfaceList> items_;
};

class TCatalog_Class : public TInterfacedObject, public ICatalog_Class {
    QX_CLASS(TCatalog_Class, TInterfacedObject, ICatalog_Class)
public:
    TCatalog_Class();

    int32_t Add(const std::string& name, TClass cls) override;
    TClass Find(const std::string& name) override;
    IPtr<IInterfaceList> GetList() override { return items_; }
    IPtr<IClassItemIterator> GetIterator() override;

private:
    IPtr<IInterfaceList> items_;
};

class TCatalog_GUIDClass : public TInterfacedObject, public ICatalog_GUIDClass {
    QX_CLASS(TCatalog_GUIDClass, TInterfacedObject, ICatalog_GUIDClass)
public:
    TCatalog_GUIDClass();

    int32_t Add(const TGUID& iid, TClass cls) override;
    TClass FindByInterface(const IInterfacePtr& intf) override;
    TClass FindByClass(TClass cls) override;
    TClass Find(const TGUID& iid) override;
    IPtr<IGUIDClassItemIterator> GetIterator() override;

private:
    IPtr<IInterfaceList> items_;
};
