// History files: any bytes give text without crashing, never more than four output bytes per
// input byte, and anything that is not rich text comes back unchanged.
#include "workbench/RTFReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string text = RtfToPlainText(input);
    if (text.size() > 4 * size)
        std::abort();
    if (input.find("{\\rtf") == std::string_view::npos && text != input)
        std::abort();
    // The marked-up reading walks the same way and must hold up as well.
    std::string html = RtfToHtml(input);
    (void)html;
    return 0;
}
