#pragma once
// Picture decoding: JPEG (libjpeg), GIF (giflib, its first frame), BMP and ICO (Qt's readers) bytes
// into plain RGBA pixels. Decoders never read past the bytes they are given and refuse malformed or
// truncated data; none needs an application object.

#include "platform/rtl/SysUtils.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

QX_EXCEPTION(EInvalidGraphic, Exception)

struct TRGBAImage {
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::vector<uint8_t> Pixels; // R, G, B, A per pixel; rows top first, no padding

    const uint8_t* Pixel(uint32_t x, uint32_t y) const { return &Pixels[(size_t(y) * Width + x) * 4]; }
};

enum class TPictureFormat { Unknown, JPEG, GIF, BMP, ICO };

// Larger pictures are refused before any pixel memory is taken.
inline constexpr uint32_t kMaxPictureSide = 16384;
inline constexpr uint64_t kMaxPicturePixels = 64ull * 1024 * 1024;

// By the leading signature bytes.
TPictureFormat DetectPictureFormat(std::span<const uint8_t> data);

TRGBAImage DecodeJPEG(std::span<const uint8_t> data);
TRGBAImage DecodeGIF(std::span<const uint8_t> data);
// A bitmap file ("BM" header): 1, 4, 8, 16, 24 and 32 bits, bit fields, 4- and 8-bit run lengths.
TRGBAImage DecodeBMP(std::span<const uint8_t> data);
// The largest, deepest bitmap image of an icon or cursor file.
TRGBAImage DecodeICO(std::span<const uint8_t> data);
// Any of the above by its signature; EInvalidGraphic for anything else.
TRGBAImage DecodePicture(std::span<const uint8_t> data);

inline std::span<const uint8_t> PictureBytes(std::string_view bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}
