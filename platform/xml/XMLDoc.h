#pragma once
// XML formatting: a text is parsed and written back indented, one element per line.

#include "platform/rtl/SysUtils.h"

#include <cstdint>
#include <string>
#include <string_view>

// Raised for text that is not well-formed XML; carries the parser's reason and the byte offset
// into the given text where it stopped.
class EXMLDocError : public Exception {
public:
    EXMLDocError(std::string reason, int64_t offset);
    const char* ClassName() const override { return "EXMLDocError"; }
    const std::string& Reason() const { return reason_; }
    int64_t Offset() const { return offset_; }

private:
    std::string reason_;
    int64_t offset_;
};

struct TXMLFormatOptions {
    std::string Indent = "  ";      // one level
    std::string LineBreak = "\r\n"; // after every line, the last one included
};

// Re-writes XML with every element on a line of its own and nested elements indented one level
// per depth. The declaration is written back with its version, encoding and standalone values as
// they were; comments, processing instructions and the document type stay where they stood.
// Text is never touched: an element holding only text, or text mixed with elements, is written
// on one line exactly as parsed, so no blank is added to or removed from any text.
// Bytes are taken as they come (no transcoding), except what XML 1.0 cannot hold, a control
// character (raw or given as a reference, NUL among them) or a byte sequence that is not UTF-8: it is
// written, never cut, as U+FFFD ("?" for a control character in a document declared in another
// encoding, whose bytes are kept), so the result is always well-formed. Raises EXMLDocError when
// the text is not well-formed, before anything is returned.
std::string FormatXMLData(std::string_view xml, const TXMLFormatOptions& options = {});
