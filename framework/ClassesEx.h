#pragma once
// Component and object helpers: a component carrying an identifier, and the managed-object guard.

#include "platform/rtl/Classes.h"
#include "platform/rtl/System.h"

#include <memory>
#include <string>
#include <utility>

// A component tagged with an identifier text; plain storage, owned by its owner like any component.
class TIDComponent : public TComponent {
    QX_CLASS(TIDComponent, TComponent)
public:
    explicit TIDComponent(TComponent* owner = nullptr) : TComponent(owner) {}

    const std::string& ID() const { return id_; }
    void SetID(const std::string& id) { id_ = id; }

private:
    std::string id_;
};

// A counted guard that frees the object it was given when its last reference goes.
class TManagedObject : public TInterfacedObject {
    QX_CLASS(TManagedObject, TInterfacedObject, IInterface)
public:
    template <class T> explicit TManagedObject(std::unique_ptr<T> owned) : owned_(std::move(owned)) {}
    ~TManagedObject() override = default;

    // Guards owned and hands the guard out; releasing the last reference to it frees the object.
    template <class T> static IInterfacePtr Manage(std::unique_ptr<T> owned) {
        return MakeAs<IInterface, TManagedObject>(std::move(owned));
    }

    void* Owned() const { return owned_.get(); }

private:
    // Keeps the deleter of the real type, so any object can be guarded.
    std::shared_ptr<void> owned_;
};

void InitializeClassesEx();
void FinalizeClassesEx();
