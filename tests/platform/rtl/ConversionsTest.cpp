/*
 * Checks the text conversion routines against the platform's rules: reading booleans, 32- and
 * 64-bit integers and floating point values, through both the Try forms that report success and
 * the raising forms with their exact messages, and writing them back. It also checks the trimming,
 * ASCII case folding, comparison and replacement helpers. Format settings supply the boolean words
 * and the decimal separator.
 */
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(StrToBoolTest, ReadsNumbersThenWordsIgnoringCase) {
    TFormatSettings fs;
    fs.TrueBoolStrs = {"True", "T", "Yes", "Y"};
    fs.FalseBoolStrs = {"False", "F", "No", "N"};
    struct Case {
        const char* text;
        bool ok;
        bool value;
    } cases[] = {
        {"yes", true, true},    {"t", true, true},    {"1", true, true},       {"-1", true, true},
        {"0.5", true, true},    {"no", true, false},  {"F", true, false},      {"0", true, false},
        {"TRUE", true, true},   {" 0 ", true, false}, {"maybe", false, false}, {"", false, false},
        {"Yess", false, false}, {"tr", false, false},
    };
    for (const auto& c : cases) {
        // b starts opposite to the expected value, so a success that never wrote b is caught.
        // Numbers are tried first, any nonzero one counting as true, then whole words ignoring
        // case, so tr and Yess fail.
        bool b = !c.value;
        EXPECT_EQ(TryStrToBool(c.text, b, fs), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(b, c.value) << c.text;
        }
    }
    try {
        StrToBool("maybe", fs);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'maybe' is not a valid boolean value");
    }
    // Without words of its own a settings record still knows "True" and "False".
    TFormatSettings bare;
    bare.TrueBoolStrs.clear();
    bare.FalseBoolStrs.clear();
    EXPECT_TRUE(StrToBool("true", bare));
    EXPECT_FALSE(StrToBool("FALSE", bare));
    EXPECT_EQ(BoolToStr(true, true, bare), "True");
    EXPECT_EQ(BoolToStr(false, true, fs), "False");
    // Without the word flag, true writes as -1 and false as 0.
    EXPECT_EQ(BoolToStr(true), "-1");
    EXPECT_EQ(BoolToStr(false), "0");
}

TEST(StrToIntTest, AcceptsThePlatformsIntegerForms) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {
        {"0", true, 0},
        {"  42", true, 42},
        {"-17", true, -17},
        {"+5", true, 5},
        {"$FF", true, 255},
        {"0x1f", true, 31},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"42 ", false, 0},
        {"4 2", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"1.5", false, 0},
        {"abc", false, 0},
    };
    // Leading blanks are skipped but trailing ones are not. $ and 0x start hex, and anything
    // outside the 32-bit range fails, as does a lone sign or prefix.
    for (const auto& c : cases) {
        int32_t v = -99;
        EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
        // StrToIntDef gives the default exactly where TryStrToInt fails.
        EXPECT_EQ(StrToIntDef(c.text, -99), c.ok ? c.value : -99) << c.text;
    }
    int64_t big;
    EXPECT_TRUE(TryStrToInt64("-9223372036854775808", big));
    EXPECT_EQ(big, INT64_MIN);
    EXPECT_FALSE(TryStrToInt64("9223372036854775808", big));
    try {
        StrToInt("12x");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'12x' is not a valid integer value");
    }
    EXPECT_EQ(IntToStr(-9223372036854775807LL - 1), "-9223372036854775808");
    EXPECT_EQ(IntToHex(255, 4), "00FF");
}

TEST(FloatToStrTest, WritesUpToFifteenSignificantDigits) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {-2.5, "-2.5"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1.5e20, "1.5E20"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {-1.25e-7, "-1.25E-7"},
        {100.0, "100"},
        {12345.678, "12345.678"},
    };
    // Up to fifteen significant digits are kept, so 0.1 + 0.2 rounds to 0.3 and 1/3 gives fifteen
    // threes. Exponent form starts at 1E15, which would need sixteen digits, and below 0.0001.
    // Negative zero prints as 0.
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStr(c.value), c.text) << c.text;
    TFormatSettings comma;
    comma.DecimalSeparator = ',';
    EXPECT_EQ(FloatToStr(2.5, comma), "2,5");
    EXPECT_EQ(StrToFloat("2,5", comma), 2.5);
}

TEST(StrToFloatTest, ReadsNumbersAndRejectsTheRest) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1.5", true, 1.5},  {" -2 ", true, -2},      {"+3.", true, 3},    {".25", true, 0.25},
        {"1e3", true, 1000}, {"1.5E-2", true, 0.015}, {"", false, 0},      {"1,5", false, 0},
        {"1e", false, 0},    {"e5", false, 0},        {"1.2.3", false, 0}, {"1e999", false, 0},
        {"nan", false, 0},   {"12abc", false, 0},
    };
    // Blanks may surround the number and a digit may be absent on one side of the point. An
    // exponent needs digits, a comma is not the default separator, and overflowing or nan text
    // fails.
    for (const auto& c : cases) {
        double v = -1;
        EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    try {
        StrToFloat("x1");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'x1' is not a valid floating point value");
    }
    // Round trip of what FloatToStr writes.
    for (double d : {3.14159, -1e-9, 6.02214076e23, 0.1})
        EXPECT_DOUBLE_EQ(StrToFloat(FloatToStr(d)), d);
}

TEST(TextRoutinesTest, TrimAndAsciiCaseFolding) {
    // Trim drops blanks and control bytes at both ends, \x01 as well as tabs and line breaks.
    EXPECT_EQ(Trim(" \t\r\n x y \x01"), "x y");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a \n"), "  a");
    EXPECT_EQ(Trim("   "), "");
    // Bytes above 127 are text, not blanks.
    EXPECT_EQ(Trim("\xC3\xA9 "), "\xC3\xA9");
    EXPECT_EQ(UpperCase("abc\xC3\xA9z"), "ABC\xC3\xA9Z");
    EXPECT_EQ(LowerCase("ABC-Z"), "abc-z");
    EXPECT_TRUE(SameText("Hello", "hELLO"));
    EXPECT_FALSE(SameText("Hello", "Hell"));
    EXPECT_FALSE(SameText("\xC3\xA9", "\xC3\x89"));
    // CompareText orders ignoring ASCII case, and a prefix sorts before the longer string.
    EXPECT_LT(CompareText("apple", "Banana"), 0);
    EXPECT_GT(CompareText("b", "A"), 0);
    EXPECT_LT(CompareText("ab", "ABC"), 0);
    EXPECT_EQ(CompareText("ABC", "abc"), 0);
    EXPECT_EQ(StringReplace("a-b-c", "-", "+", rfReplaceAll), "a+b+c");
    // Without rfReplaceAll only the first match is replaced.
    EXPECT_EQ(StringReplace("a-b-c", "-", "+", rfNone), "a+b-c");
    EXPECT_EQ(StringReplace("xAbxaB", "ab", "", rfReplaceAll | rfIgnoreCase), "xx");
    // Replacement text is not searched again, so each a becomes aa once.
    EXPECT_EQ(StringReplace("aaa", "a", "aa", rfReplaceAll), "aaaaaa");
}

} // namespace
