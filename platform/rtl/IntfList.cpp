/*
 * Keeps the shared interface list in a vector of counted references. Every indexed access first
 * passes CheckIndex, which raises the list index error for anything outside 0..Count-1. Delete,
 * Put and Clear move outgoing references out of the vector before they are released. A release
 * that runs code touching this list therefore finds the vector already in its new state.
 */
#include "platform/rtl/IntfList.h"

#include "platform/rtl/SysUtils.h"

#include <utility>

void TInterfaceList::CheckIndex(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= items_.size())
        RaiseListIndexError(index);
}

int32_t TInterfaceList::Count() {
    return static_cast<int32_t>(items_.size());
}

IInterfacePtr TInterfaceList::Get(int32_t index) {
    CheckIndex(index);
    return items_[static_cast<size_t>(index)];
}

void TInterfaceList::Put(int32_t index, const IInterfacePtr& item) {
    CheckIndex(index);
    // The old item may be released last thing, after the list is consistent again.
    IInterfacePtr old = std::exchange(items_[static_cast<size_t>(index)], item);
}

int32_t TInterfaceList::Add(const IInterfacePtr& item) {
    items_.push_back(item);
    return static_cast<int32_t>(items_.size() - 1);
}

void TInterfaceList::Insert(int32_t index, const IInterfacePtr& item) {
    // Count itself is a valid insert position and appends. Any other index must already hold an
    // item, so -1 or Count+1 raise.
    if (index != Count())
        CheckIndex(index);
    items_.insert(items_.begin() + index, item);
}

void TInterfaceList::Delete(int32_t index) {
    CheckIndex(index);
    // Releasing the item may run its destructor, which may use this list again.
    IInterfacePtr old = std::move(items_[static_cast<size_t>(index)]);
    // Erasing moves the later items down one place, so their indexes drop by one.
    items_.erase(items_.begin() + index);
}

void TInterfaceList::Clear() {
    // Swapping into a local empties items_ at once. The old references are released only when old
    // leaves scope.
    std::vector<IInterfacePtr> old;
    old.swap(items_);
}

int32_t TInterfaceList::IndexOf(const IInterfacePtr& item) {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].identity() == item.identity())
            return static_cast<int32_t>(i);
    return -1;
}

int32_t TInterfaceList::Remove(const IInterfacePtr& item) {
    int32_t index = IndexOf(item);
    if (index >= 0)
        Delete(index);
    return index;
}

std::vector<IInterfacePtr> TInterfaceList::Snapshot() {
    return items_;
}
