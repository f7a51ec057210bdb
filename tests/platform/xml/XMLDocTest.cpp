/*
 * Tests FormatXMLData, which parses XML text and writes it back with one element per line,
 * indenting each nested level by the given string. Every successful result is formatted a second
 * time and must come out unchanged, so the output must be well formed and already in its final
 * layout. Failures come as EXMLDocError carrying a reason, a message that mentions the offset, and
 * an offset within the input.
 */
#include "platform/xml/XMLDoc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Two blanks per level and LF line ends keep the expected texts readable; the defaults use CR LF
// instead.
const TXMLFormatOptions kLf{"  ", "\n"};

struct FormatCase {
    const char* name;
    std::string input;
    std::string expected;
};

TEST(FormatXMLDataTest, IndentsElementsAndKeepsEverythingElse) {
    // Blank-only text between sibling elements is replaced by fresh indentation, but text that is
    // an element's sole content stays, blanks and all, and mixed content stays on one line. The
    // declaration keeps its values in order without the blank before ?>, attributes come out in
    // double quotes with inner quotes escaped, bytes are copied untranscoded, and an ampersand
    // that begins no valid reference is written as &amp;.
    const FormatCase cases[] = {
        {"data packet",
         "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
         "<FIELD attrname=\"Code\" fieldtype=\"string\" WIDTH=\"20\"/></FIELDS><PARAMS/></METADATA>"
         "<ROWDATA><ROW Code=\"A1\"><Lines><ROWLines ItemCode=\"X\"/></Lines></ROW></ROWDATA></DATAPACKET>",
         "<?xml version=\"1.0\" standalone=\"yes\"?>\n"
         "<DATAPACKET Version=\"2.0\">\n"
         "  <METADATA>\n"
         "    <FIELDS>\n"
         "      <FIELD attrname=\"Code\" fieldtype=\"string\" WIDTH=\"20\"/>\n"
         "    </FIELDS>\n"
         "    <PARAMS/>\n"
         "  </METADATA>\n"
         "  <ROWDATA>\n"
         "    <ROW Code=\"A1\">\n"
         "      <Lines>\n"
         "        <ROWLines ItemCode=\"X\"/>\n"
         "      </Lines>\n"
         "    </ROW>\n"
         "  </ROWDATA>\n"
         "</DATAPACKET>\n"},
        {"declaration values in their order",
         "<?xml version=\"1.1\" encoding=\"windows-1252\" standalone=\"no\" ?>\n\n<a/>",
         "<?xml version=\"1.1\" encoding=\"windows-1252\" standalone=\"no\"?>\n<a/>\n"},
        {"no declaration added", "<a><b/></a>", "<a>\n  <b/>\n</a>\n"},
        {"old indentation replaced", "<a>\n\t\t<b>\n      <c/>\n</b>   </a>",
         "<a>\n  <b>\n    <c/>\n  </b>\n</a>\n"},
        {"text with its blanks", "<a><b>  x  y  </b><c>   </c></a>",
         "<a>\n  <b>  x  y  </b>\n  <c>   </c>\n</a>\n"},
        {"multi-line text", "<a><b>line 1\nline 2\n</b></a>", "<a>\n  <b>line 1\nline 2\n</b>\n</a>\n"},
        {"mixed content on one line", "<a><p>Hi <b>you</b> <i>there</i>!</p></a>",
         "<a>\n  <p>Hi <b>you</b> <i>there</i>!</p>\n</a>\n"},
        {"comments, instructions and CDATA",
         "<!-- head --><?app go?><a><!--x--><b><![CDATA[<raw> & ]]></b></a>",
         "<!-- head -->\n<?app go?>\n<a>\n  <!--x-->\n  <b><![CDATA[<raw> & ]]></b>\n</a>\n"},
        {"escapes keep their values",
         "<a t='x &amp; \"y\" &lt; z' m=\"1&#13;&#10;2&#9;3\">1 &lt; 2 &amp;&amp; 3 &gt; 0 &#13;</a>",
         "<a t=\"x &amp; &quot;y&quot; &lt; z\" m=\"1&#13;&#10;2&#9;3\">1 &lt; 2 &amp;&amp; 3 &gt; 0 "
         "&#13;</a>\n"},
        {"bytes are not transcoded",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a n=\"caf\xe9\">\xc3\xa9t\xe9</a>",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a n=\"caf\xe9\">\xc3\xa9t\xe9</a>\n"},
        {"document type kept", "<!DOCTYPE a><a><b/></a>", "<!DOCTYPE a>\n<a>\n  <b/>\n</a>\n"},
        {"ampersands that begin no reference stay text", "<a t=\"&#;&#X41;&nbsp;&amp\">&#x;&#1a;</a>",
         "<a t=\"&amp;#;&amp;#X41;&amp;nbsp;&amp;amp\">&amp;#x;&amp;#1a;</a>\n"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string once = FormatXMLData(c.input, kLf);
        EXPECT_EQ(once, c.expected);
        // Idempotence shows the output is well formed and needs no further layout.
        EXPECT_EQ(FormatXMLData(once, kLf), once) << "formatting twice must change nothing";
    }
}

TEST(FormatXMLDataTest, DefaultsToTwoBlanksAndCrLf) {
    EXPECT_EQ(FormatXMLData("<?xml version=\"1.0\"?><a><b><c>t</c></b></a>"),
              "<?xml version=\"1.0\"?>\r\n<a>\r\n  <b>\r\n    <c>t</c>\r\n  </b>\r\n</a>\r\n");
    // Line ends inside text are the parser's (LF); the line breaks written are CR LF.
    EXPECT_EQ(FormatXMLData("<a>x\r\ny</a>"), "<a>x\ny</a>\r\n");
}

struct ErrorCase {
    const char* name;
    std::string input;
    // -1 means only the offset's range is checked, not its exact value.
    int64_t offset; // -1: any
};

TEST(FormatXMLDataTest, RefusesTextThatIsNotWellFormed) {
    // 3000 nested elements, which the formatter must refuse with an error like the other cases.
    std::string deep;
    for (int i = 0; i < 3000; ++i)
        deep += "<d>";
    for (int i = 0; i < 3000; ++i)
        deep += "</d>";
    // The fixed offsets: for a mismatched tag, 8 is the name in </c>, after the 6 bytes of <a><b>
    // and the two of </. For two roots, and for a NUL after the root, 4 is the first byte after
    // <a/>.
    const ErrorCase cases[] = {
        {"empty", "", -1},
        {"blanks only", "  \n ", -1},
        {"unclosed", "<a><b></b>", -1},
        {"mismatched", "<a><b></c></a>", 8},
        {"truncated packet", "<DATAPACKET Version=\"2.0\"><ROWDATA><ROW Code=\"A", -1},
        {"bad attribute", "<a x=1/>", -1},
        {"two roots", "<a/><b/>", 4},
        {"text outside the root", "<a/>tail", -1},
        {"a NUL after the root", std::string("<a/>\0<b/>", 9), 4},
        {"duplicate attribute", "<a x=\"1\" x=\"2\"/>", -1},
        {"plain text", "not xml at all", -1},
        {"late declaration", "<a/><?xml version=\"1.0\"?>", -1},
        {"very deep", deep, -1},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)FormatXMLData(c.input);
            ADD_FAILURE() << "no error";
        } catch (const EXMLDocError& e) {
            EXPECT_FALSE(e.Reason().empty());
            EXPECT_NE(e.Message().find("offset"), std::string::npos) << e.Message();
            EXPECT_GE(e.Offset(), 0);
            // The offset may equal the input length when the input ends too early, but it never
            // exceeds it.
            EXPECT_LE(e.Offset(), static_cast<int64_t>(c.input.size()));
            if (c.offset >= 0) {
                EXPECT_EQ(e.Offset(), c.offset) << e.Message();
            }
        }
    }
}

} // namespace

namespace {

// Whatever references or bytes come in, what goes out is XML 1.0: the rest becomes U+FFFD.
TEST(FormatXMLDataTest, WritesWhatXmlCannotHoldAsReplacementCharacters) {
    // The UTF-8 encoding of U+FFFD.
    const std::string r = "\xEF\xBF\xBD";
    // References to characters XML 1.0 cannot hold (controls other than tab, LF and CR, NUL,
    // surrogates, non-characters, values past U+10FFFF) and raw bytes that are not valid UTF-8
    // each become one U+FFFD; a lone \xC3 before a blank is one replacement while \xC3\xA9 stays.
    // A replaced NUL never cuts the value short, and in an ISO-8859-1 document it comes out as a
    // question mark instead.
    const FormatCase cases[] = {
        {"references to control characters", "<a t=\"x&#11;y&#1;\">v&#11;w&#9;</a>",
         "<a t=\"x" + r + "y" + r + "\">v" + r + "w\t</a>\n"},
        {"raw bytes that are not UTF-8", "<a t=\"\xFF\xFE\">k\xC3 \xC3\xA9</a>",
         "<a t=\"" + r + r + "\">k" + r + " \xC3\xA9</a>\n"},
        {"non-characters, CDATA and comments", "<a><![CDATA[c\x0B]]><!--m\x01--><b>&#xFFFE;</b></a>",
         "<a><![CDATA[c" + r + "]]><!--m" + r + "--><b>" + r + "</b></a>\n"},
        {"a NUL reference replaced, the value not cut", "<ROW DocNo=\"JV-A&#0;NUL\"/>",
         "<ROW DocNo=\"JV-A" + r + "NUL\"/>\n"},
        {"NUL references in text", "<a>x&#00;y&#x0;z&#0;</a>", "<a>x" + r + "y" + r + "z" + r + "</a>\n"},
        {"raw NUL bytes", std::string("<a t=\"x\0y\">v\0w</a>", 18),
         "<a t=\"x" + r + "y\">v" + r + "w</a>\n"},
        {"references past Unicode and to surrogates", "<a t=\"&#x110000;&#99999999999;&#xD800;\"/>",
         "<a t=\"" + r + r + r + "\"/>\n"},
        {"a NUL in a document of another encoding",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a n=\"x&#0;y\">caf\xe9&#0;</a>",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a n=\"x?y\">caf\xe9?</a>\n"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = FormatXMLData(c.input, kLf);
        EXPECT_EQ(out, c.expected);
        // Formatting the result again must give it back unchanged, so the replacement characters
        // are themselves well formed.
        EXPECT_EQ(FormatXMLData(out, kLf), out) << "the result reads back as it was written";
    }
}

} // namespace
