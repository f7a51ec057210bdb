#include "platform/xml/XMLDoc.h"

#include "platform/rtl/StrHelpers.h"
#include "platform/rtl/XmlChars.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <utility>

EXMLDocError::EXMLDocError(std::string reason, int64_t offset)
    : Exception(Format("XML is not well-formed: %s at offset %d", reason, offset)),
      reason_(std::move(reason)), offset_(offset) {}

namespace {

// Comments, processing instructions, CDATA and the document type are kept; whitespace-only text
// is kept too, so that text inside mixed content survives exactly. Line ends are normalised and
// attribute whitespace converted as every conforming parser does.
// References are left in the text and decoded by the writer: the parser's strings end at a NUL,
// so it would cut a value holding "&#0;" there without a word.
constexpr unsigned kParseOptions = (pugi::parse_default & ~pugi::parse_escapes) | pugi::parse_declaration |
                                   pugi::parse_doctype | pugi::parse_pi | pugi::parse_comments |
                                   pugi::parse_ws_pcdata |
                                   pugi::parse_fragment; // keeps stray top-level text, so it can be refused

constexpr int kMaxDepth = 2000;

bool IsBlank(const char* s) {
    for (; *s; ++s)
        if (*s != ' ' && *s != '\t' && *s != '\n' && *s != '\r')
            return false;
    return true;
}

// Where a node begins in the text; the parser's offset of an element is that of its name.
int64_t OffsetOf(const pugi::xml_node& node) {
    const auto offset = static_cast<int64_t>(node.offset_debug());
    return node.type() == pugi::node_element && offset > 0 ? offset - 1 : offset;
}

// What well-formedness needs beyond what the parser checks: one root element, no text outside
// it, no attribute twice on one element.
void CheckWellFormed(const pugi::xml_document& doc) {
    int roots = 0;
    bool markupSeen = false;
    for (pugi::xml_node child : doc.children()) {
        if (child.type() == pugi::node_declaration && markupSeen)
            throw EXMLDocError("XML declaration not at the start", OffsetOf(child));
        if (child.type() != pugi::node_pcdata)
            markupSeen = true;
        if (child.type() == pugi::node_element) {
            if (++roots > 1)
                throw EXMLDocError("more than one root element", OffsetOf(child));
        } else if ((child.type() == pugi::node_pcdata && !IsBlank(child.value())) ||
                   child.type() == pugi::node_cdata) {
            throw EXMLDocError("text outside the root element", OffsetOf(child));
        }
    }
    if (roots == 0)
        throw EXMLDocError("no root element", 0);
    // Iterative walk; the writer recurses, so nesting is bounded here.
    int depth = 0;
    for (pugi::xml_node node = doc.document_element(); node;) {
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
            for (pugi::xml_attribute b = a.next_attribute(); b; b = b.next_attribute())
                if (std::strcmp(a.name(), b.name()) == 0)
                    throw EXMLDocError(Format("duplicate attribute \"%s\"", a.name()), OffsetOf(node));
        if (pugi::xml_node first = node.first_child(); first) {
            if (++depth > kMaxDepth)
                throw EXMLDocError(Format("elements nested deeper than %d levels", kMaxDepth),
                                   OffsetOf(first));
            node = first;
            continue;
        }
        while (node && node != doc && !node.next_sibling()) {
            node = node.parent();
            --depth;
        }
        node = node == doc ? pugi::xml_node() : node.next_sibling();
    }
}

// The length of the reference at s (which begins with '&') and in c the character it stands for;
// 0 when the text there is none, which then stands as written. The references the parser would
// decode: the five named ones, "&#" decimal and "&#x" hexadecimal digits.
size_t ReferenceAt(const char* s, uint32_t& c) {
    static const std::pair<std::string_view, char> named[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& [text, character] : named)
        if (std::strncmp(s, text.data(), text.size()) == 0) {
            c = static_cast<unsigned char>(character);
            return text.size();
        }
    if (s[1] != '#')
        return 0;
    const bool hex = s[2] == 'x';
    const char* p = s + (hex ? 3 : 2);
    const char* digits = p;
    uint32_t value = 0;
    for (;; ++p) {
        int d = *p >= '0' && *p <= '9'          ? *p - '0'
                : hex && *p >= 'a' && *p <= 'f' ? *p - 'a' + 10
                : hex && *p >= 'A' && *p <= 'F' ? *p - 'A' + 10
                                                : -1;
        if (d < 0)
            break;
        // Past Unicode's range it stays there, a character no text may hold.
        value = std::min<uint32_t>(value * (hex ? 16 : 10) + static_cast<uint32_t>(d), 0x110000);
    }
    if (p == digits || *p != ';')
        return 0;
    c = value;
    return static_cast<size_t>(p + 1 - s);
}

// The text with each reference replaced by the character it stands for.
void AppendDecoded(std::string& out, const char* s) {
    for (;;) {
        const char* amp = std::strchr(s, '&');
        if (!amp) {
            out += s;
            return;
        }
        out.append(s, static_cast<size_t>(amp - s));
        uint32_t c = 0;
        const size_t length = ReferenceAt(amp, c);
        if (length == 0) {
            out += '&';
            s = amp + 1;
        } else {
            AppendUtf8(out, c);
            s = amp + length;
        }
    }
}

class TWriter {
public:
    TWriter(std::string& out, const TXMLFormatOptions& options) : out_(out), options_(options) {}

    void Document(const pugi::xml_document& doc) {
        for (pugi::xml_node child : doc.children()) {
            switch (child.type()) {
            case pugi::node_declaration: {
                std::string encoding;
                AppendDecoded(encoding, child.attribute("encoding").value());
                utf8_ = encoding.empty() || SameText(encoding, "UTF-8") || SameText(encoding, "UTF8");
                out_ += "<?xml";
                for (pugi::xml_attribute a : child.attributes())
                    Attribute(a);
                out_ += "?>";
                out_ += options_.LineBreak;
                break;
            }
            case pugi::node_doctype:
                out_ += "<!DOCTYPE ";
                Raw(child.value());
                out_ += '>';
                out_ += options_.LineBreak;
                break;
            case pugi::node_pcdata:
                break; // blanks between top-level nodes
            default:
                Block(child, 0);
            }
        }
    }

private:
    std::string& out_;
    const TXMLFormatOptions& options_;
    bool utf8_ = true;
    std::string decoded_; // the text being written, its references decoded

    static bool HoldsMarkup(const pugi::xml_node& node) {
        for (pugi::xml_node c : node.children())
            if (c.type() == pugi::node_element || c.type() == pugi::node_comment || c.type() == pugi::node_pi)
                return true;
        return false;
    }
    static bool HoldsText(const pugi::xml_node& node) {
        for (pugi::xml_node c : node.children())
            if (c.type() == pugi::node_cdata || (c.type() == pugi::node_pcdata && !IsBlank(c.value())))
                return true;
        return false;
    }

    // What XML 1.0 cannot hold (a control character a reference brought in, a byte sequence that
    // is not UTF-8) is written as U+FFFD, so the result is well-formed whatever came in.
    void Raw(const char* s) { Chars(s); }

    // A document declared in another encoding keeps its bytes, which are that encoding's
    // characters; only control characters, which no encoding may carry, become "?" there.
    void Chars(std::string_view s) {
        if (utf8_) {
            AppendXmlChars(out_, s);
            return;
        }
        for (char c : s)
            out_ += static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r' ? '?' : c;
    }

    // How a character of a text is written when it cannot stand as itself; nullptr when it can.
    static const char* EscapeOf(unsigned char c, bool attribute) {
        switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        // A raw CR would be folded into the line end by the next reader.
        case '\r':
            return "&#13;";
        case '"':
            return attribute ? "&quot;" : nullptr;
        // Raw whitespace in an attribute reads back as a blank.
        case '\n':
            return attribute ? "&#10;" : nullptr;
        case '\t':
            return attribute ? "&#9;" : nullptr;
        default:
            return nullptr;
        }
    }

    // A text as parsed, its references still in it: each is written as the character it stands
    // for, so a NUL, like any character XML cannot hold, becomes U+FFFD instead of ending the text.
    void Text(const char* s, bool attribute) {
        decoded_.clear();
        AppendDecoded(decoded_, s);
        const std::string_view text = decoded_;
        size_t run = 0; // start of the bytes not yet written
        for (size_t i = 0; i < text.size(); ++i) {
            if (const char* rep = EscapeOf(static_cast<unsigned char>(text[i]), attribute)) {
                Chars(text.substr(run, i - run));
                out_ += rep;
                run = i + 1;
            }
        }
        Chars(text.substr(run));
    }

    void Attribute(const pugi::xml_attribute& a) {
        out_ += ' ';
        Raw(a.name());
        out_ += "=\"";
        Text(a.value(), true);
        out_ += '"';
    }

    void StartTag(const pugi::xml_node& node) {
        out_ += '<';
        Raw(node.name());
        for (pugi::xml_attribute a : node.attributes())
            Attribute(a);
    }

    // A node exactly as parsed, with nothing added between its parts.
    void Inline(const pugi::xml_node& node) {
        switch (node.type()) {
        case pugi::node_element:
            StartTag(node);
            if (!node.first_child()) {
                out_ += "/>";
                return;
            }
            out_ += '>';
            for (pugi::xml_node c : node.children())
                Inline(c);
            out_ += "</";
            Raw(node.name());
            out_ += '>';
            break;
        case pugi::node_pcdata:
            Text(node.value(), false);
            break;
        case pugi::node_cdata:
            out_ += "<![CDATA[";
            Raw(node.value());
            out_ += "]]>";
            break;
        case pugi::node_comment:
            out_ += "<!--";
            Raw(node.value());
            out_ += "-->";
            break;
        case pugi::node_pi:
            out_ += "<?";
            Raw(node.name());
            if (*node.value()) {
                out_ += ' ';
                Raw(node.value());
            }
            out_ += "?>";
            break;
        default:
            break;
        }
    }

    void Pad(int depth) {
        for (int i = 0; i < depth; ++i)
            out_ += options_.Indent;
    }

    // One node on its own line(s) at the given depth.
    void Block(const pugi::xml_node& node, int depth) {
        Pad(depth);
        if (node.type() != pugi::node_element || !HoldsMarkup(node) || HoldsText(node)) {
            Inline(node);
            out_ += options_.LineBreak;
            return;
        }
        StartTag(node);
        out_ += '>';
        out_ += options_.LineBreak;
        for (pugi::xml_node c : node.children())
            if (c.type() != pugi::node_pcdata) // blanks only, as HoldsText said
                Block(c, depth + 1);
        Pad(depth);
        out_ += "</";
        Raw(node.name());
        out_ += '>';
        out_ += options_.LineBreak;
    }
};

} // namespace

std::string FormatXMLData(std::string_view xml, const TXMLFormatOptions& options) {
    // The parser's text ends at a raw NUL too. Another control character stands in for it: the
    // writer puts both alike, as U+FFFD, and nothing after it is lost.
    std::string withoutNul;
    if (xml.find('\0') != std::string_view::npos) {
        withoutNul.assign(xml);
        std::replace(withoutNul.begin(), withoutNul.end(), '\0', '\x01');
        xml = withoutNul;
    }
    pugi::xml_document doc;
    pugi::xml_parse_result result =
        doc.load_buffer(xml.data(), xml.size(), kParseOptions, pugi::encoding_utf8);
    if (!result)
        throw EXMLDocError(result.description(), static_cast<int64_t>(result.offset));
    CheckWellFormed(doc);
    std::string out;
    out.reserve(xml.size() + xml.size() / 4);
    TWriter(out, options).Document(doc);
    return out;
}
