/*
 * Checks small string helpers and two scope tools. QuotedStr, BinToHex and AppendUtf8 are compared
 * against fixed byte strings, built with explicit lengths wherever they hold NUL. TScopeExit and
 * TCDeleter are checked by counting how often their step runs.
 */
#include "platform/rtl/StrHelpers.h"
#include "platform/rtl/Scope.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Each inner quote is doubled and the whole is wrapped in one quote on each side, so a lone quote
// becomes four. The NUL row shows that the full length is kept.
TEST(StrHelpers, QuotedStrDoublesInnerQuotes) {
    const struct {
        std::string text, quoted;
    } cases[] = {
        {"", "''"},    {"plain", "'plain'"},  {"O'Brien", "'O''Brien'"},
        {"'", "''''"}, {"''x'", "'''''x'''"}, {std::string("a\0b", 3), std::string("'a\0b'", 5)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuotedStr(c.text), c.quoted) << c.text;
}

TEST(StrHelpers, BinToHexInEitherCase) {
    const std::string bytes("\x00\x0F\xA5\xFF z", 6);
    EXPECT_EQ(BinToHex(bytes), "000FA5FF207A");
    // Each byte gives two digits, upper case by default and lower case when the second argument is
    // true.
    EXPECT_EQ(BinToHex(bytes, true), "000fa5ff207a");
    EXPECT_EQ(BinToHex(""), "");
}

TEST(StrHelpers, AppendUtf8WritesScalarValuesAndReplacesTheRest) {
    const struct {
        uint32_t cp;
        std::string bytes;
    } cases[] = {
        {0, std::string(1, '\0')},
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xD7FF, "\xED\x9F\xBF"},
        {0xD800, "\xEF\xBF\xBD"}, // surrogates are no characters
        {0xDFFF, "\xEF\xBF\xBD"},
        {0xE000, "\xEE\x80\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x110000, "\xEF\xBF\xBD"},
        {0xFFFFFFFF, "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        // out starts as "x" so the check shows that AppendUtf8 appends rather than overwrites. The
        // rows sit at the edges of each encoded length; surrogates and values past the last code
        // point give the three-byte replacement.
        std::string out = "x";
        AppendUtf8(out, c.cp);
        EXPECT_EQ(out, "x" + c.bytes) << std::hex << c.cp;
    }
}

TEST(Scope, TheStepRunsOnReturnAndOnException) {
    int runs = 0;
    {
        TScopeExit count([&] { ++runs; });
        EXPECT_EQ(runs, 0);
    }
    EXPECT_EQ(runs, 1);
    // The scope-exit step runs during unwinding, before the catch body, so runs is already 2
    // there.
    try {
        TScopeExit count([&] { ++runs; });
        throw std::runtime_error("leaving");
    } catch (const std::runtime_error&) {
        EXPECT_EQ(runs, 2);
    }
}

// gFreed counts calls of FreeInt and is reset at the start of the test that reads it.
int gFreed = 0;
void FreeInt(int* p) {
    ++gFreed;
    std::free(p);
}

TEST(Scope, TheDeleterFreesThroughTheLibrarysFunction) {
    gFreed = 0;
    {
        std::unique_ptr<int, TCDeleter<FreeInt>> handle(static_cast<int*>(std::malloc(sizeof(int))));
        // A null unique_ptr does not call its deleter, so only the filled handle adds a call.
        std::unique_ptr<int, TCDeleter<FreeInt>> empty;
    }
    EXPECT_EQ(gFreed, 1);
}

} // namespace
