/*
 * Checks UTF-8 text against the XML 1.0 character set. Utf8SequenceAt decodes one well-formed
 * sequence, IsXmlChar tests the decoded code point, and AppendXmlChars walks the text with both.
 * Runs of accepted bytes are copied whole, and each rejected sequence or stray byte gets one
 * replacement character.
 */
#include "platform/rtl/XmlChars.h"

size_t Utf8SequenceAt(std::string_view text, size_t at, char32_t* codePoint) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length;
    char32_t c;
    // Leads 0xC0 and 0xC1 can only begin overlong two-byte forms, so the two-byte range starts at
    // 0xC2. Continuation bytes 0x80 to 0xBF, and leads above 0xF4, fall to the final else and give
    // 0.
    if (lead < 0x80) {
        length = 1;
        c = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        return 0;
    }
    // The check subtracts rather than adds, so at plus length cannot overflow. Callers must pass
    // an at that indexes a byte of text, since byte(at) is read first.
    if (text.size() - at < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond Unicode's range.
    if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    // The code point is written only for a sequence that passed every check, so on a 0 result the
    // caller's value is untouched.
    if (codePoint)
        *codePoint = c;
    return length;
}

bool IsXmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

size_t AppendXmlChars(std::string& out, std::string_view text) {
    size_t replaced = 0;
    size_t run = 0; // start of the bytes not yet appended
    for (size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const size_t length = Utf8SequenceAt(text, i, &c);
        if (length != 0 && IsXmlChar(c)) {
            i += length;
            continue;
        }
        // For "a\xFFb", the byte at 1 gives 0, so "a" is flushed, the replacement is appended, and
        // i and run move to 2. The final append then adds "b", and the call returns 1.
        out.append(text.data() + run, i - run);
        out.append(SReplacementChar);
        ++replaced;
        // A malformed byte advances by one, so each of its bytes is judged again as a possible
        // lead. A well-formed character outside the XML set is skipped as a whole.
        i += length != 0 ? length : 1;
        run = i;
    }
    out.append(text.data() + run, text.size() - run);
    return replaced;
}
