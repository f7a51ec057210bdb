#pragma once
// Text helpers: word joining, path delimiters and extensions, delimited items, text and XML
// files, hexadecimal text.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// The first word as it is, then each later non-empty word after one blank (none when it already
// begins with a blank).
std::string JoinWords(const std::vector<std::string>& words);
std::string JoinWords(std::initializer_list<std::string_view> words);

// Appends the delimiter unless the path is empty or already ends with it. A null delimiter is
// chosen from the path: "/" when it holds one, else "\" when it holds that, else "/".
std::string IncludeTrailingDelimiter(std::string_view path, char delimiter = '\0');

// FileName when it has an extension (a "." after its last "\", "/" or ":"), else FileName "." Ext.
std::string AddFileExt(std::string_view fileName, std::string_view ext);

// The item at the zero-based index of the delimited text, read by the string list's rules with
// the strict mode off (blanks separate items too, quoted items keep theirs); empty past the end.
// Raises EListError for a negative index.
std::string GetDelimitedItem(std::string_view text, int index, char delimiter);
std::string GetSemicolonItem(std::string_view text, int index);

// Writes exactly the bytes of s; an existing file is replaced only once all of them are written.
void SaveStringToFile(std::string_view s, const std::string& fileName);
// Indents the XML (one element per line) and saves it; ill-formed XML raises before any file
// is made.
void SaveXMLToFile(std::string_view xml, const std::string& fileName);

// Two upper-case hexadecimal digits per byte, high half first.
std::string StrToHex(std::string_view s);
// The reverse; any other character raises "Invalid Hex character."; an odd last digit is checked,
// then dropped.
std::string HexToStr(std::string_view s);
