#pragma once
// File-name cleaning.

#include <string>
#include <string_view>

// The characters a file name may not hold: the double quote, * / : < > ? \ and |.
inline constexpr std::string_view InvalidFileNameChars = "\"*/:<>?\\|";

// s without any of InvalidFileNameChars; every other byte is kept in order.
std::string RemoveInvalidFileNameChars(std::string_view s);
