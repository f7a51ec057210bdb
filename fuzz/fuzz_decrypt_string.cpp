#include "framework/Crypto.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Stored values come from the registry and settings files: any text deciphers or is refused.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        (void)DecryptString("fuzz key", text);
    } catch (const ECryptoError&) {
    }
    return 0;
}
