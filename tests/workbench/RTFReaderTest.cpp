/*
 * Checks RtfToPlainText and RtfToHtml against tables of input and expected output: tables and
 * destinations dropped, escapes turned into UTF-8, damaged input read as far as it goes, deep
 * nesting, and input without an RTF header passed through.
 */
#include "workbench/RTFReader.h"

#include <gtest/gtest.h>

namespace {

TEST(RTFReader, KeepsTextAndLineBreaksDropsControlsAndTables) {
    struct TCase {
        const char* name;
        std::string rtf;
        std::string text;
    } cases[] = {
        {"paragraphs",
         R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}{\colortbl ;\red0\green0\blue0;}\pard\b Title\b0\par Line two\par})",
         "Title\nLine two\n"},
        {"line and tab", R"({\rtf1 a\line b\tab c})", "a\nb\tc"},
        {"escapes", R"({\rtf1 \{x\} \\ y})", "{x} \\ y"},
        {"hex cp1252", R"({\rtf1 caf\'e9 \'80 \'93})", "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9C"},
        {"unicode with fallback", R"({\rtf1\uc1 \u8364?5 \u-3913?x})",
         "\xE2\x82\xAC"
         "5 \xEF\x82\xB7x"},
        {"ignorable destination", R"({\rtf1{\*\generator Writer;}Hello})", "Hello"},
        {"stylesheet and info", R"({\rtf1{\stylesheet{\s0 Normal;}}{\info{\title T}}Body})", "Body"},
        {"picture", R"({\rtf1 A{\pict\pngblip 89504e47}B})", "AB"},
        {"raw newlines ignored", "{\\rtf1 one\r\ntwo\\par\r\n}", "onetwo\n"},
        {"named punctuation", R"({\rtf1 \bullet\~\endash\emdash\lquote\rquote\ldblquote\rdblquote})",
         "\xE2\x80\xA2 \xE2\x80\x93\xE2\x80\x94\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9C\xE2\x80\x9D"},
        {"not rich text", "plain history\nline", "plain history\nline"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RtfToPlainText(c.rtf), c.text) << c.name;
}

TEST(RTFReader, DamagedFilesGiveWhatCanBeRead) {
    // The nul case gives an explicit length of 11, since a constructor reading a C string would
    // stop at the \0.
    struct TCase {
        const char* name;
        std::string rtf;
        std::string text;
    } cases[] = {
        {"unclosed groups", R"({\rtf1 Start{\b bold)", "Startbold"},
        {"stray closing braces", R"({\rtf1 a}}}b})", "ab"},
        {"cut in a control word", R"({\rtf1 text\pa)", "text"},
        {"cut after a backslash", "{\\rtf1 text\\", "text"},
        {"cut in a hex escape", R"({\rtf1 x\'e)", "x"},
        {"bad hex escape", R"({\rtf1 x\'zz y})", "xzz y"},
        {"huge parameter", R"({\rtf1 \fs99999999999999999999 big})", "big"},
        {"unclosed font table", R"({\rtf1{\fonttbl{\f0 Arial;}Body)", ""},
        {"nul bytes", std::string("{\\rtf1 a\0b}", 11),
         std::string("a\xEF\xBF\xBD"
                     "b")},
    };
    // An unclosed group keeps its text, a cut control word or escape ends the text there, \'zz
    // drops only the escape, and an unclosed font table swallows the body.
    for (const auto& c : cases)
        EXPECT_EQ(RtfToPlainText(c.rtf), c.text) << c.name;
}

TEST(RTFReader, DeepNestingNeedsNoRecursion) {
    std::string rtf = "{\\rtf1 ";
    // There are 200000 nested groups, and the word in the middle must come through.
    rtf += std::string(200000, '{') + "deep" + std::string(200000, '}') + "}";
    EXPECT_EQ(RtfToPlainText(rtf), "deep");
}

} // namespace

namespace {

TEST(RTFReader, HtmlKeepsBoldItalicUnderlineAndEscapes) {
    struct {
        const char *rtf, *html;
    } cases[] = {
        {"{\\rtf1 plain \\b bold\\b0  back}", "plain <b>bold</b> back"},
        {"{\\rtf1 {\\i in}out}", "<i>in</i>out"}, // a group's format ends with it
        {"{\\rtf1 \\b\\i both\\plain  none}", "<b><i>both</i></b> none"},
        {"{\\rtf1 \\ul under\\ulnone  a<b & c\\par next}", "<u>under</u> a&lt;b &amp; c<br>next"},
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}}\\b1 x\\b0 y}", "<b>x</b>y"},
        {"not rich <text>", "not rich &lt;text&gt;"},
    };
    // The first space after \b0 ends the control word and the second is text, so bold\b0  back
    // gives </b> back. Tags close in reverse order at \plain.
    for (const auto& c : cases)
        EXPECT_EQ(RtfToHtml(c.rtf), c.html) << c.rtf;
    // The plain reading of the same text is unchanged by the formats.
    EXPECT_EQ(RtfToPlainText("{\\rtf1 plain \\b bold\\b0  back}"), "plain bold back");
}

} // namespace
