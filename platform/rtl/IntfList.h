#pragma once
// A growable list of counted interface references, itself a counted object, so that several holders
// (a catalog and its iterators) share one list and see each other's changes.

#include "platform/rtl/System.h"

#include <cstdint>
#include <vector>

struct IInterfaceList : virtual IInterface {
    QX_INTERFACE_ID("{87D74C06-3018-462E-A907-A045D840F591}")
    virtual int32_t Count() = 0;
    // Raises EListError "List index out of bounds (%d)" for an index outside 0..Count-1.
    virtual IInterfacePtr Get(int32_t index) = 0;
    virtual void Put(int32_t index, const IInterfacePtr& item) = 0;
    // Appends and returns the new item's index.
    virtual int32_t Add(const IInterfacePtr& item) = 0;
    // Inserts before index; index == Count appends.
    virtual void Insert(int32_t index, const IInterfacePtr& item) = 0;
    virtual void Delete(int32_t index) = 0;
    virtual void Clear() = 0;
    // The first index holding the same object as item, or -1. Identity only: no interface query.
    virtual int32_t IndexOf(const IInterfacePtr& item) = 0;
    // Removes the first occurrence of item; returns its former index or -1.
    virtual int32_t Remove(const IInterfacePtr& item) = 0;
    // The items as they stand now, for walks that must not be disturbed by changes made meanwhile.
    virtual std::vector<IInterfacePtr> Snapshot() = 0;

    IInterfacePtr Items(int32_t index) { return Get(index); }
};

class TInterfaceList : public TInterfacedObject, public IInterfaceList {
    QX_CLASS(TInterfaceList, TInterfacedObject, IInterfaceList)
public:
    TInterfaceList() = default;

    int32_t Count() override;
    IInterfacePtr Get(int32_t index) override;
    void Put(int32_t index, const IInterfacePtr& item) override;
    int32_t Add(const IInterfacePtr& item) override;
    void Insert(int32_t index, const IInterfacePtr& item) override;
    void Delete(int32_t index) override;
    void Clear() override;
    int32_t IndexOf(const IInterfacePtr& item) override;
    int32_t Remove(const IInterfacePtr& item) override;
    std::vector<IInterfacePtr> Snapshot() override;

private:
    void CheckIndex(int32_t index) const;

    std::vector<IInterfacePtr> items_;
};

// A new, empty shared list.
inline IPtr<IInterfaceList> NewInterfaceList() {
    return MakeAs<IInterfaceList, TInterfaceList>();
}
