// The FTP listing-line reader over arbitrary text: it must never read outside the line, and what it
// accepts must be a usable entry.
#include "framework/FTP.Transfer.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    TFTPListEntry entry;
    if (ParseFTPListLine(line, 46000.0, entry)) {
        if (entry.Name.empty() || entry.Name == "." || entry.Name == ".." || entry.Size < 0 ||
            entry.Name.size() > size)
            std::abort();
    }
    FTPMaskMatches(line.substr(0, size / 2), line.substr(size / 2));
    return 0;
}
