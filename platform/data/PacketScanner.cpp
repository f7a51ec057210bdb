/*
 * Implements the pull reader declared beside it as a cursor pos_ over the caller's text. open_
 * holds the names of elements whose start tags are closed but whose end tags have not yet been
 * read. Root opens the document element. NextAttribute reads one attribute per call while inTag_
 * is set; at '>' it pushes the name onto open_, and at '/>' it sets empty_. NextChild first drains
 * any leftover attributes, then either opens the next child or consumes the matching end tag.
 * Names and plain attribute values are views into the text, and only values that need replacing
 * are copied into scratch_; any fault raises EDBClient with the current offset.
 */
#include "platform/data/PacketScanner.h"

#include "platform/data/DB.h"
#include "platform/rtl/StrHelpers.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Deep enough for any packet the loader accepts (it refuses nesting deeper than 32 levels itself),
// shallow enough that a hostile text cannot make the stack of open elements grow without end.
constexpr size_t kMaxOpenElements = 256;

// Character classes of names: 1 may start a name, 2 may follow within one.
struct TNameClasses {
    // Indexed by byte value, each entry is a small bit set: 'A' holds 3 (may start and may
    // continue), '7' and '-' hold 2, and '=' holds 0. Every byte from 0x80 up holds 3, so the
    // UTF-8 bytes of a non-ASCII name pass without being decoded.
    unsigned char cls[256] = {};
    constexpr TNameClasses() {
        for (int c = 0; c < 256; ++c) {
            bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
            bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
            cls[c] = static_cast<unsigned char>((start ? 1 : 0) | (start || other ? 2 : 0));
        }
    }
};
// Built at compile time, so ReadName and NextAttribute index a ready table.
constexpr TNameClasses kNames;

// Characters that end the plain run of an attribute value.
struct TValueStops {
    // The quote that opened the value ends it, while the other quote is copied into it. '&' starts
    // a reference, '<' is refused, and tab and line ends become blanks. NUL also ends the plain
    // run, and the byte loop then copies it as it is.
    bool stop[256] = {};
    constexpr TValueStops() {
        for (unsigned char c : {'"', '\'', '&', '<', '\t', '\n', '\r', '\0'})
            stop[c] = true;
    }
};
constexpr TValueStops kValueStops;

// The first stop at or after `i`. Most values are short and plain: sixteen bytes are tried at once.
size_t PlainRunEnd(const char* p, size_t i, size_t n) {
#ifdef __SSE2__
    // Each constant is one byte repeated sixteen times, compared lane by lane against the loaded
    // block.
    const __m128i quot = _mm_set1_epi8('"'), apos = _mm_set1_epi8('\''), amp = _mm_set1_epi8('&');
    const __m128i lt = _mm_set1_epi8('<'), control = _mm_set1_epi8(0x1F);
    // Only whole blocks are loaded, so no read passes n; a tail of fewer than sixteen bytes goes
    // to the byte loop below.
    while (i + 16 <= n) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // Every control character counts as a stop here; the loop below sorts out which stop it is.
        __m128i low = _mm_cmpeq_epi8(_mm_max_epu8(v, control), control);
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quot), _mm_cmpeq_epi8(v, apos)),
                                   _mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, lt)));
        // One bit per byte of the block; the lowest set bit marks the first candidate stop.
        int mask = _mm_movemask_epi8(_mm_or_si128(hit, low));
        if (!mask) {
            i += 16;
            continue;
        }
        // Example: a stop in the fourth byte gives mask 0b1000, ctz 3, and i moves three bytes on.
        i += static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        unsigned char c = static_cast<unsigned char>(p[i]);
        // Quotes, '&', '<', tab, line ends and NUL end the run. Any other control character is
        // plain text, so the scan steps past it and loads the next block from the following byte.
        if (c >= 0x20 || kValueStops.stop[c])
            return i;
        ++i;
    }
#endif
    // Scalar form of the same test, used for the tail and for builds without SSE2.
    while (i < n && !kValueStops.stop[static_cast<unsigned char>(p[i])])
        ++i;
    return i;
}

// Replaces the reference at the start of `s` (which begins with '&'); returns the characters it took,
// or 0 for a text that is no reference, which then stands as written.
size_t DecodeReference(std::string_view s, std::string& out) {
    // Example: '&#x41;' has its ';' at index 5 and passes. An '&' with no ';' within the next
    // twelve characters stands as written.
    size_t semi = s.find(';', 1);
    if (semi == std::string_view::npos || semi > 12)
        return 0;
    std::string_view ref = s.substr(1, semi - 1);
    static const std::pair<std::string_view, char> named[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
    // Only the five predefined XML entities are known; any other name returns 0.
    for (const auto& [n, c] : named)
        if (ref == n) {
            out += c;
            return semi + 1;
        }
    if (ref.size() < 2 || ref[0] != '#')
        return 0;
    // Only a lowercase 'x' marks hex, so in '&#X41;' the 'X' fails as a digit and the text stands
    // as written.
    bool hex = ref[1] == 'x';
    std::string_view digits = ref.substr(hex ? 2 : 1);
    if (digits.empty())
        return 0;
    unsigned long cp = 0;
    for (char c : digits) {
        int d = c >= '0' && c <= '9'           ? c - '0'
                : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                              : -1;
        if (d < 0)
            return 0;
        cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(d);
        // Checked after each digit, so a long run of digits stops before cp can overflow;
        // '&#x110000;' returns 0 at its last digit.
        if (cp > 0x10FFFF)
            return 0;
    }
    // Trace of '&#x41;': digits '41' give 4*16+1 = 65, so 'A' is appended and 6 is returned.
    AppendUtf8(out, static_cast<uint32_t>(cp));
    return semi + 1;
}

} // namespace

TPacketScanner::TPacketScanner(std::string_view text) : text_(text) {
    // A UTF-8 byte order mark is passed over, and offsets in messages still count from the first
    // byte of the text.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF")
        pos_ = 3;
}

void TPacketScanner::Fail(const std::string& what) const {
    // The reported offset is pos_ at the time of the call, which is why callers move pos_ back to
    // the faulty spot before failing.
    throw EDBClient("Invalid data packet: not well-formed XML (" + what + " at offset " + std::to_string(pos_) +
                    ")");
}

std::string_view TPacketScanner::ReadName() {
    size_t start = pos_;
    // Only the first byte needs bit 1 and later bytes need bit 2, so '1a' fails while 'a1' is a
    // name.
    if (AtEnd() || !(kNames.cls[static_cast<unsigned char>(text_[pos_])] & 1))
        Fail("a name was expected");
    const char* p = text_.data();
    const size_t n = text_.size();
    size_t i = pos_ + 1;
    while (i < n && (kNames.cls[static_cast<unsigned char>(p[i])] & 2))
        ++i;
    pos_ = i;
    return text_.substr(start, pos_ - start);
}

void TPacketScanner::SkipComment() {
    // The search starts after '<!--', so '<!-->' is not taken as closed by its own dashes.
    size_t end = text_.find("-->", pos_ + 4);
    if (end == std::string_view::npos)
        Fail("a comment is not closed");
    pos_ = end + 3;
}

void TPacketScanner::SkipInstruction() {
    // The search starts after '<?', so '<?>' cannot close itself.
    size_t end = text_.find("?>", pos_ + 2);
    if (end == std::string_view::npos)
        Fail("a processing instruction is not closed");
    pos_ = end + 2;
}

void TPacketScanner::SkipCData() {
    // The search starts past the nine characters of '<![CDATA['; the section's content is dropped,
    // not returned.
    size_t end = text_.find("]]>", pos_ + 9);
    if (end == std::string_view::npos)
        Fail("a CDATA section is not closed");
    pos_ = end + 3;
}

void TPacketScanner::SkipDocType() {
    // Brackets of an internal subset may hold '>' of their own; quoted texts may hold either.
    int depth = 0;
    char quote = 0;
    // Scanning starts after '<!DOCTYPE'; the first '>' outside quotes and outside brackets ends
    // it.
    for (size_t i = pos_ + 9; i < text_.size(); ++i) {
        char c = text_[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            // A surplus ']' drives depth below zero, and a following '>' still closes the
            // declaration.
            --depth;
        } else if (c == '>' && depth <= 0) {
            pos_ = i + 1;
            return;
        }
    }
    Fail("the DOCTYPE is not closed");
}

// Passes over text (inside an element) or blanks (outside), comments and instructions, and stops at
// the '<' of a tag, at other text outside the root, or at the end.
void TPacketScanner::SkipMisc(bool inElement) {
    for (;;) {
        // Character data between elements is not returned: memchr jumps straight to the next '<'
        // or to the end.
        if (inElement) {
            if (pos_ < text_.size() && text_[pos_] == '<' && pos_ + 1 < text_.size() && text_[pos_ + 1] != '!' &&
                text_[pos_ + 1] != '?')
                return; // the usual case: the next tag follows at once
            const void* lt = std::memchr(text_.data() + pos_, '<', text_.size() - pos_);
            pos_ = lt ? static_cast<size_t>(static_cast<const char*>(lt) - text_.data()) : text_.size();
        } else {
            SkipBlanks();
        }
        // Outside an element, a byte that is neither a blank nor '<' stops the loop, and Root or
        // End then report it as stray text.
        if (AtEnd() || text_[pos_] != '<')
            return;
        std::string_view rest = text_.substr(pos_);
        // CDATA is passed over only inside an element, and a DOCTYPE only when no element is open.
        // Any other '<!' raises, and a start or end tag returns to the caller.
        if (rest.substr(0, 4) == "<!--")
            SkipComment();
        else if (rest.substr(0, 2) == "<?")
            SkipInstruction();
        else if (inElement && rest.substr(0, 9) == "<![CDATA[")
            SkipCData();
        else if (!inElement && open_.empty() && rest.substr(0, 9) == "<!DOCTYPE")
            SkipDocType();
        else if (rest.substr(0, 2) == "<!")
            Fail("a markup declaration is out of place");
        else
            return;
    }
}

bool TPacketScanner::Root() {
    // A missing element raises EDBClient, so every return is true.
    SkipMisc(false);
    if (AtEnd())
        Fail("no document element found");
    if (text_[pos_] != '<')
        Fail("text before the root element");
    ++pos_;
    name_ = ReadName();
    // The element is pushed onto open_ only once the '>' of its start tag is read by
    // NextAttribute.
    inTag_ = true;
    empty_ = false;
    return true;
}

bool TPacketScanner::NextAttribute(std::string_view& name, std::string_view& value, std::string_view expected,
                                   bool* wasExpected) {
    if (wasExpected)
        *wasExpected = false;
    if (!inTag_)
        return false;
    size_t before = pos_;
    // `before` records where blanks began, so the check below can tell whether any were skipped.
    SkipBlanks();
    if (AtEnd())
        Fail("the start tag <" + std::string(name_) + "> is not closed");
    char c = text_[pos_];
    if (c == '/' || c == '>') {
        if (c == '/') {
            if (pos_ + 1 >= text_.size() || text_[pos_ + 1] != '>')
                Fail("'/' is not followed by '>'");
            pos_ += 2;
            empty_ = true;
        } else {
            ++pos_;
            // The depth limit is checked only when an element is pushed; an element written with
            // '/>' never adds to open_.
            if (open_.size() >= kMaxOpenElements)
                Fail("elements nest deeper than " + std::to_string(kMaxOpenElements) + " levels");
            open_.push_back(name_);
            empty_ = false;
        }
        inTag_ = false;
        return false;
    }
    // Example: in '<a b="1"c="2">' the scan fails at 'c', since no blank separates it from the
    // previous value.
    if (pos_ == before)
        Fail("attributes must be parted by blanks");
    const size_t len = expected.size();
    // The shortcut takes the expected name only when the byte after it cannot continue a name, so
    // an expected 'Name' does not match 'Names'. The bound keeps that byte inside the text.
    if (len && pos_ + len < text_.size() && SameBytes(text_.substr(pos_, len), expected) &&
        !(kNames.cls[static_cast<unsigned char>(text_[pos_ + len])] & 2)) {
        name = text_.substr(pos_, len);
        pos_ += len;
        if (wasExpected)
            *wasExpected = true;
    } else {
        name = ReadName();
    }
    SkipBlanks();
    if (AtEnd() || text_[pos_] != '=')
        Fail("attribute '" + std::string(name) + "' has no '='");
    ++pos_;
    SkipBlanks();
    if (AtEnd() || (text_[pos_] != '"' && text_[pos_] != '\''))
        Fail("the value of attribute '" + std::string(name) + "' is not quoted");
    const char quote = text_[pos_++];
    const size_t start = pos_;
    const char* p = text_.data();
    const size_t n = text_.size();
    // Fast path: when the first stop is the closing quote, the value is a view into the text and
    // nothing is copied.
    size_t i = PlainRunEnd(p, start, n);
    if (i < n && p[i] == quote) {
        value = text_.substr(start, i - start);
        pos_ = i + 1;
        return true;
    }
    // Something to replace: references, or line ends and tabs, which read as blanks.
    scratch_.assign(p + start, i - start);
    // The plain run already scanned is copied once; the loop then goes byte by byte to the closing
    // quote.
    for (;;) {
        if (i >= n) {
            pos_ = i;
            Fail("the value of attribute '" + std::string(name) + "' is not closed");
        }
        char ch = p[i];
        // Only the quote that opened the value closes it; the other quote character is kept in the
        // value.
        if (ch == quote)
            break;
        if (ch == '<') {
            pos_ = i;
            Fail("'<' in the value of attribute '" + std::string(name) + "'");
        }
        // An '&' that starts no reference is kept as a literal '&', and the scan goes on after it.
        if (ch == '&') {
            size_t took = DecodeReference(text_.substr(i), scratch_);
            if (took) {
                i += took;
                continue;
            }
            scratch_ += '&';
        } else if (ch == '\r') {
            // CR LF counts as one blank, so 'a', CR, LF, 'b' reads as 'a b'. A lone CR, LF or tab
            // also gives one blank each.
            scratch_ += ' ';
            if (i + 1 < n && p[i + 1] == '\n')
                ++i;
        } else if (ch == '\t' || ch == '\n') {
            scratch_ += ' ';
        } else {
            scratch_ += ch;
        }
        ++i;
    }
    // The value points into scratch_, so the next attribute that needs decoding overwrites it.
    value = scratch_;
    pos_ = i + 1;
    return true;
}

// Reads and drops the remaining attributes, so pos_ passes the tag end and open_ or empty_
// reflects how the tag closed.
void TPacketScanner::FinishStartTag() {
    std::string_view n, v;
    while (NextAttribute(n, v)) {
    }
}

void TPacketScanner::ReadEndTag() {
    // Skips '</'. NextChild calls this only when open_ is not empty.
    pos_ += 2;
    size_t at = pos_;
    std::string_view n = ReadName();
    if (n != open_.back()) {
        // The offset reported is that of the wrong name, not of the text after it.
        pos_ = at;
        Fail("the end tag </" + std::string(n) + "> does not close <" + std::string(open_.back()) + ">");
    }
    SkipBlanks();
    if (AtEnd() || text_[pos_] != '>')
        Fail("the end tag </" + std::string(n) + "> is not closed");
    ++pos_;
    // Popping comes last, so open_.back() stays valid for the messages above.
    open_.pop_back();
}

bool TPacketScanner::NextChild() {
    // Attributes a caller left unread are consumed here, so children can be walked without reading
    // every attribute.
    if (inTag_)
        FinishStartTag();
    // An element written with '/>' has no children: the first call reports that and clears the
    // flag.
    if (empty_) {
        empty_ = false;
        return false;
    }
    if (open_.empty())
        return false;
    SkipMisc(true);
    if (AtEnd())
        Fail("the element <" + std::string(open_.back()) + "> is not closed");
    // '</' closes the current element; otherwise the '<' after SkipMisc starts a child's start
    // tag.
    if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
        ReadEndTag();
        return false;
    }
    ++pos_;
    name_ = ReadName();
    inTag_ = true;
    return true;
}

void TPacketScanner::SkipElement() {
    if (inTag_)
        FinishStartTag();
    if (empty_) {
        empty_ = false;
        return;
    }
    // The count includes the element being skipped, so the loop ends once its own end tag pops it.
    // Trace of '<a><b/></a>' with a just opened: depth is 1, b opens and closes at once, then
    // '</a>' pops a and open_.size() drops to 0.
    const size_t depth = open_.size();
    while (open_.size() >= depth && depth > 0) {
        if (NextChild()) {
            FinishStartTag();
            // A child written '<x/>' sets empty_, which must be cleared here because NextChild is
            // never asked about that child's children.
            empty_ = false;
        }
    }
}

void TPacketScanner::End() {
    // Only blanks, comments and instructions may remain. A '<' would start a second root, and
    // anything else is stray text.
    SkipMisc(false);
    if (AtEnd())
        return;
    if (text_[pos_] == '<')
        Fail("a second root element");
    Fail("text after the root element");
}
