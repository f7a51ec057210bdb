#include "platform/xml/XMLDoc.h"

#include "platform/rtl/XmlChars.h"

#include <pugixml.hpp>

#include <cstring>

EXMLDocError::EXMLDocError(std::string reason, int64_t offset)
    : Exception(Format("XML is not well-formed: %s at offset %d", reason, offset)),
      reason_(std::move(reason)), offset_(offset) {}

namespace {

// Comments, processing instructions, CDATA and the document type are kept; whitespace-only text
// is kept too, so that text inside mixed content survives exactly. Line ends are normalised and
// attribute whitespace converted as every conforming parser does.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype |
                                   pugi::parse_pi | pugi::parse_comments | pugi::parse_ws_pcdata |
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

class TWriter {
public:
    TWriter(std::string& out, const TXMLFormatOptions& options) : out_(out), options_(options) {}

    void Document(const pugi::xml_document& doc) {
        for (pugi::xml_node child : doc.children()) {
            switch (child.type()) {
            case pugi::node_declaration: {
                const std::string encoding = child.attribute("encoding").value();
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

    void Text(const char* s, bool attribute) {
        const char* run = s; // start of the bytes not yet written
        for (; *s; ++s) {
            const char* rep = nullptr;
            switch (*s) {
            case '&':
                rep = "&amp;";
                break;
            case '<':
                rep = "&lt;";
                break;
            case '>':
                rep = "&gt;";
                break;
            // A raw CR would be folded into the line end by the next reader.
            case '\r':
                rep = "&#13;";
                break;
            case '"':
                rep = attribute ? "&quot;" : nullptr;
                break;
            // Raw whitespace in an attribute reads back as a blank.
            case '\n':
                rep = attribute ? "&#10;" : nullptr;
                break;
            case '\t':
                rep = attribute ? "&#9;" : nullptr;
                break;
            default:
                break;
            }
            if (rep) {
                Chars(std::string_view(run, static_cast<size_t>(s - run)));
                out_ += rep;
                run = s + 1;
            }
        }
        Chars(std::string_view(run, static_cast<size_t>(s - run)));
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
