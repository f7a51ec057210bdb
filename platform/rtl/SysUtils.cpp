#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>

void RaiseInvalidCast() { throw EInvalidCast(SInvalidCast); }
void RaiseAbstractError() { throw EAbstractError(SAbstractError); }
void RaiseListIndexError(int64_t index) { throw EListError(Format(SListIndexError, index)); }

void Assert(bool condition, std::string_view message, const char* file, int line) {
    if (!condition)
        throw EAssertionFailed(Format("%s (%s, line %d)", message, file, line));
}

namespace {

[[noreturn]] void BadFormat(std::string_view format) {
    throw EConvertError(Format("Format '%s' invalid or incompatible with argument", std::string(format)));
}

// Inserts thousands separators into the integer part of a fixed-point text.
std::string WithThousands(std::string text) {
    size_t start = (!text.empty() && text[0] == '-') ? 1 : 0;
    size_t dot = text.find('.');
    size_t end = dot == std::string::npos ? text.size() : dot;
    for (size_t i = end; i > start + 3; i -= 3)
        text.insert(i - 3, ",");
    return text;
}

} // namespace

std::string FormatV(std::string_view format, const std::vector<TVarRec>& args) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%') {
            out += c;
            continue;
        }
        size_t start = i++;
        if (i < format.size() && format[i] == '%') {
            out += '%';
            continue;
        }
        auto readNumber = [&](int& value) {
            bool any = false;
            value = 0;
            if (i < format.size() && format[i] == '*') {
                if (next >= args.size() || !std::holds_alternative<int64_t>(args[next].value))
                    BadFormat(format);
                value = static_cast<int>(std::get<int64_t>(args[next++].value));
                ++i;
                return true;
            }
            while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
                value = value * 10 + (format[i++] - '0');
                any = true;
            }
            return any;
        };
        int width = -1, precision = -1, number = 0;
        bool left = false;
        // Optional index "n:".
        size_t save = i;
        if (readNumber(number) && i < format.size() && format[i] == ':') {
            next = static_cast<size_t>(number);
            ++i;
        } else {
            i = save;
        }
        if (i < format.size() && format[i] == '-') {
            left = true;
            ++i;
        }
        if (readNumber(number))
            width = number;
        if (i < format.size() && format[i] == '.') {
            ++i;
            readNumber(number);
            precision = number;
        }
        if (i >= format.size())
            BadFormat(format);
        char type = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
        if (next >= args.size())
            throw EConvertError(Format("No argument for format '%s'", std::string(format.substr(start, i - start + 1))));
        const auto& v = args[next++].value;
        std::string piece;
        char buf[512];
        switch (type) {
        case 'd':
        case 'u':
        case 'x': {
            uint64_t magnitude;
            bool negative = false;
            if (const auto* s = std::get_if<int64_t>(&v)) {
                negative = *s < 0 && type == 'd';
                magnitude = negative ? 0 - static_cast<uint64_t>(*s) : static_cast<uint64_t>(*s);
                if (type == 'u' && *s < 0)
                    magnitude = static_cast<uint32_t>(*s);
            } else if (const auto* u = std::get_if<uint64_t>(&v)) {
                magnitude = *u;
            } else {
                BadFormat(format);
            }
            std::snprintf(buf, sizeof buf, type == 'x' ? "%" PRIX64 : "%" PRIu64, magnitude); // hex is upper-case, as the platform writes it
            piece = buf;
            if (precision > 0 && static_cast<int>(piece.size()) < precision)
                piece.insert(0, static_cast<size_t>(precision) - piece.size(), '0');
            if (negative)
                piece.insert(0, "-");
            break;
        }
        case 'f':
        case 'e':
        case 'g':
        case 'n':
        case 'm': {
            double d;
            if (const auto* f = std::get_if<double>(&v))
                d = *f;
            else
                BadFormat(format);
            int p = precision < 0 ? 2 : precision;
            if (type == 'e')
                std::snprintf(buf, sizeof buf, "%.*E", precision < 0 ? 15 : precision, d);
            else if (type == 'g')
                std::snprintf(buf, sizeof buf, "%.*G", precision < 0 ? 15 : precision, d);
            else
                std::snprintf(buf, sizeof buf, "%.*f", std::min(p, 18), d);
            piece = buf;
            if (type == 'n' || type == 'm')
                piece = WithThousands(piece);
            break;
        }
        case 's': {
            if (const auto* s = std::get_if<std::string>(&v))
                piece = *s;
            else
                BadFormat(format);
            if (precision >= 0 && static_cast<size_t>(precision) < piece.size())
                piece.resize(static_cast<size_t>(precision));
            break;
        }
        case 'p': {
            if (const auto* u = std::get_if<uint64_t>(&v))
                std::snprintf(buf, sizeof buf, "%016" PRIX64, *u);
            else
                BadFormat(format);
            piece = buf;
            break;
        }
        default:
            BadFormat(format);
        }
        if (width > 0 && static_cast<int>(piece.size()) < width) {
            std::string pad(static_cast<size_t>(width) - piece.size(), ' ');
            piece = left ? piece + pad : pad + piece;
        }
        out += piece;
    }
    return out;
}
