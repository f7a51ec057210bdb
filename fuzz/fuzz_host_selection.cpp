// Selection texts (key lines or selection packets) and date texts as report parameters bring them.
#include "host/Host.Packet.h"

#include "platform/rtl/SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        ParseSelection(text);
    } catch (const Exception&) {
    }
    if (std::optional<int> ymd = ParseDateText(text)) {
        // A date that reads back must survive its own stored form.
        if (ParseDateText(IsoDate(*ymd)) != ymd)
            __builtin_trap();
    }
    return 0;
}
