/*
 * Tests the framework's common helpers. It checks the application folder and the format defaults
 * that the two start-up routines set and their finalisers undo. It also checks that only the
 * characters not allowed in file names are stripped.
 */
#include "framework/FWCommon.h"
#include "framework/AppStyle.h"
#include "framework/FileCtrlEx.h"

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Variants.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(GetAppFolderTest, IsTheExecutablesFolderWithItsDelimiter) {
    std::string folder = GetAppFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // The check expects the running test binary to be called test_framework and to sit in the
    // returned folder.
    EXPECT_TRUE(std::filesystem::exists(folder + "test_framework"));
}

TEST(FormatDefaultsTest, BooleanWordsDateFormatAndCurrencySymbol) {
    // FormatSettings is global, so it is saved here and put back at the end to leave other tests
    // unaffected.
    TFormatSettings saved = FormatSettings;
    // Starting from a default object with a known date format and currency lets the test prove
    // later that finalisation restored exactly these values.
    FormatSettings = TFormatSettings();
    FormatSettings.ShortDateFormat = "M/d/yyyy";
    FormatSettings.CurrencyString = "$";
    InitializeFWCommon();
    InitializeAppStyle();
    EXPECT_EQ(FormatSettings.ShortDateFormat, "dd/MM/yyyy");
    EXPECT_EQ(FormatSettings.CurrencyString, "");
    struct Case {
        const char* text;
        bool value;
    } words[] = {{"yes", true}, {"t", true},  {"1", true},  {"Y", true},
                 {"no", false}, {"F", false}, {"0", false}, {"n", false}};
    // Both words and digits parse, in either case: "yes", "t", "1" and "Y" give true.
    for (const auto& w : words)
        EXPECT_EQ(StrToBool(w.text), w.value) << w.text;
    EXPECT_THROW(StrToBool("maybe"), EConvertError);
    EXPECT_EQ(BoolToStr(true, true), "True");
    EXPECT_EQ(Variant(false).AsString(), "False");
    // Dates read and written day first with four-digit years.
    EXPECT_EQ(DateToStr(EncodeDate(2019, 1, 5)), "05/01/2019");
    EXPECT_EQ(StrToDate("05/01/2019"), EncodeDate(2019, 1, 5));
    FinalizeAppStyle();
    FinalizeFWCommon();
    EXPECT_EQ(FormatSettings.ShortDateFormat, "M/d/yyyy");
    EXPECT_EQ(FormatSettings.CurrencyString, "$");
    // After finalisation the true words are back to the default object's single "True", not the
    // four-word start-up list.
    EXPECT_EQ(FormatSettings.TrueBoolStrs, std::vector<std::string>{"True"});
    FormatSettings = saved;
}

TEST(RemoveInvalidFileNameCharsTest, DropsOnlyTheNineCharacters) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"AR_IV.IV-1/23.xml", "AR_IV.IV-123.xml"},
        {"a \"b\" *c* :d: <e> ?f? \\g\\ |h|", "a b c d e f g h"},
        {"keep-_. blanks", "keep-_. blanks"},
        {"\x01\t\xC3\xA9", "\x01\t\xC3\xA9"},
        {"", ""},
        {"\\/:*?\"<>|", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoveInvalidFileNameChars(c.in), c.out) << c.in;
    // The nine are the characters of the last case; control characters and multi-byte text pass
    // through unchanged.
    EXPECT_EQ(InvalidFileNameChars.size(), 9u);
}

} // namespace
