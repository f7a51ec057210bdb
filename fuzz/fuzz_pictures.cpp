#include "platform/graphics/Pictures.h"

#include <cstddef>
#include <cstdint>
#include <span>

// Picture bytes come from the options store: any bytes decode or are refused with EInvalidGraphic.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const TRGBAImage image = DecodePicture(std::span<const uint8_t>(data, size));
        if (image.Pixels.size() != size_t(image.Width) * image.Height * 4)
            __builtin_trap();
    } catch (const EInvalidGraphic&) {
    }
    return 0;
}
