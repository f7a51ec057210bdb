/*
 * Checks AppendXmlChars, which appends text to a string, replaces what XML 1.0 cannot hold with
 * SReplacementChar, and returns the number of replacements. Output starts as "<" so the check
 * shows appending.
 */
#include "platform/rtl/XmlChars.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Malformed sequences are replaced byte by byte, so each bad byte counts once. Well-formed but
// disallowed characters are replaced once per character. Tab, LF and CR pass while other controls
// do not, and a replacement character already present is not counted.
TEST(XmlChars, ReplacesWhatXml10CannotHoldByteSequenceBySequence) {
    const std::string r(SReplacementChar);
    struct {
        std::string in, out;
        size_t replaced;
    } cases[] = {
        {"plain \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "plain \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 0},
        {"\t\n\r ", "\t\n\r ", 0},
        {"a\x0B"
         "b\x01",
         "a" + r + "b" + r, 2},
        {std::string("\0", 1), r, 1},
        {"\xFF\xFE", r + r, 2},
        {"\xC0\xAF", r + r, 2},                 // overlong "/"
        {"\xE0\x80\xAF", r + r + r, 3},         // overlong again
        {"\xED\xA0\x80", r + r + r, 3},         // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r, 4}, // beyond U+10FFFF
        {"\xE2\x82", r + r, 2},                 // cut short
        {"\xEF\xBF\xBE\xEF\xBF\xBF", r + r, 2}, // U+FFFE and U+FFFF
        {"\xEF\xBF\xBD", r, 0},                 // a replacement character that was there already
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        std::string out = "<";
        EXPECT_EQ(AppendXmlChars(out, c.in), c.replaced);
        EXPECT_EQ(out, "<" + c.out);
    }
}

} // namespace
