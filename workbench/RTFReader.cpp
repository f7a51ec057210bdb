#include "workbench/RTFReader.h"

#include "platform/rtl/StrHelpers.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <vector>

namespace {

// The text is shown, where a NUL would end it.
void AppendChar(std::string& out, uint32_t cp) {
    AppendUtf8(out, cp == 0 ? 0xFFFD : cp);
}

// Bytes written as \'hh are in the file's ANSI code page, Windows-1252 in the files we read.
uint32_t FromCp1252(uint8_t b) {
    static constexpr std::array<uint16_t, 32> high = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    // Bytes outside 0x80 to 0x9F return unchanged as code points, e.g. 0xE9 gives U+00E9; that
    // range indexes the table from 0.
    return b >= 0x80 && b < 0xA0 ? high[b - 0x80] : b;
}

// Accepts either letter case; -1 is the callers' sign for no digit.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Destinations whose content is not document text.
bool IsSkippedDestination(std::string_view word) {
    static constexpr std::string_view skipped[] = {
        "fonttbl",   "colortbl",     "stylesheet", "info",
        "pict",      "object",       "header",     "footer",
        "headerl",   "headerr",      "headerf",    "footerl",
        "footerr",   "footerf",      "themedata",  "colorschememapping",
        "datastore", "latentstyles", "listtable",  "listoverridetable",
        "rsidtbl",   "generator",    "xmlnstbl",   "mmathPr",
        "filetbl",   "revtbl",       "pgdsctbl",   "fldinst",
        "footnote",  "bkmkstart",    "bkmkend",    "field-inst"};
    // Convert checks this only for the first control word of a group, so e.g. {\fonttbl ...} is
    // dropped together with its nested groups, which inherit skip by copy.
    for (std::string_view s : skipped)
        if (word == s)
            return true;
    return false;
}

struct TFormat {
    bool bold = false, italic = false, underline = false;
    // TSink compares formats to open new tags only when the format changes.
    friend bool operator==(const TFormat&, const TFormat&) = default;
};

struct TGroupState {
    bool skip = false;
    int unicodeSkip = 1; // characters after \uN that stand in for it
    TFormat format;
};

// Where the text goes: plain, or marked up with the character formats in force.
class TSink {
public:
    explicit TSink(bool html) : html_(html) {}
    // Text in UTF-8, written in the given format.
    void Text(std::string_view text, const TFormat& format) {
        if (!html_) {
            out_ += text;
            return;
        }
        // The open tags are closed as a whole and the new set opened, which keeps nesting valid:
        // bold text followed by bold italic text gives <b>x</b><b><i>y.
        if (!(format == open_)) {
            CloseTags();
            if (format.bold)
                out_ += "<b>";
            if (format.italic)
                out_ += "<i>";
            if (format.underline)
                out_ += "<u>";
            open_ = format;
        }
        for (char c : text) {
            switch (c) {
            case '<': out_ += "&lt;"; break;
            case '>': out_ += "&gt;"; break;
            case '&': out_ += "&amp;"; break;
            case '\n': out_ += "<br>"; break;
            default: out_ += c;
            }
        }
    }
    std::string Finish() {
        if (html_)
            CloseTags();
        // out_ is moved out, so Finish is meant to be called once.
        return std::move(out_);
    }

private:
    void CloseTags() {
        if (open_.underline)
            out_ += "</u>";
        if (open_.italic)
            out_ += "</i>";
        if (open_.bold)
            out_ += "</b>";
        // Resetting open_ makes the next Text call open tags for its format.
        open_ = TFormat{};
    }
    bool html_;
    TFormat open_;
    std::string out_;
};

std::string Convert(std::string_view rtf, bool html);

} // namespace

std::string RtfToPlainText(std::string_view rtf) { return Convert(rtf, false); }

std::string RtfToHtml(std::string_view rtf) { return Convert(rtf, true); }

namespace {

std::string Convert(std::string_view rtf, bool html) {
    size_t start = 0;
    while (start < rtf.size() && std::isspace(static_cast<unsigned char>(rtf[start])))
        ++start;
    // Input that is not rich text goes out as a single unformatted run; in HTML mode it is still
    // escaped.
    if (rtf.substr(start, 5) != "{\\rtf") {
        TSink plain(html);
        plain.Text(rtf, TFormat{});
        return plain.Finish();
    }

    TSink sink(html);
    // The base state is never popped (see the '}' case), so stack.back() is always valid.
    std::vector<TGroupState> stack{TGroupState{}};
    int pendingSkip = 0;     // fallback characters still to drop after a \uN
    bool groupStart = false; // just after '{': the next control word may name a destination
    bool ignorable = false;  // a \* seen at the start of this group

    auto state = [&]() -> TGroupState& { return stack.back(); };
    // While fallback characters are pending, each call consumes one of them instead of writing.
    auto emit = [&](uint32_t cp) {
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        if (!state().skip) {
            std::string bytes;
            AppendChar(bytes, cp);
            sink.Text(bytes, state().format);
        }
    };
    // The whole string counts as one character against the fallback count.
    auto emitText = [&](std::string_view s) {
        if (!state().skip && pendingSkip == 0)
            sink.Text(s, state().format);
        else if (pendingSkip > 0)
            --pendingSkip;
    };

    size_t i = start;
    while (i < rtf.size()) {
        const char c = rtf[i];
        if (c == '{') {
            stack.push_back(state());
            groupStart = true;
            ignorable = false;
            // Fallback counting does not run across a brace.
            pendingSkip = 0;
            ++i;
            continue;
        }
        if (c == '}') {
            // A stray closing brace of a damaged file is passed over.
            if (stack.size() > 1)
                stack.pop_back();
            groupStart = false;
            pendingSkip = 0;
            ++i;
            continue;
        }
        // Raw line ends in rich text are formatting only; breaks come from \par and similar words.
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '\\') {
            // Plain text ends the chance that a later word in this group names a destination.
            groupStart = false;
            emit(static_cast<uint8_t>(c));
            // A UTF-8 sequence in the text is copied byte by byte.
            ++i;
            continue;
        }
        // A control symbol or word.
        ++i;
        // A backslash at the very end of the input ends the conversion.
        if (i >= rtf.size())
            break;
        const char n = rtf[i];
        if (!std::isalpha(static_cast<unsigned char>(n))) {
            ++i;
            switch (n) {
            case '\\':
            case '{':
            case '}':
                emit(static_cast<uint8_t>(n));
                break;
            case '\'': {
                // Each digit is read only when it lies inside the input; a non-hex first digit
                // leaves that character to be read as text.
                int hi = i < rtf.size() ? HexValue(rtf[i]) : -1;
                int lo = i + 1 < rtf.size() ? HexValue(rtf[i + 1]) : -1;
                if (hi >= 0 && lo >= 0) {
                    i += 2;
                    // e.g. \'e9: hi 14, lo 9, byte 0xE9, emitted as U+00E9.
                    emit(FromCp1252(static_cast<uint8_t>(hi * 16 + lo)));
                } else if (hi >= 0) {
                    ++i; // half an escape: the digit is no text
                }
                break;
            }
            case '~':
                emit(' ');
                break;
            case '_':
                emit('-');
                break;
            case '*':
                // \* counts only as the first thing in a group; the control word that follows then
                // skips the whole group.
                if (groupStart)
                    ignorable = true;
                break;
            case '\r':
            case '\n':
                // A backslash before a line end is a line break in the text.
                emitText("\n");
                break;
            default: // \- (optional hyphen), \| and the rest hold no text
                break;
            }
            continue;
        }
        size_t wordStart = i;
        // Words are cut at 32 letters; any letters beyond that are read next as plain text.
        while (i < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[i])) && i - wordStart < 32)
            ++i;
        std::string_view word = rtf.substr(wordStart, i - wordStart);
        bool hasParam = false;
        bool negative = false;
        long long param = 0;
        // A minus counts as the parameter's sign only when a digit follows it.
        if (i < rtf.size() && rtf[i] == '-' && i + 1 < rtf.size() &&
            std::isdigit(static_cast<unsigned char>(rtf[i + 1]))) {
            negative = true;
            ++i;
        }
        int digits = 0;
        while (i < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[i]))) {
            if (digits < 10)
                param = param * 10 + (rtf[i] - '0');
            ++digits;
            hasParam = true;
            ++i;
        }
        if (negative)
            param = -param;
        if (i < rtf.size() && rtf[i] == ' ')
            ++i; // the delimiting blank belongs to the word

        const bool atGroupStart = groupStart;
        // Clearing groupStart here limits destination detection to the group's first control word.
        groupStart = false;
        if (atGroupStart && (ignorable || IsSkippedDestination(word))) {
            // skip stays on this group's state and ends at its matching '}'.
            state().skip = true;
            continue;
        }
        // Breaks go through emitText, so they honour skipped groups and pending fallback
        // characters.
        if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row")
            emitText("\n");
        else if (word == "tab" || word == "cell")
            emitText("\t");
        else if (word == "b")
            state().format.bold = !hasParam || param != 0;
        else if (word == "i")
            state().format.italic = !hasParam || param != 0;
        else if (word == "ul")
            state().format.underline = !hasParam || param != 0;
        else if (word == "ulnone")
            state().format.underline = false;
        else if (word == "plain")
            state().format = TFormat{};
        else if (word == "uc" && hasParam)
            state().unicodeSkip = param < 0 ? 0 : static_cast<int>(param > 16 ? 16 : param);
        else if (word == "u" && hasParam) {
            uint32_t cp = static_cast<uint32_t>(param < 0 ? param + 65536 : param);
            if (!state().skip && pendingSkip == 0) {
                std::string bytes;
                AppendChar(bytes, cp);
                sink.Text(bytes, state().format);
            }
            pendingSkip = state().unicodeSkip;
            // continue bypasses the reset below, which would cancel the count just set.
            continue;
        } else if (word == "emdash")
            emit(0x2014);
        else if (word == "endash")
            emit(0x2013);
        else if (word == "bullet")
            emit(0x2022);
        else if (word == "lquote")
            emit(0x2018);
        else if (word == "rquote")
            emit(0x2019);
        else if (word == "ldblquote")
            emit(0x201C);
        else if (word == "rdblquote")
            emit(0x201D);
        // Every other control word ends any pending fallback, while control symbols such as \'hh
        // skip this line and are counted instead.
        pendingSkip = 0;
    }
    return sink.Finish();
}

} // namespace
