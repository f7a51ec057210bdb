/*
 * Tests the subject/observer classes, the managed-object wrapper, the visitable wrapper with its
 * class registry, and the ID-carrying component, using GoogleTest. TOwner builds a TSubject with
 * itself as controller and hands that subject out when asked for ISubject, so tests reach the
 * subject through its owner. TNotifyingOwner also answers INotifyObserver, which shows the
 * controller taking over updates. TRecorder logs the identity of every subject it is updated with,
 * and it can run a callback during an update; one test uses this to change the observer list while
 * Notify is going through it. The registry test calls FinalizePatterns first and last, so it
 * starts with an empty registry and leaves one behind.
 */
#include "framework/Patterns.h"
#include "framework/ClassesEx.h"
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Minimal interface with its own ID. The owner exposes it, which lets tests check whether a query
// on the subject is forwarded to the owner.
struct IPing : virtual IInterface {
    QX_INTERFACE_ID("{5E0A3C1B-7B1D-4B0E-9A57-2C3D4E5F6A7B}")
    virtual int Ping() = 0;
};

// An owner that hands its subject out as its own ISubject, as metadata and values do.
class TOwner : public TInterfacedObject, public IPing {
    QX_CLASS(TOwner, TInterfacedObject, IPing)
public:
    int Ping() override { return 7; }
    IPtr<ISubject> Subject() {
        // The subject is created on first request and then cached, so every ISubject query on this
        // owner yields the same subject. The owner is passed in as its IPing interface and becomes
        // the subject's controller.
        if (!subject_)
            subject_ = MakeAs<ISubject, TSubject>(IInterfacePtr(static_cast<IPing*>(this)));
        return subject_;
    }
    // A query for ISubject is answered with the cached subject, not with this object. The
    // reference is added before it is handed out, because the caller of QueryInterface receives an
    // owned reference. All other IIDs go to the base table.
    HRESULT QueryInterface(const TGUID& iid, void** obj) override {
        if (iid == ISubject::IID) {
            ISubject* s = Subject().get();
            s->_AddRef();
            *obj = s;
            return S_OK;
        }
        return TInterfacedObject::QueryInterface(iid, obj);
    }

private:
    // Strong reference from owner to subject. SubjectKeptLongerThanItsOwnerNeverCallsIntoIt shows
    // that the subject may outlive the owner, and then it must report no controller.
    IPtr<ISubject> subject_;
};

// An owner that forwards each observer to NotifyObserver instead.
class TNotifyingOwner : public TOwner, public INotifyObserver {
    QX_CLASS(TNotifyingOwner, TOwner, INotifyObserver)
public:
    // Stores the raw observer pointer so the test can compare it with the pointer it attached.
    void NotifyObserver(const IPtr<IObserver>& observer) override { notified.push_back(observer.get()); }
    std::vector<IObserver*> notified;
};

class TRecorder : public TInterfacedObject, public IObserver {
    QX_CLASS(TRecorder, TInterfacedObject, IObserver)
public:
    explicit TRecorder(std::function<void(const IInterfacePtr&)> onUpdate = {})
        : onUpdate_(std::move(onUpdate)) {}
    // Stores the identity rather than the interface pointer that was passed in, so the value can
    // be compared with owner.identity() whatever interface the subject used. The callback runs
    // after the subject is recorded.
    void Update(const IInterfacePtr& subject) override {
        subjects.push_back(subject.identity());
        if (onUpdate_)
            onUpdate_(subject);
    }
    std::vector<IInterface*> subjects;

private:
    std::function<void(const IInterfacePtr&)> onUpdate_;
};

TEST(SubjectTest, FirstUpdateOnAttachGoesThroughTheController) {
    // Plain controller: the observer itself is updated at once, with the controller.
    IPtr<IPing> owner = MakeAs<IPing, TOwner>();
    IPtr<ISubject> subject = IntfCast<ISubject>(owner);
    auto rec = MakeIntf<TRecorder>();
    IPtr<IObserver> observer = rec;
    // Attach updates the new observer at once. Because TOwner is a plain controller, the recorder
    // sees the owner's identity.
    subject->Attach(observer);
    ASSERT_EQ(rec->subjects.size(), 1u);
    EXPECT_EQ(rec->subjects[0], owner.identity());

    // A controller answering INotifyObserver is handed the observer instead.
    IPtr<INotifyObserver> notifying = MakeAs<INotifyObserver, TNotifyingOwner>();
    auto* ownerObj = dynamic_cast<TNotifyingOwner*>(notifying.get());
    auto rec2 = MakeIntf<TRecorder>();
    IPtr<IObserver> observer2 = rec2;
    // This controller answers INotifyObserver, so the observer is not updated directly and its
    // recorder stays empty.
    IntfCast<ISubject>(notifying)->Attach(observer2);
    EXPECT_TRUE(rec2->subjects.empty());
    ASSERT_EQ(ownerObj->notified.size(), 1u);
    EXPECT_EQ(ownerObj->notified[0], observer2.get());
    // Notify is also routed through NotifyObserver, which raises the controller's count from 1 to
    // 2.
    IntfCast<ISubject>(notifying)->Notify();
    EXPECT_EQ(ownerObj->notified.size(), 2u);
}

TEST(SubjectTest, AttachTwiceDetachByIdentityAndNilObserver) {
    IPtr<IPing> owner = MakeAs<IPing, TOwner>();
    IPtr<ISubject> subject = IntfCast<ISubject>(owner);
    auto rec = MakeIntf<TRecorder>();
    IPtr<IObserver> observer = rec;
    IPtr<IObserver> other = MakeAs<IObserver, TRecorder>();

    // Attaching the same observer twice keeps two entries, so Notify updates it twice.
    subject->Attach(observer);
    subject->Attach(observer);
    // The two updates made at attach time are discarded so that only the Notify round is counted.
    rec->subjects.clear();
    subject->Notify();
    EXPECT_EQ(rec->subjects.size(), 2u);

    // Detach returns false for an observer that was never attached. Otherwise it removes one
    // occurrence per call: after the first Detach one update remains, after the second none
    // remain, and a third returns false.
    EXPECT_FALSE(subject->Detach(other));
    EXPECT_TRUE(subject->Detach(observer));
    rec->subjects.clear();
    subject->Notify();
    EXPECT_EQ(rec->subjects.size(), 1u);
    EXPECT_TRUE(subject->Detach(observer));
    EXPECT_FALSE(subject->Detach(observer));

    // A nil observer must raise Exception with this exact message, and the iterator afterwards
    // must find no entry.
    try {
        subject->Attach(nullptr);
        FAIL() << "nil observer accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "TSubject: Observer is nil");
    }
    auto it = subject->GetIterator();
    EXPECT_FALSE(it->MoveNext()); // the failed attach left nothing behind
}

TEST(SubjectTest, NotifyWithoutObserversMakesNoListAndNotifyWithPassesItsSubject) {
    auto subject = MakeIntf<TSubject>();
    // Notify and NotifyWith on a subject with no observers must not create its observer list.
    subject->Notify();
    subject->NotifyWith(nullptr);
    EXPECT_FALSE(subject->HasObserverList());

    auto rec = MakeIntf<TRecorder>();
    IPtr<IObserver> observer = rec;
    // A subject without a controller gives the attach-time update a null subject.
    subject->Attach(observer); // no controller: first update with none
    ASSERT_EQ(rec->subjects.size(), 1u);
    EXPECT_EQ(rec->subjects[0], nullptr);
    IPtr<IPing> something = MakeAs<IPing, TOwner>();
    // NotifyWith passes the given interface to the observers instead of the controller.
    subject->NotifyWith(something);
    ASSERT_EQ(rec->subjects.size(), 2u);
    EXPECT_EQ(rec->subjects[1], something.identity());
}

TEST(SubjectTest, QueriesGoToTheControllerWhileItLives) {
    IPtr<IPing> owner = MakeAs<IPing, TOwner>();
    IPtr<ISubject> subject = IntfCast<ISubject>(owner);
    // The subject answers what its owner answers, IPing included, and ISubject leads back to itself.
    EXPECT_EQ(QueryAs<IPing>(subject).identity(), owner.identity());
    EXPECT_EQ(QueryAs<ISubject>(subject).identity(), subject.identity());

    // Without a controller, the subject's own table: ISubject yes, IPing no.
    IPtr<ISubject> lone = MakeAs<ISubject, TSubject>();
    EXPECT_FALSE(QueryAs<IPing>(lone));
    EXPECT_EQ(QueryAs<ISubject>(lone).identity(), lone.identity());
}

// The owner is released at the end of the inner scope while the test still holds the subject. From
// then on the subject is expected to have no controller, to answer only from its own table, and to
// give Notify a null subject.
TEST(SubjectTest, SubjectKeptLongerThanItsOwnerNeverCallsIntoIt) {
    IPtr<ISubject> subject;
    auto rec = MakeIntf<TRecorder>();
    IPtr<IObserver> observer = rec;
    {
        IPtr<IPing> owner = MakeAs<IPing, TOwner>();
        subject = IntfCast<ISubject>(owner);
        subject->Attach(observer);
    }
    // The owner is freed; the subject must now act as one without controller.
    auto* subjectObj = dynamic_cast<TSubject*>(subject.get());
    ASSERT_NE(subjectObj, nullptr);
    EXPECT_FALSE(subjectObj->GetController());
    EXPECT_FALSE(QueryAs<IPing>(subject));
    EXPECT_EQ(QueryAs<ISubject>(subject).identity(), subject.identity());
    rec->subjects.clear();
    subject->Notify();
    ASSERT_EQ(rec->subjects.size(), 1u);
    EXPECT_EQ(rec->subjects[0], nullptr);
}

// Each case arms the first observer so that it changes the subject's list in the middle of a
// Notify round. The round must still reach exactly the three observers that were attached when it
// began. Expected list sizes afterwards: detach all gives 3 - 3 = 0, attach two gives 3 + 2 = 5,
// detach first and last gives 3 - 2 = 1.
TEST(SubjectTest, ObserversChangingTheListDuringNotifyStayInBounds) {
    struct Case {
        const char* name;
        // What the first observer does to the subject when it is updated.
        std::function<void(ISubject*, std::vector<IPtr<IObserver>>&)> act;
        size_t observersAfter;
    };
    Case cases[] = {
        {"detaches every observer",
         [](ISubject* s, std::vector<IPtr<IObserver>>& all) {
             for (auto& o : all)
                 s->Detach(o);
             // Clearing the vector drops the test's own references, so the detached observers may
             // be freed while the round is still running.
             all.clear(); // the list's references are the last ones now gone
         },
         0},
        {"attaches two more",
         [](ISubject* s, std::vector<IPtr<IObserver>>&) {
             s->Attach(MakeAs<IObserver, TRecorder>());
             s->Attach(MakeAs<IObserver, TRecorder>());
         },
         5},
        {"clears by detaching itself and the last",
         [](ISubject* s, std::vector<IPtr<IObserver>>& all) {
             s->Detach(all.front());
             s->Detach(all.back());
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IPtr<ISubject> subject = MakeAs<ISubject, TSubject>();
        std::vector<IPtr<IObserver>> all;
        int calls = 0;
        // Every Attach updates the observer at once, so the action stays disarmed during setup and
        // fires only once, in the Notify round.
        bool armed = false;
        // A raw pointer is used because the case action takes an ISubject pointer.
        ISubject* raw = subject.get();
        // The callbacks capture c, all, calls and armed by reference. All of them live for the
        // whole loop iteration, and so does the subject that calls the callbacks.
        all.push_back(MakeAs<IObserver, TRecorder>([&](const IInterfacePtr&) {
            ++calls;
            if (armed) {
                armed = false;
                c.act(raw, all);
            }
        }));
        for (int i = 0; i < 2; ++i)
            all.push_back(MakeAs<IObserver, TRecorder>([&](const IInterfacePtr&) { ++calls; }));
        for (auto& o : all)
            subject->Attach(o);
        // Resets the count after the three attach-time updates.
        calls = 0;
        armed = true;
        // The round goes to the three observers attached when it began, whatever the first one does.
        subject->Notify();
        EXPECT_EQ(calls, 3);
        int count = 0;
        for (auto it = subject->GetIterator(); it->MoveNext();)
            ++count;
        EXPECT_EQ(static_cast<size_t>(count), c.observersAfter);
    }
}

// The iterator reads the subject's current list, not a copy. Entries attached after it was made
// are visible. Current is null before the first MoveNext. After the last MoveNext fails, Current
// stays on the last entry. Detaching that entry leaves the position past the end, where Current is
// null, until Reset starts over before the first entry.
TEST(ObserverIteratorTest, ReadsTheLiveList) {
    IPtr<ISubject> subject = MakeAs<ISubject, TSubject>();
    IPtr<IObserverIterator> it = subject->GetIterator();
    EXPECT_FALSE(it->Current());
    EXPECT_FALSE(it->MoveNext());

    IPtr<IObserver> a = MakeAs<IObserver, TRecorder>();
    IPtr<IObserver> b = MakeAs<IObserver, TRecorder>();
    subject->Attach(a); // after the iterator was made
    subject->Attach(b);
    EXPECT_FALSE(it->Current()); // still before the first
    ASSERT_TRUE(it->MoveNext());
    EXPECT_EQ(it->Current(), a);
    ASSERT_TRUE(it->MoveNext());
    EXPECT_EQ(it->Current(), b);
    EXPECT_FALSE(it->MoveNext());
    EXPECT_EQ(it->Current(), b); // stays on the last
    subject->Detach(b);
    EXPECT_FALSE(it->Current()); // position now past the end
    it->Reset();
    ASSERT_TRUE(it->MoveNext());
    EXPECT_EQ(it->Current(), a);
}

// Live count of TGuarded objects, so the test can see exactly when the managed object is
// destroyed.
int gGuarded = 0;
struct TGuarded {
    TGuarded() { ++gGuarded; }
    ~TGuarded() { --gGuarded; }
};

TEST(ManagedObjectTest, LastReleaseFreesTheObjectOnce) {
    // Manage takes the unique_ptr and returns a counted interface. The object must survive while
    // any copy of that interface exists, and must be destroyed exactly once, when the count drops
    // to 0 and not below it.
    IInterfacePtr guard = TManagedObject::Manage(std::make_unique<TGuarded>());
    EXPECT_EQ(gGuarded, 1);
    IInterfacePtr second = guard;
    guard = nullptr;
    EXPECT_EQ(gGuarded, 1);
    second = nullptr;
    EXPECT_EQ(gGuarded, 0);
}

class TPingVisitable : public TVisitable_TObject {
    QX_CLASS(TPingVisitable, TVisitable_TObject)
public:
    // Records only the visitor's identity, which is enough to check that Accept reached this
    // wrapper.
    void Accept(const IInterfacePtr& visitor) override { seen = visitor.identity(); }
    IInterface* seen = nullptr;
};

TEST(VisitableTest, WrapperAndRegistry) {
    TOwner target;
    auto wrapper = MakeIntf<TPingVisitable>();
    // The wrapper keeps the address of the stack object, and GetObject must give back that same
    // pointer.
    wrapper->SetObject(&target);
    EXPECT_EQ(wrapper->GetObject(), &target);
    IPtr<IVisitable> visitable(wrapper.get());
    IPtr<IPing> visitor = MakeAs<IPing, TOwner>();
    visitable->Accept(visitor);
    EXPECT_EQ(wrapper->seen, visitor.identity());

    // Empties the registry first, so the size checks below count only this test's entries.
    FinalizePatterns();
    TVisitableFactory::Register(&TOwner::StaticClass(), &TPingVisitable::StaticClass());
    // Registering the same pair twice keeps both entries, so the size is 2 and the second entry
    // carries the class name "TOwner".
    TVisitableFactory::Register(&TOwner::StaticClass(), &TPingVisitable::StaticClass());
    ASSERT_EQ(TVisitableFactory::Registry().size(), 2u);
    EXPECT_EQ(TVisitableFactory::Registry()[1].ObjectClassName, "TOwner");
    EXPECT_EQ(TVisitableFactory::Registry()[1].VisitableClass, &TPingVisitable::StaticClass());
    // A visitable class that is not a visitable wrapper is refused with EInvalidCast, and the
    // registry keeps its 2 entries.
    EXPECT_THROW(TVisitableFactory::Register(&TOwner::StaticClass(), &TOwner::StaticClass()), EInvalidCast);
    EXPECT_EQ(TVisitableFactory::Registry().size(), 2u);
    FinalizePatterns();
    EXPECT_TRUE(TVisitableFactory::Registry().empty());
}

} // namespace

namespace {

// The new component starts with an empty ID and is owned by the parent. A second component is made
// through the class reference and counts as the parent's second child. Resetting the parent must
// free both.
TEST(IDComponentTest, CarriesItsIDAndDiesWithItsOwner) {
    auto owner = MakeComponent<TComponent>();
    auto* tagged = NewComponent<TIDComponent>(owner.get());
    EXPECT_EQ(tagged->ID(), "");
    tagged->SetID("AutoRun.Main");
    EXPECT_EQ(tagged->ID(), "AutoRun.Main");
    EXPECT_EQ(owner->ComponentCount(), 1);
    EXPECT_EQ(owner->Components(0), tagged);
    // Made by class reference, as forms make their components.
    TComponent* made = TIDComponent::StaticClass().Create(owner.get());
    EXPECT_EQ(made->ClassName(), "TIDComponent");
    EXPECT_EQ(owner->ComponentCount(), 2);
    owner.reset(); // frees both; the sanitizer would report a leak or a double free
}

} // namespace
