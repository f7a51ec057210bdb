#pragma once
// Small text routines that many units need: quoting for SQL and filter texts, hex text of bytes,
// and UTF-8 from code points.

#include <cstdint>
#include <string>
#include <string_view>

// The text in single quotes, each quote inside doubled: a literal for SQL and filter expressions.
std::string QuotedStr(std::string_view s);

// Two hex digits a byte, upper case unless lowerCase.
std::string BinToHex(std::string_view bytes, bool lowerCase = false);

// Appends the code point as UTF-8. Every Unicode scalar value is written as it is, NUL included
// (a NUL byte must survive a round trip through a character reference); surrogates and values
// past U+10FFFF are not characters and become U+FFFD.
void AppendUtf8(std::string& out, uint32_t codePoint);
