/*
 * Implements the aggregated object's forwarding to its controller, the observer subject, and the
 * lazily made visitable registry with its finalisation. A TSubject keeps observers in a list made
 * on first need. Attach gives each new observer an update at once. Notify walks a snapshot of the
 * list and sends each update through the controller's INotifyObserver when the controller answers
 * it; otherwise it calls Update with the controller. The registry is made on first use and owned
 * by a managed guard; FinalizePatterns drops both pointers, so a later Register or Registry call
 * starts a fresh, empty registry.
 */
#include "framework/Patterns.h"

#include "framework/ClassesEx.h"
#include "platform/rtl/SysUtils.h"

#include <memory>

// TAggregatedInterfacedObject

TAggregatedInterfacedObject::TAggregatedInterfacedObject(const IInterfacePtr& controller)
    : controller_(controller) {}

IInterfacePtr TAggregatedInterfacedObject::GetController() const {
    // Lock gives none once the controller is gone, so callers must allow for an empty result.
    return controller_.Lock();
}

HRESULT TAggregatedInterfacedObject::QueryInterface(const TGUID& iid, void** obj) {
    if (IInterfacePtr controller = controller_.Lock())
        return controller->QueryInterface(iid, obj);
    return TInterfacedObject::QueryInterface(iid, obj);
}

void TAggregatedInterfacedObject::ReleaseQueried(const TGUID& iid, void* obj) {
    // The controller answered the query while it lived, so the reference is its own.
    if (IInterfacePtr controller = controller_.Lock())
        controller->ReleaseQueried(iid, obj);
    else
        TInterfacedObject::ReleaseQueried(iid, obj);
}

// TSubject

IPtr<IInterfaceList> TSubject::GetObservers() {
    // Attach, Detach and GetIterator all make the list through this; Notify and NotifyWith read
    // the field directly so they never make it.
    if (!observers_)
        observers_ = NewInterfaceList();
    return observers_;
}

void TSubject::UpdateOne(const IPtr<IObserver>& observer, const IPtr<INotifyObserver>& notifier) {
    if (!observer)
        return;
    // When the controller answers INotifyObserver, it decides how the observer is told. Otherwise
    // the observer gets the controller, which is none if the controller is gone.
    if (notifier)
        notifier->NotifyObserver(observer);
    else
        observer->Update(GetController());
}

void TSubject::Attach(const IPtr<IObserver>& observer) {
    if (!observer)
        throw Exception(Format("%s: Observer is nil", ClassName()));
    GetObservers()->Add(observer);
    // Hold the controller through the first update so it cannot go away under it.
    IInterfacePtr controller = GetController();
    UpdateOne(observer, QueryAs<INotifyObserver>(controller));
}

bool TSubject::Detach(const IPtr<IObserver>& observer) {
    // Remove gives the removed index, or a negative value when the observer is absent.
    return GetObservers()->Remove(observer) >= 0;
}

IPtr<IObserverIterator> TSubject::GetIterator() {
    // The iterator reads the shared list live, unlike Notify, which works on a snapshot.
    return MakeAs<IObserverIterator, TIterator_Observer>(GetObservers());
}

void TSubject::Notify() {
    if (!observers_ || observers_->Count() == 0)
        return;
    // The snapshot holds each observer counted for the whole walk, even one detached meanwhile.
    std::vector<IInterfacePtr> observers = observers_->Snapshot();
    IInterfacePtr controller = GetController();
    // The controller is queried once per notification, not once per observer.
    IPtr<INotifyObserver> notifier = QueryAs<INotifyObserver>(controller);
    for (const IInterfacePtr& item : observers)
        UpdateOne(IntfCast<IObserver>(item), notifier);
}

void TSubject::NotifyWith(const IInterfacePtr& subject) {
    if (!observers_ || observers_->Count() == 0)
        return;
    std::vector<IInterfacePtr> observers = observers_->Snapshot();
    // Unlike Notify, this passes the caller's subject straight to each observer and bypasses the
    // controller's notifier.
    for (const IInterfacePtr& item : observers)
        IntfCast<IObserver>(item)->Update(subject);
}

// TVisitableFactory

namespace {

// The guard that owns the registry; released at finalisation, which frees the list.
IInterfacePtr gRegistryGuard;
TVisitableRegistry* gRegistry = nullptr;

} // namespace

void TVisitableFactory::Register(TClass objectClass, TClass visitableClass) {
    if (!objectClass || !visitableClass || !visitableClass->InheritsFrom(&TVisitable_TObject::StaticClass()))
        RaiseInvalidCast();
    // Only the class name of the object class is stored, so entries are matched by name, not by
    // class identity.
    Registry().push_back({objectClass->ClassName(), visitableClass});
}

TVisitableRegistry& TVisitableFactory::Registry() {
    if (!gRegistry) {
        auto list = std::make_unique<TVisitableRegistry>();
        TVisitableRegistry* raw = list.get();
        // The guard takes ownership of the list; the raw pointer is taken first because the
        // unique_ptr is empty after the move.
        gRegistryGuard = TManagedObject::Manage(std::move(list));
        gRegistry = raw;
    }
    return *gRegistry;
}

// Nothing to set up: the registry is made on first use.
void InitializePatterns() {}

void FinalizePatterns() {
    // The raw pointer is cleared before the guard is released, so it never points at a freed list.
    gRegistry = nullptr;
    gRegistryGuard = nullptr;
}
