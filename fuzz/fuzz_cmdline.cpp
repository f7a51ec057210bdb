// Command-line reader: any text reads or raises EInvalidSwitch, and the scan always ends; a value
// that Add accepts reads back unchanged and leaves the other switches readable.
#include "framework/SystemEx.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    ICmdLineParamsPtr params = MakeAs<ICmdLineParams, TCmdLineParams>(input);
    for (const char* name : {"g", "d", "u", "p", ""}) {
        try {
            (void)params->GetValue(name);
        } catch (const EInvalidSwitch&) {
        }
    }
    ICmdLineParamsPtr written = MakeAs<ICmdLineParams, TCmdLineParams>("-d main");
    try {
        written->Add("g", input);
    } catch (const Exception&) {
        if (input.find(" -") == std::string_view::npos)
            std::abort();
        return 0;
    }
    if (written->GetValue("g") != input)
        std::abort();
    if (written->GetValue("d") != "main")
        std::abort();
    return 0;
}
