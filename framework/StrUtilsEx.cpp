/*
 * Small text helpers built on the platform runtime: joining words, adding path delimiters and file
 * extensions, reading one item of a delimited list through a string list, writing text or indented
 * XML to a file, and converting to and from hexadecimal text. The functions share no state, and
 * the semicolon, initializer-list and XML variants forward to the general ones.
 */
#include "framework/StrUtilsEx.h"

#include "platform/rtl/Classes.h"
#include "platform/rtl/StrHelpers.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XMLDoc.h"

std::string JoinWords(const std::vector<std::string>& words) {
    std::string out;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // The first word is kept even when it is empty or starts with a blank; {"a", "", " b",
        // "c"} gives "a", skips "", adds " b" with no extra blank, then " c", so "a b c".
        if (i == 0) {
            out = w;
            continue;
        }
        if (w.empty())
            continue;
        if (w.front() != ' ')
            out += ' ';
        out += w;
    }
    return out;
}

std::string JoinWords(std::initializer_list<std::string_view> words) {
    return JoinWords(std::vector<std::string>(words.begin(), words.end()));
}

std::string IncludeTrailingDelimiter(std::string_view path, char delimiter) {
    if (delimiter == '\0')
        // A backslash only for a path written with it alone; a bare name gets this system's "/".
        delimiter = path.find('/') == std::string_view::npos && path.find('\\') != std::string_view::npos
                        ? '\\'
                        : '/';
    std::string out(path);
    // An empty path stays empty rather than becoming "/"; "tmp" with '\0' holds no delimiter, gets
    // '/' and gives "tmp/".
    if (!out.empty() && out.back() != delimiter)
        out += delimiter;
    return out;
}

std::string AddFileExt(std::string_view fileName, std::string_view ext) {
    size_t lastSep = fileName.find_last_of("\\/:");
    size_t dot = fileName.rfind('.');
    // A dot counts only after the last separator, so "dir.d/file" gets ".txt" while ".profile" and
    // "name." are returned as they are.
    bool hasExt = dot != std::string_view::npos && (lastSep == std::string_view::npos || dot > lastSep);
    if (hasExt)
        return std::string(fileName);
    return Format("%s.%s", fileName, ext);
}

std::string GetDelimitedItem(std::string_view text, int index, char delimiter) {
    if (index < 0)
        RaiseListIndexError(index);
    TStringList items;
    items.SetStrictDelimiter(false);
    items.SetQuoteChar('"');
    items.SetDelimiter(delimiter);
    items.SetDelimitedText(text);
    return index < items.Count() ? items.Strings(index) : std::string();
}

std::string GetSemicolonItem(std::string_view text, int index) {
    return GetDelimitedItem(text, index, ';');
}

void SaveStringToFile(std::string_view s, const std::string& fileName) {
    WriteFileBytes(fileName, s);
}

void SaveXMLToFile(std::string_view xml, const std::string& fileName) {
    std::string formatted = FormatXMLData(xml);
    SaveStringToFile(formatted, fileName);
}

std::string StrToHex(std::string_view s) {
    return BinToHex(s);
}

std::string HexToStr(std::string_view s) {
    auto value = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        throw Exception("Invalid Hex character.");
    };
    std::string out;
    out.reserve(s.size() / 2);
    for (size_t i = 0; i < s.size(); ++i) {
        int v = value(s[i]);
        // Even positions start a byte from the high half, and odd positions OR the low half into
        // that byte, which exists because its even partner was pushed first; "4a" gives 0x40 and
        // then 0x4A.
        if (i % 2 == 0) {
            if (i + 1 == s.size())
                break; // the odd last digit: checked, then dropped
            out += static_cast<char>(v << 4);
        } else {
            out.back() = static_cast<char>(static_cast<unsigned char>(out.back()) | v);
        }
    }
    return out;
}
