/*
 * Checks the interface and class machinery. This covers reference-counted objects with several
 * interfaces, casts between those interfaces, the GUID text form, class references, weak
 * references, Format and the fixed exception texts. gAlive counts live TFooBar objects, so a test
 * can see that the last IPtr destroys the object. TDelegating checks that a query's extra
 * reference is released by the object that answered it.
 */
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"

#include <gtest/gtest.h>

namespace {

struct IFoo : virtual IInterface {
    QX_INTERFACE_ID("{11111111-2222-3333-4444-555555555555}")
    virtual int Foo() = 0;
};
struct IBar : virtual IInterface {
    QX_INTERFACE_ID("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}")
    virtual int Bar() = 0;
};

int gAlive = 0;

class TFooBar : public TInterfacedObject, public IFoo, public IBar {
    QX_CLASS(TFooBar, TInterfacedObject, IFoo, IBar)
public:
    TFooBar() { ++gAlive; }
    ~TFooBar() override { --gAlive; }
    int Foo() override { return 1; }
    int Bar() override { return 2; }
};

class TFooOnly : public TInterfacedObject, public IFoo {
    QX_CLASS(TFooOnly, TInterfacedObject, IFoo)
public:
    int Foo() override { return 3; }
};

class TDerived : public TFooOnly {
    QX_CLASS(TDerived, TFooOnly)
};

// Parse accepts lower-case hex, and ToString prints upper case in braces. The rejected texts lack
// braces, hold a non-hex digit, or have a dash out of place.
TEST(GuidTest, ParsesAndPrintsTheBraceForm) {
    const char* text = "{F95337FF-B8C9-4663-9CC4-50E6BEC6867A}";
    EXPECT_EQ(TGUID::Parse(text).ToString(), text);
    EXPECT_EQ(StringToGUID("{f95337ff-b8c9-4663-9cc4-50e6bec6867a}").ToString(), text);
    TGUID g;
    for (const char* bad : {"", "F95337FF-B8C9-4663-9CC4-50E6BEC6867A", "{F95337FF-B8C9-4663-9CC4-50E6BEC6867G}",
                            "{F95337FFB-8C9-4663-9CC4-50E6BEC6867A}"})
        EXPECT_FALSE(TryStringToGUID(bad, g)) << bad;
    EXPECT_THROW(StringToGUID("nope"), EConvertError);
    EXPECT_NE(CreateGUID(), CreateGUID());
}

// The inner block ends every IPtr, so gAlive returns to 0 only if the casts kept references
// balanced.
TEST(InterfaceTest, QueryCastAndCountOnOneIdentity) {
    {
        IPtr<IFoo> foo = MakeAs<IFoo, TFooBar>();
        EXPECT_EQ(gAlive, 1);
        IPtr<IBar> bar = IntfCast<IBar>(foo);
        EXPECT_EQ(bar->Bar(), 2);
        // == compares identity, so the IFoo and IBar pointers to one object are equal.
        EXPECT_TRUE(foo == bar); // one object, one identity
        EXPECT_TRUE(Supports(foo, IInterface::IID));
        IPtr<IFoo> other = MakeAs<IFoo, TFooOnly>();
        // QueryAs gives an empty pointer where IntfCast throws EIntfCastError.
        EXPECT_FALSE(QueryAs<IBar>(other));
        try {
            IntfCast<IBar>(other);
            FAIL();
        } catch (const EIntfCastError& e) {
            EXPECT_EQ(e.Message(), "Interface not supported");
        }
    }
    EXPECT_EQ(gAlive, 0);
}

// Answers queries for IFoo on behalf of another object, as aggregated objects do.
class TDelegating : public TInterfacedObject {
    QX_CLASS(TDelegating, TInterfacedObject)
public:
    explicit TDelegating(IPtr<IFoo> target) : target_(std::move(target)) {}
    HRESULT QueryInterface(const TGUID& iid, void** obj) override {
        if (iid == IFoo::IID)
            return target_->QueryInterface(iid, obj);
        return TInterfacedObject::QueryInterface(iid, obj);
    }
    // Releases go to whichever object answered, matching QueryInterface above; releasing on this
    // object instead would change the wrong count.
    void ReleaseQueried(const TGUID& iid, void* obj) override {
        if (iid == IFoo::IID)
            target_->ReleaseQueried(iid, obj);
        else
            TInterfacedObject::ReleaseQueried(iid, obj);
    }

private:
    IPtr<IFoo> target_;
};

TEST(InterfaceTest, SupportsByGuidReleasesWhatTheAnsweringObjectAdded) {
    IPtr<IFoo> target = MakeAs<IFoo, TFooBar>();
    IInterfacePtr front = MakeAs<IInterface, TDelegating>(target);
    auto* targetObj = dynamic_cast<TInterfacedObject*>(target.get());
    auto* frontObj = dynamic_cast<TInterfacedObject*>(front.get());
    // Both counts are taken before Supports; a query must leave them as they were, whether it
    // succeeds or fails.
    int32_t targetRefs = targetObj->RefCount(), frontRefs = frontObj->RefCount();
    EXPECT_TRUE(Supports(front, IFoo::IID));
    EXPECT_FALSE(Supports(front, IBar::IID));
    EXPECT_EQ(targetObj->RefCount(), targetRefs);
    EXPECT_EQ(frontObj->RefCount(), frontRefs);
}

TEST(ClassReferenceTest, NamesAncestorsInterfacesAndCreation) {
    // TDerived lists no interfaces of its own, so Implements finds IFoo through its parent.
    TClass c = &TDerived::StaticClass();
    EXPECT_EQ(c->ClassName(), "TDerived");
    EXPECT_EQ(c->ClassParent(), &TFooOnly::StaticClass());
    EXPECT_TRUE(c->InheritsFrom(&TInterfacedObject::StaticClass()));
    EXPECT_FALSE(c->InheritsFrom(&TFooBar::StaticClass()));
    EXPECT_TRUE(c->Implements(IFoo::IID)); // inherited
    EXPECT_FALSE(c->Implements(IBar::IID));
    // NewInstance returns a bare object, and wrapping it in an IPtr makes it counted and freed at
    // the end.
    IPtr<IInterface> made(static_cast<TInterfacedObject*>(c->NewInstance()));
    IPtr<IFoo> foo = IntfCast<IFoo>(made);
    EXPECT_EQ(foo->Foo(), 3);
    EXPECT_EQ(dynamic_cast<TObject*>(foo.get())->ClassName(), "TDerived");
}

TEST(WeakRefTest, ExpiresWithItsObject) {
    TWeakRef<IFoo> weak;
    {
        IPtr<IFoo> foo = MakeAs<IFoo, TFooOnly>();
        weak.Assign(foo);
        EXPECT_TRUE(weak.Lock());
    }
    EXPECT_TRUE(weak.Expired());
    EXPECT_FALSE(weak.Lock());
}

// %x prints upper case. 1.005 is stored just below itself, so %.2f gives 1.00. %n adds thousands
// separators and two decimals. "%1:s" picks arguments by index, and %% is a literal percent sign.
TEST(FormatTest, PlatformSpecifiers) {
    struct Case {
        std::string got, want;
    };
    Case cases[] = {
        {Format("%s: Empty ID is not allowed.", "TCatalog_Intf"), "TCatalog_Intf: Empty ID is not allowed."},
        {Format("OnMessage.%d.%d", 256, 13), "OnMessage.256.13"},
        {Format("%.4d", 7), "0007"},
        {Format("%.4d", -7), "-0007"},
        {Format("%5s|%-5s|", "ab", "cd"), "   ab|cd   |"},
        {Format("%x", 255), "FF"},
        {Format("%.2f", 1.005), "1.00"},
        {Format("%n", 1234567.0), "1,234,567.00"},
        {Format("%1:s %0:s", "a", "b"), "b a"},
        {Format("100%%"), "100%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);
    // A mismatched argument type, a missing argument or a lone % raises EConvertError.
    EXPECT_THROW(Format("%d", "text"), EConvertError);
    EXPECT_THROW(Format("%s"), EConvertError);
    EXPECT_THROW(Format("%"), EConvertError);
}

TEST(ExceptionTest, PlatformTexts) {
    try {
        RaiseListIndexError(5);
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (5)");
    }
    try {
        Assert(false, "boom", "x.cpp", 12);
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "boom (x.cpp, line 12)");
    }
    EXPECT_THROW(RaiseInvalidCast(), EInvalidCast);
    EXPECT_THROW(RaiseAbstractError(), EAbstractError);
}

} // namespace
