#include "platform/graphics/Pictures.h"

#include <cstdio> // jpeglib.h needs FILE
#include <gif_lib.h>
#include <jpeglib.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>

namespace {

[[noreturn]] void Invalid(const char* kind, const std::string& why) {
    throw EInvalidGraphic(Format("Invalid %s picture: %s", kind, why));
}

// Reads little-endian fields, refusing any that lie past the end.
class TBytesReader {
public:
    TBytesReader(std::span<const uint8_t> data, const char* kind) : data_(data), kind_(kind) {}
    void Need(uint64_t offset, uint64_t length) const {
        if (offset > data_.size() || length > data_.size() - offset)
            Invalid(kind_, "the data is truncated");
    }
    uint8_t U8(uint64_t at) const {
        Need(at, 1);
        return data_[at];
    }
    uint16_t U16(uint64_t at) const {
        Need(at, 2);
        return static_cast<uint16_t>(data_[at] | data_[at + 1] << 8);
    }
    uint32_t U32(uint64_t at) const {
        Need(at, 4);
        return static_cast<uint32_t>(data_[at]) | static_cast<uint32_t>(data_[at + 1]) << 8 |
               static_cast<uint32_t>(data_[at + 2]) << 16 | static_cast<uint32_t>(data_[at + 3]) << 24;
    }
    int32_t I32(uint64_t at) const { return static_cast<int32_t>(U32(at)); }
    const uint8_t* At(uint64_t at) const { return data_.data() + at; }
    size_t Size() const { return data_.size(); }

private:
    std::span<const uint8_t> data_;
    const char* kind_;
};

// Checks the size first, so that a forged header cannot ask for gigabytes.
bool TryAllocate(TRGBAImage& image, uint64_t width, uint64_t height) noexcept {
    if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
        width * height > kMaxPicturePixels)
        return false;
    try {
        image.Width = static_cast<uint32_t>(width);
        image.Height = static_cast<uint32_t>(height);
        image.Pixels.assign(width * height * 4, 0);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void Allocate(TRGBAImage& image, uint64_t width, uint64_t height, const char* kind) {
    if (!TryAllocate(image, width, height))
        Invalid(kind, Format("a size of %d by %d pixels is not supported", width, height));
}

// ---------------------------------------------------------------------------------------------
// Device-independent bitmaps (BMP files and icon images)

struct TChannelMask {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;

    explicit TChannelMask(uint32_t m, const char* kind) : mask(m) {
        if (m == 0)
            return;
        shift = std::countr_zero(m);
        const uint32_t bits = m >> shift;
        if ((bits & (bits + 1)) != 0)
            Invalid(kind, "a colour mask is not contiguous");
        max = bits;
    }
    uint8_t Get(uint32_t value, uint8_t absent) const {
        if (mask == 0)
            return absent;
        return static_cast<uint8_t>((static_cast<uint64_t>((value & mask) >> shift) * 255 + max / 2) / max);
    }
};

constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;

// Run-length bitmaps, bottom row first. Pixels that the runs skip stay clear.
void DecodeRLE(const TBytesReader& r, uint64_t at, uint32_t bpp, uint64_t paletteAt, uint32_t paletteCount,
               uint32_t paletteEntry, TRGBAImage& image, const char* kind) {
    uint64_t x = 0, row = 0; // row counts from the bottom
    const auto put = [&](uint32_t index) {
        if (row >= image.Height || x >= image.Width)
            Invalid(kind, "a run goes past the picture");
        if (index >= paletteCount)
            Invalid(kind, Format("colour index %d outside a palette of %d", index, paletteCount));
        const uint8_t* entry = r.At(paletteAt + uint64_t(index) * paletteEntry);
        uint8_t* dst = image.Pixels.data() + ((image.Height - 1 - row) * image.Width + x) * 4;
        dst[0] = entry[2], dst[1] = entry[1], dst[2] = entry[0], dst[3] = 255;
        ++x;
    };
    for (;;) {
        const uint8_t count = r.U8(at), value = r.U8(at + 1);
        at += 2;
        if (count > 0) {
            for (uint32_t i = 0; i < count; ++i)
                put(bpp == 8 ? value : (i % 2 == 0 ? value >> 4 : value & 0x0F));
        } else if (value == 0) {
            x = 0, ++row;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            x += r.U8(at), row += r.U8(at + 1);
            at += 2;
        } else {
            // A literal run, padded to a 16-bit boundary.
            const uint64_t bytes = bpp == 8 ? value : (value + 1u) / 2;
            r.Need(at, bytes);
            for (uint32_t i = 0; i < value; ++i) {
                const uint8_t b = r.U8(at + (bpp == 8 ? i : i / 2));
                put(bpp == 8 ? b : (i % 2 == 0 ? b >> 4 : b & 0x0F));
            }
            at += (bytes + 1) / 2 * 2;
        }
    }
}

// The bitmap whose header starts at headerAt. Pixels start at pixelsAt, or right after the
// header, masks and palette when pixelsAt is 0. An icon's bitmap is twice its height: the colour
// image, then a one-bit transparency mask.
TRGBAImage DecodeDIB(const TBytesReader& r, uint64_t headerAt, uint64_t pixelsAt, bool icon,
                     const char* kind) {
    const uint32_t headerSize = r.U32(headerAt);
    int64_t width = 0, height = 0;
    uint32_t bpp = 0, compression = kBiRgb, colorsUsed = 0, paletteEntry = 4;
    uint32_t masks[4] = {0, 0, 0, 0};
    uint64_t after = headerAt + headerSize;
    if (headerSize == 12) {
        width = r.U16(headerAt + 4);
        height = static_cast<int16_t>(r.U16(headerAt + 6));
        bpp = r.U16(headerAt + 10);
        paletteEntry = 3;
    } else if (headerSize >= 40 && headerSize <= 124) {
        r.Need(headerAt, headerSize);
        width = r.I32(headerAt + 4);
        height = r.I32(headerAt + 8);
        bpp = r.U16(headerAt + 14);
        compression = r.U32(headerAt + 16);
        colorsUsed = r.U32(headerAt + 32);
        if (headerSize >= 52)
            for (int i = 0; i < 3; ++i)
                masks[i] = r.U32(headerAt + 40 + 4 * i);
        if (headerSize >= 56)
            masks[3] = r.U32(headerAt + 52);
        if (headerSize == 40 && (compression == kBiBitfields || compression == kBiAlphaBitfields)) {
            const int count = compression == kBiBitfields ? 3 : 4;
            for (int i = 0; i < count; ++i)
                masks[i] = r.U32(after + 4 * i);
            after += 4 * count;
        }
    } else {
        Invalid(kind, Format("unknown bitmap header of %d bytes", headerSize));
    }
    const bool topDown = height < 0;
    height = topDown ? -height : height;
    if (icon) {
        if (topDown)
            Invalid(kind, "an icon bitmap cannot be top-down");
        height /= 2;
    }
    if (width <= 0 || height <= 0)
        Invalid(kind, Format("a size of %d by %d pixels", width, height));
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        Invalid(kind, Format("%d bits per pixel is not supported", bpp));
    const bool fields = compression == kBiBitfields || compression == kBiAlphaBitfields;
    const bool rle = (compression == kBiRle8 && bpp == 8) || (compression == kBiRle4 && bpp == 4);
    if (compression != kBiRgb && !(fields && (bpp == 16 || bpp == 32)) && !(rle && !icon && !topDown))
        Invalid(kind, Format("compression method %d is not supported", compression));
    if (!fields) {
        if (bpp == 16) {
            masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F, masks[3] = 0;
        } else if (bpp == 32) {
            masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
            masks[3] = icon ? 0xFF000000 : 0; // plain bitmaps carry no alpha
        }
    }

    uint32_t paletteCount = 0;
    if (bpp <= 8) {
        paletteCount = colorsUsed ? colorsUsed : (1u << bpp);
        if (paletteCount > (1u << bpp))
            Invalid(kind, Format("a palette of %d colours for %d bits per pixel", paletteCount, bpp));
    }
    const uint64_t paletteAt = after;
    r.Need(paletteAt, uint64_t(paletteCount) * paletteEntry);
    if (pixelsAt == 0)
        pixelsAt = paletteAt + uint64_t(paletteCount) * paletteEntry;

    TRGBAImage image;
    Allocate(image, static_cast<uint64_t>(width), static_cast<uint64_t>(height), kind);
    if (rle) {
        DecodeRLE(r, pixelsAt, bpp, paletteAt, paletteCount, paletteEntry, image, kind);
        return image;
    }
    const uint64_t stride = (static_cast<uint64_t>(width) * bpp + 31) / 32 * 4;
    r.Need(pixelsAt, stride * image.Height);
    const TChannelMask red(masks[0], kind), green(masks[1], kind), blue(masks[2], kind),
        alpha(masks[3], kind);

    bool anyAlpha = false;
    for (uint32_t row = 0; row < image.Height; ++row) {
        const uint8_t* src = r.At(pixelsAt + stride * row);
        const uint32_t y = topDown ? row : image.Height - 1 - row;
        uint8_t* dst = image.Pixels.data() + uint64_t(y) * image.Width * 4;
        for (uint32_t x = 0; x < image.Width; ++x, dst += 4) {
            if (bpp <= 8) {
                const uint32_t bit = x * bpp;
                const uint32_t index = (src[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                if (index >= paletteCount)
                    Invalid(kind, Format("colour index %d outside a palette of %d", index, paletteCount));
                const uint8_t* entry = r.At(paletteAt + uint64_t(index) * paletteEntry);
                dst[0] = entry[2], dst[1] = entry[1], dst[2] = entry[0], dst[3] = 255;
            } else if (bpp == 24) {
                const uint8_t* p = src + x * 3;
                dst[0] = p[2], dst[1] = p[1], dst[2] = p[0], dst[3] = 255;
            } else {
                const uint8_t* p = src + x * (bpp / 8);
                const uint32_t v = bpp == 16 ? uint32_t(p[0] | p[1] << 8)
                                             : uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                                   uint32_t(p[3]) << 24;
                dst[0] = red.Get(v, 0), dst[1] = green.Get(v, 0), dst[2] = blue.Get(v, 0);
                dst[3] = alpha.Get(v, 255);
                anyAlpha = anyAlpha || (masks[3] != 0 && dst[3] != 0);
            }
        }
    }
    // Icons without an alpha channel (or with an empty one) take their transparency from the mask.
    if (icon && !anyAlpha) {
        const uint64_t maskStride = (static_cast<uint64_t>(width) + 31) / 32 * 4;
        const uint64_t maskAt = pixelsAt + stride * image.Height;
        r.Need(maskAt, maskStride * image.Height);
        for (uint32_t row = 0; row < image.Height; ++row) {
            const uint8_t* src = r.At(maskAt + maskStride * row);
            uint8_t* dst = image.Pixels.data() + uint64_t(image.Height - 1 - row) * image.Width * 4;
            for (uint32_t x = 0; x < image.Width; ++x)
                dst[x * 4 + 3] = (src[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
        }
    }
    return image;
}

// ---------------------------------------------------------------------------------------------
// JPEG through libjpeg. Its errors leave by longjmp, so the decoding runs in a function that
// holds no object with a destructor; everything it touches lives in the job.

struct TJpegJob {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    const uint8_t* data;
    size_t size;
    TRGBAImage* image;
};

void JpegFail(j_common_ptr info) {
    auto* job = reinterpret_cast<TJpegJob*>(reinterpret_cast<char*>(info->err) - offsetof(TJpegJob, errors));
    (*info->err->format_message)(info, job->message);
    std::longjmp(job->jump, 1);
}

// Warnings are what libjpeg says of truncated or damaged data it would otherwise patch over.
void JpegMessage(j_common_ptr info, int level) {
    if (level < 0)
        JpegFail(info);
}

bool RunJpeg(TJpegJob* job) {
    job->info.err = jpeg_std_error(&job->errors);
    job->errors.error_exit = JpegFail;
    job->errors.emit_message = JpegMessage;
    if (setjmp(job->jump)) {
        jpeg_destroy_decompress(&job->info);
        return false;
    }
    jpeg_create_decompress(&job->info);
    jpeg_mem_src(&job->info, job->data, static_cast<unsigned long>(job->size));
    jpeg_read_header(&job->info, TRUE);
    const bool cmyk = job->info.jpeg_color_space == JCS_CMYK || job->info.jpeg_color_space == JCS_YCCK;
    job->info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    if (!TryAllocate(*job->image, job->info.image_width, job->info.image_height)) {
        std::snprintf(job->message, sizeof job->message, "a size of %u by %u pixels is not supported",
                      job->info.image_width, job->info.image_height);
        jpeg_destroy_decompress(&job->info);
        return false;
    }
    jpeg_start_decompress(&job->info);
    const uint32_t width = job->image->Width;
    JSAMPARRAY buffer =
        (*job->info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&job->info), JPOOL_IMAGE, width * 4, 1);
    while (job->info.output_scanline < job->info.output_height) {
        uint8_t* dst = job->image->Pixels.data() + uint64_t(job->info.output_scanline) * width * 4;
        JSAMPROW row = cmyk ? buffer[0] : dst;
        if (jpeg_read_scanlines(&job->info, &row, 1) != 1)
            break;
        if (cmyk) {
            // Adobe writes CMYK inverted, which is what nearly every such file is.
            const bool inverted = job->info.saw_Adobe_marker;
            for (uint32_t x = 0; x < width; ++x) {
                uint32_t c = row[x * 4], m = row[x * 4 + 1], yl = row[x * 4 + 2], k = row[x * 4 + 3];
                if (!inverted)
                    c = 255 - c, m = 255 - m, yl = 255 - yl, k = 255 - k;
                dst[x * 4] = static_cast<uint8_t>(c * k / 255);
                dst[x * 4 + 1] = static_cast<uint8_t>(m * k / 255);
                dst[x * 4 + 2] = static_cast<uint8_t>(yl * k / 255);
                dst[x * 4 + 3] = 255;
            }
        }
    }
    jpeg_finish_decompress(&job->info);
    jpeg_destroy_decompress(&job->info);
    return true;
}

// ---------------------------------------------------------------------------------------------
// GIF through giflib, reading from memory.

struct TGifSource {
    std::span<const uint8_t> data;
    size_t at = 0;
};

int GifRead(GifFileType* gif, GifByteType* buffer, int length) {
    auto* source = static_cast<TGifSource*>(gif->UserData);
    const size_t n = std::min(static_cast<size_t>(std::max(length, 0)), source->data.size() - source->at);
    std::memcpy(buffer, source->data.data() + source->at, n);
    source->at += n;
    return static_cast<int>(n);
}

struct TGifClose {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

[[noreturn]] void GifFailed(int error) {
    const char* text = GifErrorString(error);
    Invalid("GIF", text ? text : Format("error %d", error));
}

} // namespace

TPictureFormat DetectPictureFormat(std::span<const uint8_t> data) {
    const auto starts = [&](std::initializer_list<uint8_t> sig) {
        return data.size() >= sig.size() && std::equal(sig.begin(), sig.end(), data.begin());
    };
    if (starts({0xFF, 0xD8, 0xFF}))
        return TPictureFormat::JPEG;
    if (starts({'G', 'I', 'F', '8', '7', 'a'}) || starts({'G', 'I', 'F', '8', '9', 'a'}))
        return TPictureFormat::GIF;
    if (starts({'B', 'M'}))
        return TPictureFormat::BMP;
    if (starts({0, 0, 1, 0}) || starts({0, 0, 2, 0}))
        return TPictureFormat::ICO;
    return TPictureFormat::Unknown;
}

TRGBAImage DecodeBMP(std::span<const uint8_t> data) {
    const TBytesReader r(data, "bitmap");
    if (r.U16(0) != 0x4D42)
        Invalid("bitmap", "no bitmap file header");
    const uint32_t pixelsAt = r.U32(10);
    if (pixelsAt < 14 + 12)
        Invalid("bitmap", "the pixel data overlaps the headers");
    return DecodeDIB(r, 14, pixelsAt, false, "bitmap");
}

TRGBAImage DecodeICO(std::span<const uint8_t> data) {
    const TBytesReader r(data, "icon");
    const uint16_t type = r.U16(2);
    if (r.U16(0) != 0 || (type != 1 && type != 2))
        Invalid("icon", "no icon file header");
    const uint16_t count = r.U16(4);
    if (count == 0)
        Invalid("icon", "no images");
    r.Need(6, 16u * count);
    // The largest, then deepest image that is a bitmap.
    int best = -1;
    uint64_t bestArea = 0;
    uint32_t bestDepth = 0;
    bool anyPng = false;
    for (int i = 0; i < count; ++i) {
        const uint64_t entry = 6 + 16u * i;
        const uint32_t size = r.U32(entry + 8), offset = r.U32(entry + 12);
        r.Need(offset, size);
        if (size >= 8 && std::memcmp(r.At(offset), "\x89PNG", 4) == 0) {
            anyPng = true;
            continue;
        }
        if (size < 16)
            Invalid("icon", Format("image %d is too short", i));
        const TBytesReader image(data.subspan(offset, size), "icon");
        const uint32_t headerSize = image.U32(0);
        const uint64_t w = headerSize == 12 ? image.U16(4) : image.U32(4);
        const uint64_t h = (headerSize == 12 ? image.U16(6) : image.U32(8)) / 2;
        const uint32_t depth = headerSize == 12 ? image.U16(10) : image.U16(14);
        if (best < 0 || w * h > bestArea || (w * h == bestArea && depth > bestDepth))
            best = i, bestArea = w * h, bestDepth = depth;
    }
    if (best < 0)
        Invalid("icon", anyPng ? "PNG-compressed icon images are not supported" : "no bitmap image");
    const uint64_t entry = 6 + 16u * best;
    const TBytesReader image(data.subspan(r.U32(entry + 12), r.U32(entry + 8)), "icon");
    return DecodeDIB(image, 0, 0, true, "icon");
}

TRGBAImage DecodeJPEG(std::span<const uint8_t> data) {
    if (data.size() < 3)
        Invalid("JPEG", "the data is truncated");
    TRGBAImage image;
    auto job = std::make_unique<TJpegJob>();
    job->data = data.data();
    job->size = data.size();
    job->image = &image;
    if (!RunJpeg(job.get()))
        Invalid("JPEG", job->message);
    return image;
}

TRGBAImage DecodeGIF(std::span<const uint8_t> data) {
    TGifSource source{data};
    int error = 0;
    std::unique_ptr<GifFileType, TGifClose> gif(DGifOpen(&source, GifRead, &error));
    if (!gif)
        GifFailed(error);
    int transparent = -1;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR)
            GifFailed(gif->Error);
        if (record == TERMINATE_RECORD_TYPE)
            Invalid("GIF", "no image");
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
                GifFailed(gif->Error);
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                transparent = (block[1] & 1) ? block[4] : -1;
            while (block) {
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
                    GifFailed(gif->Error);
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE)
            Invalid("GIF", "unknown record");
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
            GifFailed(gif->Error);
        break;
    }
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!colours || colours->ColorCount <= 0)
        Invalid("GIF", "no colour table");
    if (frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0)
        Invalid("GIF", "an empty image");
    TRGBAImage image;
    Allocate(image, std::max<int64_t>(gif->SWidth, int64_t(frame.Left) + frame.Width),
             std::max<int64_t>(gif->SHeight, int64_t(frame.Top) + frame.Height), "GIF");
    std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
    // Interlaced rows arrive in four passes.
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    std::vector<int> order;
    order.reserve(static_cast<size_t>(frame.Height));
    if (frame.Interlace) {
        for (int pass = 0; pass < 4; ++pass)
            for (int y = kStart[pass]; y < frame.Height; y += kStep[pass])
                order.push_back(y);
    } else {
        for (int y = 0; y < frame.Height; ++y)
            order.push_back(y);
    }
    for (int y : order) {
        if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR)
            GifFailed(gif->Error);
        uint8_t* dst = image.Pixels.data() + (uint64_t(frame.Top + y) * image.Width + frame.Left) * 4;
        for (int x = 0; x < frame.Width; ++x, dst += 4) {
            const int index = line[static_cast<size_t>(x)];
            if (index >= colours->ColorCount)
                Invalid("GIF", Format("colour index %d outside a palette of %d", index, colours->ColorCount));
            if (index == transparent)
                continue; // stays clear
            const GifColorType& c = colours->Colors[index];
            dst[0] = c.Red, dst[1] = c.Green, dst[2] = c.Blue, dst[3] = 255;
        }
    }
    return image;
}

TRGBAImage DecodePicture(std::span<const uint8_t> data) {
    switch (DetectPictureFormat(data)) {
    case TPictureFormat::JPEG:
        return DecodeJPEG(data);
    case TPictureFormat::GIF:
        return DecodeGIF(data);
    case TPictureFormat::BMP:
        return DecodeBMP(data);
    case TPictureFormat::ICO:
        return DecodeICO(data);
    case TPictureFormat::Unknown:
        break;
    }
    throw EInvalidGraphic("Unknown picture format");
}
