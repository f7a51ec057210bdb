/*
 * Checks Variant conversions between its kinds, range and type errors, dates under the global
 * FormatSettings, and equality. The fixture swaps in known global settings before each test and
 * restores them after. A test that changes FormatSettings relies on TearDown to undo it.
 */
#include "platform/rtl/Variants.h"
#include "platform/rtl/DateUtils.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class TThing : public TInterfacedObject {
    QX_CLASS(TThing, TInterfacedObject)
};

// Conversions read the program-wide settings; each test starts from known ones.
class VariantTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The saved copy is put back in TearDown, so tests outside this fixture see the settings
        // as they were.
        saved_ = FormatSettings;
        FormatSettings = TFormatSettings();
        FormatSettings.ShortDateFormat = "dd/MM/yyyy";
        FormatSettings.TrueBoolStrs = {"True", "T", "Yes", "Y"};
        FormatSettings.FalseBoolStrs = {"False", "F", "No", "N"};
    }
    void TearDown() override { FormatSettings = saved_; }
    TFormatSettings saved_;
};

// Currency stores its value times 10000: 123450 is 12.345, -5 is -0.0005 and 70000 is 7, printed
// without trailing zeros. A date whose time is zero prints the date alone.
TEST_F(VariantTest, ConvertsToText) {
    struct Case {
        Variant v;
        const char* text;
    } cases[] = {
        {Variant(), ""},
        {Variant(true), "True"},
        {Variant(false), "False"},
        {Variant(int32_t(-42)), "-42"},
        {Variant(int64_t(1) << 40), "1099511627776"},
        {Variant(2.5), "2.5"},
        {Variant(Currency{123450}), "12.345"},
        {Variant(Currency{-5}), "-0.0005"},
        {Variant(Currency{70000}), "7"},
        {Variant::FromDateTime(EncodeDate(2019, 1, 5)), "05/01/2019"},
        {Variant::FromDateTime(EncodeDateTime(2019, 1, 5, 9, 5, 0, 0)), "05/01/2019 09:05:00"},
        {Variant("abc"), "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.v.AsString(), c.text) << c.text;
    // VarToStr turns Null into an empty string, while AsString on Null throws.
    EXPECT_EQ(VarToStr(Variant::Null()), "");
    try {
        (void)Variant::Null().AsString();
        FAIL();
    } catch (const EVariantTypeCastError& e) {
        EXPECT_EQ(e.Message(), "Could not convert variant of type (Null) into type (String)");
    }
}

TEST_F(VariantTest, ConvertsToNumbersAndBooleans) {
    EXPECT_EQ(Variant("12").AsInteger(), 12);
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Currency 25000 (2.5) gives 2
    // and -35000 (-3.5) gives -4, and true converts to -1.
    EXPECT_EQ(Variant("2.5").AsInteger(), 2); // halves go to even
    EXPECT_EQ(Variant("3.5").AsInteger(), 4);
    EXPECT_EQ(Variant(true).AsInteger(), -1);
    EXPECT_EQ(Variant().AsInteger(), 0);
    EXPECT_EQ(Variant(Currency{25000}).AsInteger(), 2);
    EXPECT_EQ(Variant(Currency{-35000}).AsInteger(), -4);
    // "Yes" is in TrueBoolStrs, so the string reads as true and then as -1.
    EXPECT_EQ(Variant("Yes").AsInteger(), -1);
    EXPECT_DOUBLE_EQ(Variant("1.25").AsFloat(), 1.25);
    EXPECT_DOUBLE_EQ(Variant(int32_t(3)).AsFloat(), 3.0);
    // 1.23456 times 10000 is 12345.6, which rounds to 12346.
    EXPECT_EQ(Variant("1.23456").AsCurrency(), Currency{12346});
    EXPECT_EQ(Variant(int64_t(7)).AsCurrency(), Currency{70000});
    // 0.00005 scales to 0.5, a tie that goes to the even 0; -1.5 scales exactly to -15000.
    EXPECT_EQ(Currency::FromDouble(0.00005).scaled, 0); // ties to even
    EXPECT_EQ(Currency::FromDouble(-1.5).scaled, -15000);
    // "y" matches "Y" regardless of case, numbers and Currency are true when nonzero, and an empty
    // Variant is false.
    struct Bool {
        Variant v;
        bool value;
    } bools[] = {{Variant("y"), true},        {Variant("No"), false},      {Variant("1"), true},
                 {Variant(0.0), false},       {Variant(int32_t(5)), true}, {Variant(), false},
                 {Variant(Currency{1}), true}};
    for (const auto& b : bools)
        EXPECT_EQ(b.v.AsBoolean(), b.value) << b.v.AsString();
}

// Each message names the source and target kinds; an interface shows as Dispatch and a byte array
// as Array Byte.
TEST_F(VariantTest, RaisesOnImpossibleConversions) {
    IInterfacePtr obj = MakeAs<IInterface, TThing>();
    struct Case {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[] { (void)Variant("abc").AsInteger(); },
         "Could not convert variant of type (String) into type (Integer)"},
        {[] { (void)Variant("abc").AsFloat(); },
         "Could not convert variant of type (String) into type (Double)"},
        {[] { (void)Variant("maybe").AsBoolean(); },
         "Could not convert variant of type (String) into type (Boolean)"},
        {[] { (void)Variant("31/02/2019").AsDateTime(); },
         "Could not convert variant of type (String) into type (Date)"},
        {[] { (void)Variant("x").AsCurrency(); },
         "Could not convert variant of type (String) into type (Currency)"},
        {[] { (void)Variant::Null().AsInteger(); },
         "Could not convert variant of type (Null) into type (Integer)"},
        {[] { (void)Variant::Null().AsBoolean(); },
         "Could not convert variant of type (Null) into type (Boolean)"},
        {[] {
             (void)Variant(TBytes{1, 2}).AsString();
         },
         "Could not convert variant of type (Array Byte) into type (String)"},
        {[obj] { (void)Variant(obj).AsFloat(); },
         "Could not convert variant of type (Dispatch) into type (Double)"},
        {[] { (void)Variant(int32_t(1)).AsInterface(); },
         "Could not convert variant of type (Integer) into type (Dispatch)"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.message;
        } catch (const EVariantTypeCastError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // Values that read as numbers but do not fit raise EVariantOverflowError instead; 3000000000
    // exceeds the int32 range.
    EXPECT_THROW((void)Variant("3000000000").AsInteger(), EVariantOverflowError);
    EXPECT_THROW((void)Variant(1e300).AsInt64(), EVariantOverflowError);
    EXPECT_THROW((void)Currency::FromDouble(1e300), EVariantOverflowError);
}

TEST_F(VariantTest, DatesFollowTheProgramSettings) {
    EXPECT_EQ(Variant("05/01/2019").AsDateTime(), EncodeDate(2019, 1, 5));
    // A string that does not match the date format but reads as a number is taken as a serial.
    EXPECT_EQ(Variant("43470.5").AsDateTime(), 43470.5);
    EXPECT_EQ(Variant(int32_t(43470)).AsDateTime(), 43470.0);
    // After the global format changes, reading and printing both follow it.
    FormatSettings.ShortDateFormat = "M/d/yyyy";
    EXPECT_EQ(Variant("1/5/2019").AsDateTime(), EncodeDate(2019, 1, 5));
    EXPECT_EQ(Variant::FromDateTime(EncodeDate(2019, 1, 5)).AsString(), "1/5/2019");
    EXPECT_EQ(Variant::FromDateTime(43470).Type(), TVarType::Date);
}

// Equality compares kind before value. int32 1 and int64 1 differ, as do a Double and a Date with
// one value, and empty and Null. Strings compare case-sensitively, and interface variants are
// equal only for the same object.
TEST_F(VariantTest, EqualityNeedsTheSameKind) {
    IInterfacePtr a = MakeAs<IInterface, TThing>();
    IInterfacePtr b = MakeAs<IInterface, TThing>();
    EXPECT_EQ(Variant("x"), Variant(std::string("x")));
    EXPECT_FALSE(Variant("x") == Variant("X"));
    EXPECT_FALSE(Variant(int32_t(1)) == Variant(int64_t(1)));
    EXPECT_FALSE(Variant(1.0) == Variant::FromDateTime(1.0));
    EXPECT_EQ(Variant::Null(), Variant::Null());
    EXPECT_FALSE(Variant() == Variant::Null());
    EXPECT_EQ(Variant(a), Variant(a));
    EXPECT_FALSE(Variant(a) == Variant(b));
    EXPECT_EQ(Variant(a).AsInterface(), a);
    EXPECT_EQ(Variant("ab").AsBlob(), (TBytes{'a', 'b'}));
}

} // namespace
