// Hex text: any input converts or raises the plain "Invalid Hex character." error, and what
// converts writes back as the same digits in upper case (an odd last digit dropped).
#include "framework/StrUtilsEx.h"
#include "platform/rtl/SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string bytes;
    try {
        bytes = HexToStr(text);
    } catch (const Exception& e) {
        if (e.Message() != "Invalid Hex character.")
            std::abort();
        return 0;
    }
    if (StrToHex(bytes) != UpperCase(text.substr(0, size & ~size_t(1))))
        std::abort();
    if (HexToStr(StrToHex(text)) != text)
        std::abort();
    return 0;
}
