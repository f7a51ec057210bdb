/*
 * Tests the framework's value objects. String and boolean values notify attached observers when
 * they change, and string metadata caps the stored length. Text helpers work through SetValue,
 * values hash and compare by kind, and visitors turn values into SQL literals. Observe attaches a
 * TCounter, which gets one update on attaching and one per real change, and records the sender so
 * a test can compare it with the value it made.
 */
#include "framework/VTF.h"
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Counts updates and remembers what each was given.
class TCounter : public TInterfacedObject, public IObserver {
    QX_CLASS(TCounter, TInterfacedObject, IObserver)
public:
    // Each call records the sender's identity for comparison with value.identity(), and
    // lastWasValue records whether the sender also answers IValue.
    void Update(const IInterfacePtr& subject) override {
        ++updates;
        last = subject.identity();
        lastWasValue = static_cast<bool>(QueryAs<IValue>(subject));
    }
    int updates = 0;
    IInterface* last = nullptr;
    bool lastWasValue = false;
};

// The value keeps the attached observer, and the returned pointer lets the test read the counter,
// which already shows 1 from attaching.
IPtr<TCounter> Observe(const IInterfacePtr& value) {
    auto counter = MakeIntf<TCounter>();
    IntfCast<ISubject>(value)->Attach(IPtr<IObserver>(counter));
    return counter;
}

// Metadata exists only once the text differs from empty. GetMetadata then returns a string
// descriptor of length 0, the same object on every call.
TEST(ValueStringTest, CreationMakesMetadataOnlyForAChange) {
    auto empty = MakeIntf<TValueString>("");
    EXPECT_FALSE(empty->HasMetadata());
    auto abc = MakeIntf<TValueString>("abc");
    EXPECT_TRUE(abc->HasMetadata());
    EXPECT_EQ(abc->GetValue(), "abc");
    IPtr<IMetadataString> metadata = IntfCast<IMetadataString>(abc->GetMetadata());
    EXPECT_EQ(metadata->GetLength(), 0);
    EXPECT_EQ(abc->GetMetadata(), metadata); // kept, not made again
    EXPECT_TRUE(Supports(MakeIntf<TValueBoolean>(true)->GetMetadata(), IMetadataBoolean::IID));
    EXPECT_EQ(TValueString::New("x")->GetValue(), "x");
}

// With the length capped at 3, "abcdef" is stored as "abc" (update 2) and setting "abc" again adds
// none. A second "abcdef" compares unequal to the stored "abc" before the cut, so it notifies (3)
// though "abc" stays stored.
TEST(ValueStringTest, TruncatesToTheMetadataLengthAndNotifiesEveryChange) {
    IPtr<IValueString> value = TValueString::New("");
    IntfCast<IMetadataString>(value->GetMetadata())->SetLength(3);
    IPtr<TCounter> counter = Observe(value);
    EXPECT_EQ(counter->updates, 1); // the first update on attaching
    EXPECT_EQ(counter->last, value.identity());
    EXPECT_TRUE(counter->lastWasValue);

    struct Step {
        const char* set;
        const char* stored;
        int updates;
    };
    Step steps[] = {
        {"abcdef", "abc", 2}, {"abc", "abc", 2}, // same text: nothing
        {"abcdef", "abc", 3}, // differs before cutting, so it notifies though nothing changed
        {"xy", "xy", 4},      {"", "", 5},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.set);
        value->SetValue(s.set);
        EXPECT_EQ(value->GetValue(), s.stored);
        EXPECT_EQ(counter->updates, s.updates);
    }
    // A later limit does not cut what is stored.
    value->SetValue("abc");
    IntfCast<IMetadataString>(value->GetMetadata())->SetLength(1);
    EXPECT_EQ(value->GetValue(), "abc");
    // Insert builds "zabc" and stores it through SetValue, whose cut to the new limit of 1 leaves
    // "z".
    value->Insert(1, "z");
    EXPECT_EQ(value->GetValue(), "z");
}

// Positions are 1-based: Insert(2, "b") into "ac" gives "abc", and Replace(2, 2, "XYZ") on "abcd"
// drops "bc" and inserts at 2, giving "aXYZd". Insert clamps positions outside the text, while
// Delete out of range or with a negative count changes nothing.
TEST(ValueStringTest, TextOperationsFollowThePlatformRoutines) {
    struct Case {
        const char* name;
        const char* start;
        std::function<void(IValueString*)> op;
        const char* result;
    };
    Case cases[] = {
        {"insert at 1", "bc", [](IValueString* v) { v->Insert(1, "a"); }, "abc"},
        {"insert in the middle", "ac", [](IValueString* v) { v->Insert(2, "b"); }, "abc"},
        {"insert before 1 prepends", "bc", [](IValueString* v) { v->Insert(-5, "a"); }, "abc"},
        {"insert past the end appends", "ab", [](IValueString* v) { v->Insert(99, "c"); }, "abc"},
        {"delete", "abcd", [](IValueString* v) { v->Delete(2, 2); }, "ad"},
        {"delete past the end stops there", "abcd", [](IValueString* v) { v->Delete(3, 99); }, "ab"},
        {"delete at 0 does nothing", "abcd", [](IValueString* v) { v->Delete(0, 2); }, "abcd"},
        {"delete past the text does nothing", "abcd", [](IValueString* v) { v->Delete(5, 1); }, "abcd"},
        {"delete a negative count does nothing", "abcd", [](IValueString* v) { v->Delete(1, -1); }, "abcd"},
        {"replace", "abcd", [](IValueString* v) { v->Replace(2, 2, "XYZ"); }, "aXYZd"},
        {"replace nothing inserts", "abcd", [](IValueString* v) { v->Replace(3, 0, "-"); }, "ab-cd"},
        {"replace past the end appends", "ab", [](IValueString* v) { v->Replace(5, 3, "!"); }, "ab!"},
        {"lower case, ASCII only", "AbC\xc3\x84", [](IValueString* v) { v->LowerCase(); }, "abc\xc3\x84"},
        {"upper case, ASCII only", "aBc\xc3\xa4", [](IValueString* v) { v->UpperCase(); }, "ABC\xc3\xa4"},
        {"clear", "abc", [](IValueString* v) { v->Clear(); }, ""},
        {"assign", "abc", [](IValueString* v) { v->Assign(TValueString::New("xyz")); }, "xyz"},
    };
    // Each case gets a fresh value and counter. A changed result expects 2 updates, so Replace,
    // which both removes and inserts, must notify only once.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IPtr<IValueString> value = TValueString::New(c.start);
        IPtr<TCounter> counter = Observe(value);
        c.op(value.get());
        EXPECT_EQ(value->GetValue(), c.result);
        // Every change goes through SetValue and so reaches the observers; no change, no update.
        EXPECT_EQ(counter->updates, std::string(c.start) == c.result ? 1 : 2);
    }
}

TEST(ValueStringTest, ReadingOperations) {
    IPtr<IValueString> value = TValueString::New("O'Brien");
    // GetQuotedValue wraps the text in single quotes and doubles each quote inside it. EqualsText
    // and EqualsValue compare exactly, while SameText ignores case.
    EXPECT_EQ(value->GetQuotedValue(), "'O''Brien'");
    EXPECT_EQ(TValueString::New("")->GetQuotedValue(), "''");
    EXPECT_EQ(value->GetLength(), 7);
    EXPECT_FALSE(value->IsEmpty());
    EXPECT_TRUE(TValueString::New("")->IsEmpty());
    EXPECT_TRUE(value->EqualsText("O'Brien"));
    EXPECT_FALSE(value->EqualsText("o'brien"));
    EXPECT_TRUE(value->SameText("o'BRIEN"));
    EXPECT_FALSE(value->SameText("O'Brie"));
    EXPECT_TRUE(value->EqualsValue(TValueString::New("O'Brien")));
    EXPECT_FALSE(value->EqualsValue(TValueString::New("O'BRIEN")));
    struct CopyCase {
        int32_t index, count;
        const char* want;
    };
    // Copy clamps too: index 0 acts as 1, and {6, 10} gives the last two characters "en". Index 8
    // is past the seven characters and gives "", as does a negative count.
    CopyCase copies[] = {{1, 1, "O"}, {2, 3, "'Br"}, {0, 2, "O'"}, {6, 10, "en"}, {8, 1, ""}, {2, -1, ""}};
    for (const CopyCase& c : copies)
        EXPECT_EQ(value->Copy(c.index, c.count), c.want) << c.index << "," << c.count;
    // A null argument raises EIntfCastError, and the failed Assign leaves the text as it was.
    EXPECT_THROW(value->EqualsValue(nullptr), EIntfCastError);
    EXPECT_THROW(value->Assign(nullptr), EIntfCastError);
    EXPECT_EQ(value->GetValue(), "O'Brien");
}

TEST(ValueTest, HashAndEquality) {
    struct HashCase {
        std::string text;
        int32_t hash;
    };
    // Worked out by hand from 5381, hash * 33 + byte, in 32 bits.
    HashCase hashes[] = {
        {"", 5381},
        {"abc", 193485963},
        {"\xff", 177828}, // bytes count unsigned
        {"The quick brown fox", -1748763400},
    };
    // Tracing "abc": 5381 * 33 + 97 = 177670, then * 33 + 98 = 5863208, then * 33 + 99 =
    // 193485963. For "\xff" the byte is 255, giving 177828, where a signed -1 would give 177572.
    for (const HashCase& c : hashes)
        EXPECT_EQ(TValueString::New(c.text)->GetHashCode(), c.hash) << c.text;
    EXPECT_EQ(MakeIntf<TValueBoolean>(true)->GetHashCode(), 1);
    EXPECT_EQ(MakeIntf<TValueBoolean>(false)->GetHashCode(), 0);

    IPtr<IValue> text = TValueString::New("abc");
    IPtr<IValue> flag = MakeAs<IValue, TValueBoolean>(true);
    EXPECT_TRUE(text->Equals(TValueString::New("abc")));
    EXPECT_FALSE(text->Equals(TValueString::New("ABC")));
    EXPECT_TRUE(flag->Equals(MakeAs<IValue, TValueBoolean>(true)));
    EXPECT_FALSE(flag->Equals(MakeAs<IValue, TValueBoolean>(false)));
    // Equals needs a value of the same kind. A string against a boolean, either way round, or null
    // raises EIntfCastError instead of returning false.
    EXPECT_THROW(text->Equals(flag), EIntfCastError);
    EXPECT_THROW(flag->Equals(text), EIntfCastError);
    EXPECT_THROW(text->Equals(nullptr), EIntfCastError);
}

// Toggle returns the new state and notifies. SetValue with the state already held adds nothing, so
// the count goes 1, 2, stays 2, then 3.
TEST(ValueBooleanTest, ToggleAndSetNotifyOnlyOnChange) {
    IPtr<IValueBoolean> flag = MakeAs<IValueBoolean, TValueBoolean>(false);
    IPtr<TCounter> counter = Observe(flag);
    EXPECT_EQ(counter->updates, 1);
    EXPECT_TRUE(flag->IsFalse());
    EXPECT_TRUE(flag->Toggle());
    EXPECT_TRUE(flag->IsTrue());
    EXPECT_EQ(counter->updates, 2);
    flag->SetValue(true);
    EXPECT_EQ(counter->updates, 2);
    EXPECT_FALSE(flag->Toggle());
    EXPECT_EQ(counter->updates, 3);
    EXPECT_EQ(counter->last, flag.identity());
}

// Kinds the framework has no class for, made here to drive the SQL visitor.
class TTestBcd : public TValueString, public IValueBCD, public IValueCurrency, public IValueFloat {
    QX_CLASS(TTestBcd, TValueString, IValueBCD, IValueCurrency, IValueFloat)
public:
    // Each case sets the field it reads just before visiting. bcd holds unscaled digits and a
    // scale, so {12345, 2} is 123.45.
    TBcd bcd;
    Currency money;
    double number = 0;
    TBcd GetBcd() override { return bcd; }
    Currency GetCurrency() override { return money; }
    double GetFloat() override { return number; }
};

class TTestText : public TValueString, public IValueDate, public IValueLiteral, public IValueInteger {
    QX_CLASS(TTestText, TValueString, IValueDate, IValueLiteral, IValueInteger)
public:
    using TValueString::TValueString;
    // Date, literal and integer visits all read this text, so one object serves all three cases.
    std::string GetText() override { return GetValue(); }
};

TEST(SQLValueVisitorTest, WritesEachKindsLiteral) {
    IPtr<IValueString> output = TValueString::New("");
    auto visitor = MakeIntf<TVisitor_ValueToSQLValue>(output);
    auto numbers = MakeIntf<TTestBcd>();
    auto text = MakeIntf<TTestText>("2026-12-16");
    struct Case {
        const char* name;
        std::function<void()> visit;
        const char* want;
    };
    // {1500, 3} is 1.500 and is written as 1.5, with the trailing zeros dropped. INT64_MIN with
    // scale 0 is written in full.
    auto bcd = [&](int64_t unscaled, uint8_t scale) {
        numbers->bcd = {unscaled, scale};
        visitor->VisitBCD(IPtr<IValueBCD>(numbers));
    };
    Case cases[] = {
        {"string with a quote", [&] { visitor->VisitString(TValueString::New("O'Brien")); }, "'O''Brien'"},
        {"empty string", [&] { visitor->VisitString(TValueString::New("")); }, "''"},
        {"true", [&] { visitor->VisitBoolean(MakeAs<IValueBoolean, TValueBoolean>(true)); }, "True"},
        {"false", [&] { visitor->VisitBoolean(MakeAs<IValueBoolean, TValueBoolean>(false)); }, "False"},
        {"null", [&] { visitor->VisitNull(); }, "NULL"},
        {"bcd", [&] { bcd(12345, 2); }, "123.45"},
        {"bcd trailing zeros", [&] { bcd(1500, 3); }, "1.5"},
        {"bcd small negative", [&] { bcd(-5, 3); }, "-0.005"},
        {"bcd whole", [&] { bcd(-42, 0); }, "-42"},
        {"bcd extreme", [&] { bcd(INT64_MIN, 0); }, "-9223372036854775808"},
        {"currency",
         [&] {
             // 125000 read at four decimal places is 12.5.
             numbers->money = Currency{125000};
             visitor->VisitCurrency(IPtr<IValueCurrency>(numbers));
         },
         "12.5"},
        {"float",
         [&] {
             numbers->number = 0.1;
             visitor->VisitFloat(IPtr<IValueFloat>(numbers));
         },
         "0.1"},
        {"date is quoted", [&] { visitor->VisitDate(IPtr<IValueDate>(text)); }, "'2026-12-16'"},
        {"literal as it is", [&] { visitor->VisitLiteral(IPtr<IValueLiteral>(text)); }, "2026-12-16"},
        {"integer as it is", [&] { visitor->VisitInteger(IPtr<IValueInteger>(text)); }, "2026-12-16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filling the output first shows that each visit replaces the text instead of appending to
        // it.
        output->SetValue("stale");
        c.visit();
        EXPECT_EQ(output->GetValue(), c.want);
    }

    // The booleans follow the program-wide words.
    TFormatSettings saved = FormatSettings;
    // With two true words the first, "T", is written, and with no false words the output falls
    // back to "False".
    FormatSettings.TrueBoolStrs = {"T", "Yes"};
    FormatSettings.FalseBoolStrs = {};
    EXPECT_EQ(ValueToSQLText(MakeAs<IVisitable, TValueBoolean>(true)), "T");
    EXPECT_EQ(ValueToSQLText(MakeAs<IVisitable, TValueBoolean>(false)), "False");
    // Restoring the settings keeps the changed words from reaching later tests.
    FormatSettings = saved;

    EXPECT_EQ(ValueToSQLText(MakeAs<IVisitable, TValueString>("it's")), "'it''s'");
    EXPECT_THROW(MakeIntf<TVisitor_ValueToSQLValue>(nullptr), Exception);
}

// Answers both visitor interfaces and records the order of the calls.
class TBothVisitor : public TInterfacedObject, public IAnyValueVisitor, public IValueVisitor {
    QX_CLASS(TBothVisitor, TInterfacedObject, IAnyValueVisitor, IValueVisitor)
public:
    std::vector<std::string> calls;
    void Visit(const IPtr<IValue>&) override { calls.push_back("any"); }
    void VisitBCD(const IPtr<IValueBCD>&) override { calls.push_back("BCD"); }
    void VisitBinary(const IPtr<IValueBinary>&) override { calls.push_back("Binary"); }
    void VisitBoolean(const IPtr<IValueBoolean>&) override { calls.push_back("Boolean"); }
    void VisitCurrency(const IPtr<IValueCurrency>&) override { calls.push_back("Currency"); }
    void VisitDate(const IPtr<IValueDate>&) override { calls.push_back("Date"); }
    void VisitFloat(const IPtr<IValueFloat>&) override { calls.push_back("Float"); }
    void VisitInteger(const IPtr<IValueInteger>&) override { calls.push_back("Integer"); }
    void VisitInt64(const IPtr<IValueInt64>&) override { calls.push_back("Int64"); }
    void VisitLiteral(const IPtr<IValueLiteral>&) override { calls.push_back("Literal"); }
    void VisitNull() override { calls.push_back("Null"); }
    void VisitString(const IPtr<IValueString>&) override { calls.push_back("String"); }
};

// Accept hands the value to the general Visit before the method for its kind, so the calls
// alternate "any" and then the kind.
TEST(ValueTest, AcceptCallsTheGeneralVisitorFirstThenTheKind) {
    auto both = MakeIntf<TBothVisitor>();
    IntfCast<IVisitable>(TValueString::New("a"))->Accept(IPtr<IValueVisitor>(both));
    MakeAs<IVisitable, TValueBoolean>(true)->Accept(IPtr<IValueVisitor>(both));
    EXPECT_EQ(both->calls, (std::vector<std::string>{"any", "String", "any", "Boolean"}));

    // A visitor of neither kind: nothing happens.
    IPtr<IValueString> value = TValueString::New("a");
    EXPECT_NO_THROW(IntfCast<IVisitable>(value)->Accept(TValueString::New("not a visitor")));
    EXPECT_NO_THROW(IntfCast<IVisitable>(value)->Accept(nullptr));
}

// A text value whose metadata is not a string descriptor.
class TOddString : public TValueString {
    QX_CLASS(TOddString, TValueString)
public:
    IPtr<IMetadata> CreateMetadata() override { return MakeAs<IMetadata, TMetadata_Boolean>(); }
};

TEST(ValueStringTest, NonStringMetadataRefusesTheText) {
    auto odd = MakeIntf<TOddString>();
    // The boolean metadata fails the cast to a string descriptor, so the text is not stored.
    EXPECT_THROW(odd->SetValue("abc"), EIntfCastError);
    EXPECT_EQ(odd->GetValue(), "");
}

TEST(ValueTest, SubjectHandedOutKeepsItsValue) {
    IPtr<ISubject> subject;
    auto counter = MakeIntf<TCounter>();
    IInterface* valueIdentity = nullptr;
    {
        IPtr<IValueString> value = TValueString::New("a");
        valueIdentity = value.identity();
        // subject refers to the same object, so it keeps the value alive after the block. The
        // count of 2 (attach plus "b") and the recorded identity show this below.
        subject = IntfCast<ISubject>(value);
        // Checking for the interface must not upset the count (the value would be freed below).
        EXPECT_TRUE(Supports(value, ISubject::IID));
        subject->Attach(IPtr<IObserver>(counter));
    }
    // The ISubject is the value's own, so the value lives on with it and updates carry it.
    IntfCast<IValueString>(subject)->SetValue("b");
    EXPECT_EQ(counter->updates, 2);
    EXPECT_EQ(counter->last, valueIdentity);
    EXPECT_TRUE(counter->lastWasValue);
}

} // namespace
