#pragma once
// Readable text from a rich-text file: control words and the groups that hold no text (font and
// colour tables, style sheets, pictures, ignorable destinations) are dropped; paragraph and line
// breaks become line feeds, tabs stay, escaped and Unicode characters become UTF-8. A damaged
// file gives whatever could be read; text that is not rich text at all comes back as it is.

#include <string>
#include <string_view>

std::string RtfToPlainText(std::string_view rtf);
// The same text as HTML that keeps bold, italic and underline, with line breaks as <br>; characters
// that mean something in HTML are escaped.
std::string RtfToHtml(std::string_view rtf);
