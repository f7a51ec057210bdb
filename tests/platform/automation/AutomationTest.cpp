/*
 * Tests the automation layer that creates objects by ProgID and dispatches calls by member name.
 * TCounter is a small server with a read-write property, a child factory, a failing method and a
 * counting method. TRegistered registers it for one test's scope. The tests cover case-insensitive
 * lookup of ProgIDs and members, and chained calls through returned objects. They also cover which
 * failures arrive as EOleException and which as other EOleError kinds, factory failures, and the
 * hook that runs before a member.
 */
#include "platform/automation/Automation.h"

#include <gtest/gtest.h>

namespace {

// A small server: a counter property, an indexed child lookup and a failing method.
class TCounter : public TAutoServerObject {
    QX_CLASS(TCounter, TAutoServerObject)
public:
    explicit TCounter(int start = 0) : count_(start) {
        // The written value is taken from the last argument.
        Property(
            "Count", [this](const TVariantArgs&) { return Variant(count_); },
            [this](const TVariantArgs& a) {
                count_ = a.back().AsInteger();
                return Variant();
            });
        // Returns a new counter starting at this count plus the first argument. When that argument
        // is absent, Arg raises "Missing argument 1 of 'Child'", which reaches the caller as an
        // EOleException.
        Member("Child", [this](const TVariantArgs& a) {
            return Variant(MakeAs<IAutoDispatch, TCounter>(count_ + Arg(a, 0, "Child").AsInteger()));
        });
        // Throws from inside the member, so the caller sees a server error carrying this message.
        Member("Fail", [](const TVariantArgs&) -> Variant { throw EConvertError("Server said no"); });
        Member("Touch", [this](const TVariantArgs&) {
            ++touched_;
            return Variant();
        });
    }
    int touched_ = 0;

protected:
    // Stores the member's registered spelling. It runs before the member and is not reached for a
    // name that matches no member.
    void BeforeInvoke(const std::string& member, TDispatchKind, const TVariantArgs&) override {
        last_ = member;
    }

public:
    std::string last_;

private:
    int count_;
};

// Registers the ProgID for the object's lifetime and unregisters it on destruction, even when a
// check fails. Each creation gets a counter starting at 5.
struct TRegistered {
    explicit TRegistered(std::string id) : id_(std::move(id)) {
        RegisterProgID(id_, [] { return MakeAs<IAutoDispatch, TCounter>(5); });
    }
    ~TRegistered() { UnregisterProgID(id_); }
    std::string id_;
};

TEST(Automation, ChainedCallsAndPropertyWrites) {
    TRegistered reg("Test.Counter");
    // ProgID lookup ignores case, and so do the member names below.
    TAutoObject app = CreateOleObject("test.COUNTER");
    EXPECT_EQ(app.Get("Count").AsInteger(), 5);
    app.Put("count", 9);
    EXPECT_EQ(app.Get("COUNT").AsInteger(), 9);
    // A property that is itself an object, called further; methods and reads are interchangeable.
    TAutoObject child = app.Call("Child", {Variant(3)});
    ASSERT_TRUE(child.IsObject());
    EXPECT_EQ(child.Get("Count").AsInteger(), 12);
    EXPECT_EQ(app.Get("Child", {Variant(1)}).Get("Child", {Variant(1)}).Get("Count").AsInteger(), 11);
    // Each creation is a new object.
    EXPECT_EQ(CreateOleObject("Test.Counter").Get("Count").AsInteger(), 5);
}

TEST(Automation, ErrorsNameWhatFailed) {
    TRegistered reg("Test.Counter");
    TAutoObject app = CreateOleObject("Test.Counter");
    struct TCase {
        const char* name;
        std::function<void()> call;
        std::string message;
        bool isOleException;
    };
    // isOleException marks failures raised inside the server, namely a throwing member or a
    // missing argument. Failures found by the dispatch itself are other EOleError kinds.
    const std::vector<TCase> cases = {
        {"unknown ProgID", [] { CreateOleObject("Test.Nothing"); }, "Invalid class string", false},
        {"missing member", [&] { app.Call("Frobnicate"); },
         "Method 'Frobnicate' not supported by automation object", false},
        {"server error", [&] { app.Call("Fail"); }, "Server said no", true},
        {"missing argument", [&] { app.Call("Child"); }, "Missing argument 1 of 'Child'", true},
        {"read-only property", [&] { app.Put("Child", 1); }, "Property 'Child' is read-only", false},
        {"call on a plain value", [&] { app.Get("Count").Get("Count"); },
         "Variant of type (Integer) is not an automation object", false},
        {"call on Null", [] { TAutoObject(Variant::Null()).Call("X"); },
         "Variant of type (Null) is not an automation object", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "no exception";
        } catch (const EOleError& e) {
            EXPECT_EQ(e.Message(), c.message);
            EXPECT_EQ(dynamic_cast<const EOleException*>(&e) != nullptr, c.isOleException);
        }
    }
    // An unknown ProgID is specifically an EOleSysError.
    EXPECT_THROW(CreateOleObject("Test.Nothing"), EOleSysError);
}

TEST(Automation, UnregisteredAndFactoryFailures) {
    // A factory that throws arrives as an EOleException with its message. One that returns an
    // empty pointer counts as a creation failure, an EOleSysError.
    RegisterProgID("Test.Broken", []() -> IAutoDispatchPtr { throw Exception("database is locked"); });
    RegisterProgID("Test.Empty", [] { return IAutoDispatchPtr(); });
    try {
        CreateOleObject("Test.Broken");
        ADD_FAILURE();
    } catch (const EOleException& e) {
        EXPECT_EQ(e.Message(), "database is locked");
    }
    EXPECT_THROW(CreateOleObject("Test.Empty"), EOleSysError);
    UnregisterProgID("Test.Broken");
    UnregisterProgID("Test.Empty");
    EXPECT_FALSE(IsProgIDRegistered("Test.Broken"));
    EXPECT_THROW(CreateOleObject("Test.Broken"), EOleSysError);
}

// Called as tOuCh, the hook receives Touch. A call to an unknown member throws before the hook, so
// last_ keeps Touch.
TEST(Automation, HookSeesMemberByItsOwnSpellingBeforeTheCall) {
    IPtr<TCounter> counter = MakeIntf<TCounter>(0);
    TAutoObject obj{IAutoDispatchPtr(counter)};
    obj.Call("tOuCh");
    EXPECT_EQ(counter->last_, "Touch");
    EXPECT_EQ(counter->touched_, 1);
    EXPECT_THROW(obj.Call("Nope"), EOleError);
    EXPECT_EQ(counter->last_, "Touch");
}

} // namespace
