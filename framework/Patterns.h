#pragma once
// Small object patterns the framework's registries, values and visitors are built on: an aggregated
// object answering for its controller, iterators over shared lists, the observer subject and the
// visitable side of the visitor pattern.

#include "platform/rtl/IntfList.h"
#include "platform/rtl/System.h"

#include <cstdint>
#include <string>
#include <vector>

// A counted object that belongs to a controlling object and answers interface queries for it.
// The controller is held weakly but checked: once the controller is gone the object answers from its
// own interface table, as one made without a controller, instead of calling into freed memory.
// Reference counting always acts on the object's own count.
class TAggregatedInterfacedObject : public TInterfacedObject {
    QX_CLASS(TAggregatedInterfacedObject, TInterfacedObject, IInterface)
public:
    explicit TAggregatedInterfacedObject(const IInterfacePtr& controller = nullptr);

    // The controller as a counted reference; none when none was given or it is gone.
    IInterfacePtr GetController() const;
    HRESULT QueryInterface(const TGUID& iid, void** obj) override;
    void ReleaseQueried(const TGUID& iid, void* obj) override;

private:
    TWeakRef<IInterface> controller_;
};

struct IObserver : virtual IInterface {
    QX_INTERFACE_ID("{447D91BA-7E6B-4806-9F31-AA0797BA93AE}")
    virtual void Update(const IInterfacePtr& subject) = 0;
};

struct INotifyObserver : virtual IInterface {
    QX_INTERFACE_ID("{8D88073D-87CF-4F2F-A879-758C58C49C27}")
    virtual void NotifyObserver(const IPtr<IObserver>& observer) = 0;
};

struct IObserverIterator : virtual IInterface {
    QX_INTERFACE_ID("{37CE0CBF-673E-4F3A-99D3-75A25955C2EF}")
    virtual bool MoveNext() = 0;
    virtual void Reset() = 0;
    virtual IPtr<IObserver> Current() = 0;
};

struct ISubject : virtual IInterface {
    QX_INTERFACE_ID("{B52D1047-836C-4B6A-92C3-B1B254178061}")
    virtual void Attach(const IPtr<IObserver>& observer) = 0;
    virtual bool Detach(const IPtr<IObserver>& observer) = 0;
    virtual IPtr<IObserverIterator> GetIterator() = 0;
    virtual void Notify() = 0;
    virtual void NotifyWith(const IInterfacePtr& subject) = 0;
};

struct IVisitable : virtual IInterface {
    QX_INTERFACE_ID("{252D7869-CA06-45F2-BC70-CAC41905CFE1}")
    virtual void Accept(const IInterfacePtr& visitor) = 0;
};

// The base of every framework iterator: a position that starts before the first item.
class TIterator : public TInterfacedObject {
    QX_CLASS(TIterator, TInterfacedObject, IInterface)
public:
    TIterator() { Reset(); }
    virtual void Reset() { position_ = -1; }
    virtual bool MoveNext() = 0;
    int32_t Position() const { return position_; }

protected:
    int32_t position_ = -1;
};

// An iterator over a shared interface list, read live at every call: items added or deleted after the
// iterator was made show in it. Item is the interface each entry is handed out as.
template <class IIter, class Item> class TListIterator : public TIterator, public IIter {
public:
    explicit TListIterator(IPtr<IInterfaceList> list) : list_(std::move(list)) {}

    bool MoveNext() override {
        if (list_ && position_ < list_->Count() - 1) {
            ++position_;
            return true;
        }
        return false;
    }
    void Reset() override { TIterator::Reset(); }
    IPtr<Item> Current() override {
        if (!list_ || position_ < 0 || position_ >= list_->Count())
            return {};
        return IntfCast<Item>(list_->Get(position_));
    }

private:
    IPtr<IInterfaceList> list_;
};

class TIterator_Observer : public TListIterator<IObserverIterator, IObserver> {
    QX_CLASS(TIterator_Observer, TIterator, IObserverIterator)
public:
    using TListIterator::TListIterator;
};

// The observer subject. Made by its owner (a metadata or value object, the controller) and handed out
// as the owner's ISubject.
class TSubject : public TAggregatedInterfacedObject, public ISubject {
    QX_CLASS(TSubject, TAggregatedInterfacedObject, ISubject)
public:
    using TAggregatedInterfacedObject::TAggregatedInterfacedObject;

    // Raises "TSubject: Observer is nil" for no observer. The new observer gets a first update at once.
    void Attach(const IPtr<IObserver>& observer) override;
    // Removes the first attachment of that very observer; false when it is not attached.
    bool Detach(const IPtr<IObserver>& observer) override;
    IPtr<IObserverIterator> GetIterator() override;
    // Observers attached or detached by an observer while a notification runs do not change that
    // notification: it goes to the observers attached when it began.
    void Notify() override;
    void NotifyWith(const IInterfacePtr& subject) override;

    // Whether the observer list has been made (it is made on first need).
    bool HasObserverList() const { return static_cast<bool>(observers_); }

protected:
    IPtr<IInterfaceList> GetObservers();

private:
    void UpdateOne(const IPtr<IObserver>& observer, const IPtr<INotifyObserver>& notifier);

    IPtr<IInterfaceList> observers_;
};

// Gives its owner an ISubject of its own that forwards to a TSubject made on first use, whose
// controller is the owner. The owner answers ISubject itself, so an interface query for it never hands
// out another object's interface: the platform's Supports(src, iid) releases src, which would be wrong.
class TSubjectDelegate : public ISubject {
public:
    void Attach(const IPtr<IObserver>& observer) override { ChangeSubject()->Attach(observer); }
    bool Detach(const IPtr<IObserver>& observer) override { return ChangeSubject()->Detach(observer); }
    IPtr<IObserverIterator> GetIterator() override { return ChangeSubject()->GetIterator(); }
    // Nothing to tell before anyone asked for the subject.
    void Notify() override {
        if (changeSubject_)
            changeSubject_->Notify();
    }
    void NotifyWith(const IInterfacePtr& subject) override {
        if (changeSubject_)
            changeSubject_->NotifyWith(subject);
    }

    // The change subject; made on the first call, the same one afterwards.
    IPtr<ISubject> ChangeSubject() {
        if (!changeSubject_)
            changeSubject_ = MakeAs<ISubject, TSubject>(IInterfacePtr(static_cast<IInterface*>(this)));
        return changeSubject_;
    }
    bool HasChangeSubject() const { return static_cast<bool>(changeSubject_); }

protected:
    ~TSubjectDelegate() override = default;

private:
    IPtr<ISubject> changeSubject_;
};

// The visitable side of a wrapper around an object it does not own.
class TVisitable_TObject : public TInterfacedObject, public IVisitable {
    QX_CLASS(TVisitable_TObject, TInterfacedObject, IVisitable)
public:
    explicit TVisitable_TObject(TObject* visited = nullptr) : visited_(visited) {}

    TObject* GetObject() const { return visited_; }
    // For wrappers made from a class reference, which get their object after construction.
    void SetObject(TObject* visited) { visited_ = visited; }
    void Accept(const IInterfacePtr& visitor) override = 0;

private:
    TObject* visited_;
};

struct TVisitableRegistration {
    std::string ObjectClassName;
    TClass VisitableClass = nullptr;
};
using TVisitableRegistry = std::vector<TVisitableRegistration>;

// The registry of visitable wrappers by the class name of the object they wrap: registration order,
// duplicates kept, no lookup.
class TVisitableFactory {
public:
    TVisitableFactory() = delete;
    // VisitableClass must be a TVisitable_TObject descendant; anything else raises EInvalidCast.
    static void Register(TClass objectClass, TClass visitableClass);
    // Made on first call; released by FinalizePatterns.
    static TVisitableRegistry& Registry();
};

void InitializePatterns();
void FinalizePatterns();
