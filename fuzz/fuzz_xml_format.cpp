#include "platform/xml/XMLDoc.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Any text either formats, and formats to itself a second time, or is refused with EXMLDocError.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const std::string once = FormatXMLData(text);
        if (FormatXMLData(once) != once)
            __builtin_trap();
    } catch (const EXMLDocError&) {
    }
    return 0;
}
