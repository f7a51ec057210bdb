/*
 * Copies a text byte by byte and drops each byte found in InvalidFileNameChars.
 */
#include "framework/FileCtrlEx.h"

std::string RemoveInvalidFileNameChars(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (InvalidFileNameChars.find(c) == std::string_view::npos)
            out += c;
    return out;
}
