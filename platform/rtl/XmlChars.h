#pragma once
// Text as XML 1.0 can carry it: UTF-8 whose characters are all XML characters.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::string_view SReplacementChar = "\xEF\xBF\xBD"; // U+FFFD

// The length of the well-formed UTF-8 sequence that starts at text[at] (1 to 4), or 0 when the
// bytes there are none (a stray continuation byte, an overlong form, a surrogate, a code point
// above U+10FFFF, a sequence cut short).
size_t Utf8SequenceAt(std::string_view text, size_t at, char32_t* codePoint = nullptr);

// Tab, line feed, carriage return, U+0020 to U+D7FF, U+E000 to U+FFFD and U+10000 to U+10FFFF.
bool IsXmlChar(char32_t c);

// Appends text to out with every byte sequence that is not UTF-8, and every character XML 1.0
// cannot hold, written as U+FFFD (a malformed sequence as one U+FFFD per byte); answers how many
// were replaced.
size_t AppendXmlChars(std::string& out, std::string_view text);
