// The version-block reader on arbitrary file images: it may refuse them, never read outside them.
#include "platform/version/VersionBlock.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        if (auto block = ReadVersionBlockFromImage(data, size))
            (void)block->Value("InternalName");
    } catch (const EVersionInfoError&) {
    }
    try {
        (void)ParseVersionBlock(data, size);
    } catch (const EVersionInfoError&) {
    }
    return 0;
}
