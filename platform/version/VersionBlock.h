#pragma once
// The version block: a string table (InternalName, FileVersion, ProductName, ...) that the build
// embeds in an executable as the ELF section ".qx_version" (cmake/QxVersion.cmake writes it).
//
// Section content: the bytes "QXVB" and a format byte 1, then pairs of NUL-terminated key and value
// texts, ended by an empty key. Anything after the end is ignored. Keys are found without regard to
// ASCII case; the first of two equal keys wins.
//
// The reader takes any file by name and walks the ELF section headers itself (32 or 64 bits, either
// byte order), checking every offset and size against the file, so a damaged file can only give an
// error, never a read outside it.

#include "platform/rtl/SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

QX_EXCEPTION(EVersionInfoError, Exception)

inline constexpr const char* kVersionSectionName = ".qx_version";

struct TVersionBlock {
    std::vector<std::pair<std::string, std::string>> Strings;

    const std::string* Find(std::string_view key) const;
    // The value of key, or an empty text.
    std::string Value(std::string_view key) const {
        const std::string* v = Find(key);
        return v ? *v : std::string();
    }
};

// The block of an ELF file. No block (nullopt) when the file is not ELF, has no section headers or
// no ".qx_version" section; EVersionInfoError when the file cannot be read, is a damaged ELF file or
// holds a damaged block.
std::optional<TVersionBlock> ReadVersionBlock(const std::string& fileName);
// The same for a file image in memory; name is only used in messages.
std::optional<TVersionBlock> ReadVersionBlockFromImage(const uint8_t* data, size_t size,
                                                       const std::string& name = "image");
// The section content alone; EVersionInfoError when it is damaged.
TVersionBlock ParseVersionBlock(const uint8_t* data, size_t size, const std::string& name = "image");

// The running executable's path (from /proc/self/exe) and its block.
std::string CurrentExecutableFileName();
std::optional<TVersionBlock> CurrentVersionBlock();
