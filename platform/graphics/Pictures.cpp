/*
 * Decodes JPEG, GIF, BMP and ICO pictures held in memory into plain RGBA pixels, four bytes per
 * pixel in row order. DecodePicture picks the decoder from the leading signature bytes. Bitmaps
 * and icons have their headers checked here and are then decoded by Qt's image readers; JPEG goes
 * through libjpeg and GIF through giflib. Each decoder sizes its output through Allocate or
 * TryAllocate, which refuse sizes past kMaxPictureSide and kMaxPicturePixels. The decoders'
 * refusals leave as EInvalidGraphic worded "Invalid <kind> picture: <reason>".
 */
#include "platform/graphics/Pictures.h"

#include <cstdio> // jpeglib.h needs FILE
#include <gif_lib.h>
#include <jpeglib.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Marked noreturn, so a call can end a branch that would otherwise need a return value.
[[noreturn]] void Invalid(const char* kind, const std::string& why) {
    throw EInvalidGraphic(Format("Invalid %s picture: %s", kind, why));
}

// Reads little-endian fields, refusing any that lie past the end.
class TBytesReader {
public:
    TBytesReader(std::span<const uint8_t> data, const char* kind) : data_(data), kind_(kind) {}
    // The check is written as length > size - offset, tested only after offset <= size, so the sum
    // offset + length is never formed and cannot wrap. Example: with 10 bytes, offset 8 and length
    // 4 fail because 4 > 2. Offset 10 with length 0 passes.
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
        // The bytes are promoted to int before the shift. Example: bytes 0x42 0x4D give 0x4D42,
        // the value DecodeBMP compares against.
        return static_cast<uint16_t>(data_[at] | data_[at + 1] << 8);
    }
    uint32_t U32(uint64_t at) const {
        Need(at, 4);
        return static_cast<uint32_t>(data_[at]) | static_cast<uint32_t>(data_[at + 1]) << 8 |
               static_cast<uint32_t>(data_[at + 2]) << 16 | static_cast<uint32_t>(data_[at + 3]) << 24;
    }
    // Reinterprets the bits as signed, so a bitmap height of 0xFFFFFF9C reads as -100, a top-down
    // picture.
    int32_t I32(uint64_t at) const { return static_cast<int32_t>(U32(at)); }
    // Does no bounds check; the caller must call Need for the range first, as DecodeICO does
    // before reading a PNG signature.
    const uint8_t* At(uint64_t at) const { return data_.data() + at; }
    size_t Size() const { return data_.size(); }

private:
    std::span<const uint8_t> data_;
    const char* kind_;
};

// A zero side is refused as well as an oversized one.
bool SizeSupported(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

// Checks the size first, so that a forged header cannot ask for gigabytes.
bool TryAllocate(TRGBAImage& image, uint64_t width, uint64_t height) noexcept {
    // The size check comes first, so an oversized header never reaches the vector's allocation.
    if (!SizeSupported(width, height))
        return false;
    try {
        image.Width = static_cast<uint32_t>(width);
        image.Height = static_cast<uint32_t>(height);
        // Pixels start zeroed, so any pixel a decoder never writes stays transparent black.
        image.Pixels.assign(width * height * 4, 0);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The throwing form of TryAllocate, for callers that are free to throw.
void Allocate(TRGBAImage& image, uint64_t width, uint64_t height, const char* kind) {
    if (!TryAllocate(image, width, height))
        Invalid(kind, Format("a size of %d by %d pixels is not supported", width, height));
}

// ---------------------------------------------------------------------------------------------
// Bitmaps and icons through Qt's readers. The headers are checked here first, so that a refusal
// says what is wrong and a forged size is refused before Qt allocates anything.

constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;

struct TDibHeader {
    uint32_t width = 0;
    uint32_t height = 0; // of the picture proper: an icon's bitmap also holds its mask
    // True for RLE8 at 8 bits and RLE4 at 4 bits; DecodeBMP sends these bitmaps to ReadRunLengths.
    bool runLengths = false;
};

// The bitmap information header at headerAt: its size, depth and compression are ones Qt reads.
TDibHeader CheckDibHeader(const TBytesReader& r, uint64_t headerAt, bool icon, const char* kind) {
    const uint32_t headerSize = r.U32(headerAt);
    int64_t width = 0, height = 0;
    uint32_t bpp = 0, compression = kBiRgb, colorsUsed = 0;
    // A 12-byte header has 16-bit fields, with a signed height; headers of 40 to 124 bytes have
    // 32-bit fields and a compression word.
    if (headerSize == 12) {
        width = r.U16(headerAt + 4);
        height = static_cast<int16_t>(r.U16(headerAt + 6));
        bpp = r.U16(headerAt + 10);
    } else if (headerSize >= 40 && headerSize <= 124) {
        // Makes sure the whole declared header lies within the data, not only the fields read
        // here.
        r.Need(headerAt, headerSize);
        width = r.I32(headerAt + 4);
        height = r.I32(headerAt + 8);
        bpp = r.U16(headerAt + 14);
        compression = r.U32(headerAt + 16);
        colorsUsed = r.U32(headerAt + 32);
    } else {
        Invalid(kind, Format("unknown bitmap header of %d bytes", headerSize));
    }
    // A negative height means the rows are stored top-down. Example: -100 gives a top-down picture
    // 100 rows high.
    const bool topDown = height < 0;
    height = topDown ? -height : height;
    if (icon) {
        if (topDown)
            Invalid(kind, "an icon bitmap cannot be top-down");
        // An icon's header height covers the picture and its mask together. Example: 32 by 64 in
        // the header is a 32 by 32 icon.
        height /= 2;
    }
    if (width <= 0 || height <= 0)
        Invalid(kind, Format("a size of %d by %d pixels", width, height));
    if (!SizeSupported(static_cast<uint64_t>(width), static_cast<uint64_t>(height)))
        Invalid(kind, Format("a size of %d by %d pixels is not supported", width, height));
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        Invalid(kind, Format("%d bits per pixel is not supported", bpp));
    const bool fields = compression == kBiBitfields || compression == kBiAlphaBitfields;
    const bool rle = (compression == kBiRle8 && bpp == 8) || (compression == kBiRle4 && bpp == 4);
    // Uncompressed data is always allowed. Bit fields are allowed only at 16 or 32 bits. Run
    // lengths are allowed only with the matching depth, and only in a bottom-up file bitmap.
    // Example: compression 3 at 24 bits is refused.
    if (compression != kBiRgb && !(fields && (bpp == 16 || bpp == 32)) && !(rle && !icon && !topDown))
        Invalid(kind, Format("compression method %d is not supported", compression));
    // Example: 4 bits per pixel allows at most 16 palette entries.
    if (bpp <= 8 && colorsUsed > (1u << bpp))
        Invalid(kind, Format("a palette of %d colours for %d bits per pixel", colorsUsed, bpp));
    return {static_cast<uint32_t>(width), static_cast<uint32_t>(height), rle};
}

// Qt's bitmap reader keeps the rows it got from truncated data and reports success, so the device
// notes any read that comes up short and any seek past the end.
class TPictureDevice : public QBuffer {
public:
    explicit TPictureDevice(std::span<const uint8_t> data) {
        // fromRawData wraps the caller's bytes without copying them, so the data must outlive the
        // device.
        setData(QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()),
                                        static_cast<qsizetype>(data.size())));
        // Unbuffered, so readData sees each read the reader asks for instead of a read-ahead that
        // may rightly come up short.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool RanShort() const { return ranShort_; }
    bool seek(qint64 pos) override {
        // A seek to exactly size() is still allowed; that is the end position.
        if (pos > size()) { // past the end: QBuffer would refuse it with a warning
            ranShort_ = true;
            return false;
        }
        return QBuffer::seek(pos);
    }

protected:
    qint64 readData(char* data, qint64 length) override {
        const qint64 got = QBuffer::readData(data, length);
        // The flag is sticky: once a read comes up short, it stays set for the rest of the decode.
        ranShort_ = ranShort_ || got < length;
        return got;
    }

private:
    bool ranShort_ = false;
};

// Reads image number index of the data into image, which Qt fills in place when its size and
// format are the picture's.
void ReadWithQt(std::span<const uint8_t> data, const char* format, int index, QImage& image,
                const char* kind) {
    TPictureDevice device(data);
    QImageReader reader(&device, format);
    // A limit of 0 turns off Qt's own allocation limit.
    reader.setAllocationLimit(0); // the header checks above limit the size
    // Image 0 needs no jump; DecodeICO passes the index of the directory entry it chose.
    if (index > 0 && !reader.jumpToImage(index))
        Invalid(kind, Format("no image %d", index));
    const bool read = reader.read(&image);
    // Truncation is tested before the read result, because Qt can report success on partial data.
    if (device.RanShort())
        Invalid(kind, "the data is truncated");
    if (!read)
        Invalid(kind, reader.errorString().toStdString());
}

// Plain RGBA pixels; clear marks pixels to leave transparent.
TRGBAImage ToRGBA(const QImage& decoded, const std::vector<bool>& clear, const char* kind) {
    // Every palette index must lie inside the colour table. Pixels marked clear are exempt,
    // because they hold the fill value from ReadRunLengths rather than data from the file.
    if (decoded.colorCount() > 0)
        for (int y = 0; y < decoded.height(); ++y)
            for (int x = 0; x < decoded.width(); ++x) {
                const int index = decoded.pixelIndex(x, y);
                if (index >= decoded.colorCount() &&
                    (clear.empty() || !clear[size_t(y) * decoded.width() + x]))
                    Invalid(kind,
                            Format("colour index %d outside a palette of %d", index, decoded.colorCount()));
            }
    // Format_RGBA8888 stores bytes in R, G, B, A order, which is the layout of TRGBAImage.
    const QImage rgba = decoded.convertToFormat(QImage::Format_RGBA8888);
    TRGBAImage image;
    Allocate(image, static_cast<uint64_t>(rgba.width()), static_cast<uint64_t>(rgba.height()), kind);
    // Copies each scanline through constScanLine, so any padding QImage keeps at the end of a row
    // is not copied.
    const size_t rowBytes = size_t(image.Width) * 4;
    for (uint32_t y = 0; y < image.Height; ++y)
        std::memcpy(image.Pixels.data() + y * rowBytes, rgba.constScanLine(static_cast<int>(y)), rowBytes);
    // clear is indexed by y * width + x; byte 3 of each pixel is its alpha.
    for (size_t i = 0; i < clear.size(); ++i)
        if (clear[i])
            image.Pixels[i * 4 + 3] = 0;
    return image;
}

// Qt leaves the pixels that a run-length bitmap skips as they were. Read into two images filled
// differently, the skipped ones are those that differ; they stay clear.
TRGBAImage ReadRunLengths(std::span<const uint8_t> data, const TDibHeader& header, const char* kind) {
    const QSize size(static_cast<int>(header.width), static_cast<int>(header.height));
    // ReadWithQt fills these images in place only if their size and format are already the
    // picture's.
    QImage first(size, QImage::Format_Indexed8), second(size, QImage::Format_Indexed8);
    if (first.isNull() || second.isNull())
        Invalid(kind, Format("a size of %d by %d pixels is not supported", header.width, header.height));
    first.fill(0);
    // A pixel the runs write gets the same index in both images. A skipped pixel keeps 0 in one
    // and 255 in the other. Example: a written index 5 reads 5 and 5, while a skipped pixel reads
    // 0 and 255.
    second.fill(255);
    // The buffer addresses are noted so the check below can tell whether Qt replaced either image.
    const uchar* firstBits = first.constBits();
    const uchar* secondBits = second.constBits();
    ReadWithQt(data, "bmp", 0, first, kind);
    ReadWithQt(data, "bmp", 0, second, kind);
    // Images Qt made afresh would hold whatever their memory held where the runs skip.
    if (first.constBits() != firstBits || second.constBits() != secondBits)
        Invalid(kind, "the run lengths could not be read");
    std::vector<bool> skipped(size_t(header.width) * header.height);
    for (int y = 0; y < size.height(); ++y) {
        const uchar* a = first.constScanLine(y);
        const uchar* b = second.constScanLine(y);
        for (int x = 0; x < size.width(); ++x)
            skipped[size_t(y) * header.width + x] = a[x] != b[x];
    }
    // The first image is converted; its skipped pixels get alpha 0.
    return ToRGBA(first, skipped, kind);
}

// ---------------------------------------------------------------------------------------------
// JPEG through libjpeg. Its errors leave by longjmp, so the decoding runs in a function that
// holds no object with a destructor; everything it touches lives in the job.

struct TJpegJob {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    std::jmp_buf jump;
    // Filled by format_message in JpegFail, and by RunJpeg itself when the size is refused.
    char message[JMSG_LENGTH_MAX];
    const uint8_t* data;
    size_t size;
    TRGBAImage* image;
};

void JpegFail(j_common_ptr info) {
    // Finds the job from the err pointer. This works because RunJpeg points info.err at
    // job->errors.
    auto* job = reinterpret_cast<TJpegJob*>(reinterpret_cast<char*>(info->err) - offsetof(TJpegJob, errors));
    (*info->err->format_message)(info, job->message);
    // Returns to the setjmp in RunJpeg, which destroys the decompressor and reports failure.
    std::longjmp(job->jump, 1);
}

// Warnings are what libjpeg says of truncated or damaged data it would otherwise patch over.
void JpegMessage(j_common_ptr info, int level) {
    // Negative levels are libjpeg's warnings and are treated as fatal; trace messages, level 0 and
    // up, are ignored.
    if (level < 0)
        JpegFail(info);
}

bool RunJpeg(TJpegJob* job) {
    job->info.err = jpeg_std_error(&job->errors);
    job->errors.error_exit = JpegFail;
    job->errors.emit_message = JpegMessage;
    // setjmp returns 0 when first called and nonzero when JpegFail jumps back.
    if (setjmp(job->jump)) {
        jpeg_destroy_decompress(&job->info);
        return false;
    }
    jpeg_create_decompress(&job->info);
    jpeg_mem_src(&job->info, job->data, static_cast<unsigned long>(job->size));
    // TRUE makes a stream without an image an error instead of a normal return.
    jpeg_read_header(&job->info, TRUE);
    const bool cmyk = job->info.jpeg_color_space == JCS_CMYK || job->info.jpeg_color_space == JCS_YCCK;
    // CMYK and YCCK are decoded to CMYK and converted by hand below. Every other colour space is
    // asked for as RGBA and decoded straight into the output rows.
    job->info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    // The size comes from the header, before start_decompress. On refusal the decompressor must be
    // destroyed here, because no error path will do it.
    if (!TryAllocate(*job->image, job->info.image_width, job->info.image_height)) {
        std::snprintf(job->message, sizeof job->message, "a size of %u by %u pixels is not supported",
                      job->info.image_width, job->info.image_height);
        jpeg_destroy_decompress(&job->info);
        return false;
    }
    jpeg_start_decompress(&job->info);
    const uint32_t width = job->image->Width;
    // A one-row buffer from libjpeg's image pool, which libjpeg frees itself; only the CMYK path
    // uses it.
    JSAMPARRAY buffer =
        (*job->info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&job->info), JPOOL_IMAGE, width * 4, 1);
    while (job->info.output_scanline < job->info.output_height) {
        uint8_t* dst = job->image->Pixels.data() + uint64_t(job->info.output_scanline) * width * 4;
        JSAMPROW row = cmyk ? buffer[0] : dst;
        // Stops reading; the rows not reached keep the zeroes TryAllocate wrote.
        if (jpeg_read_scanlines(&job->info, &row, 1) != 1)
            break;
        if (cmyk) {
            // Adobe writes CMYK inverted, which is what nearly every such file is.
            const bool inverted = job->info.saw_Adobe_marker;
            for (uint32_t x = 0; x < width; ++x) {
                uint32_t c = row[x * 4], m = row[x * 4 + 1], yl = row[x * 4 + 2], k = row[x * 4 + 3];
                // Plain CMYK is flipped to the inverted form, so the formula below serves both.
                if (!inverted)
                    c = 255 - c, m = 255 - m, yl = 255 - yl, k = 255 - k;
                // With inverted values, where 255 means no ink, each channel is colour times black
                // over 255. Example: c = 255 and k = 128 give red 128.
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
    // Copies at most the bytes that remain and treats a negative length as 0. This keeps at <=
    // data.size(); at the end giflib receives 0 bytes.
    const size_t n = std::min(static_cast<size_t>(std::max(length, 0)), source->data.size() - source->at);
    std::memcpy(buffer, source->data.data() + source->at, n);
    source->at += n;
    return static_cast<int>(n);
}

struct TGifClose {
    // Lets unique_ptr close the decoder on every exit, including the throws from GifFailed; the
    // close error is ignored.
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

[[noreturn]] void GifFailed(int error) {
    // GifErrorString can return null for a code it does not know; the number is shown instead.
    const char* text = GifErrorString(error);
    Invalid("GIF", text ? text : Format("error %d", error));
}

} // namespace

// A signature longer than the data does not match. ICO types 1 and 2 are icons and cursors.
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
    const char* kind = "bitmap";
    const TBytesReader r(data, kind);
    // 0x4D42 is "BM" read little-endian.
    if (r.U16(0) != 0x4D42)
        Invalid(kind, "no bitmap file header");
    const uint32_t pixelsAt = r.U32(10);
    // The pixels may not start inside the 14-byte file header plus the smallest, 12-byte,
    // information header.
    if (pixelsAt < 14 + 12)
        Invalid(kind, "the pixel data overlaps the headers");
    const TDibHeader header = CheckDibHeader(r, 14, false, kind);
    if (header.runLengths)
        return ReadRunLengths(data, header, kind);
    QImage image;
    ReadWithQt(data, "bmp", 0, image, kind);
    // An empty mask: no pixel is forced clear.
    return ToRGBA(image, {}, kind);
}

TRGBAImage DecodeICO(std::span<const uint8_t> data) {
    const char* kind = "icon";
    const TBytesReader r(data, kind);
    const uint16_t type = r.U16(2);
    if (r.U16(0) != 0 || (type != 1 && type != 2))
        Invalid(kind, "no icon file header");
    const uint16_t count = r.U16(4);
    if (count == 0)
        Invalid(kind, "no images");
    // The directory has 16 bytes per image from offset 6. Example: 3 images need bytes 6 through
    // 53.
    r.Need(6, 16u * count);
    // The largest, then deepest image that is a bitmap.
    int best = -1;
    uint64_t bestArea = 0;
    uint32_t bestDepth = 0;
    bool anyPng = false;
    for (int i = 0; i < count; ++i) {
        const uint64_t entry = 6 + 16u * i;
        const uint32_t size = r.U32(entry + 8), offset = r.U32(entry + 12);
        // Every entry's data range is checked, not only the chosen one.
        r.Need(offset, size);
        if (size >= 8 && std::memcmp(r.At(offset), "\x89PNG", 4) == 0) {
            anyPng = true;
            continue;
        }
        // 16 bytes cover every header field read below.
        if (size < 16)
            Invalid(kind, Format("image %d is too short", i));
        const TBytesReader image(data.subspan(offset, size), kind);
        const uint32_t headerSize = image.U32(0);
        // These values are read without checks and only rank the entries; CheckDibHeader later
        // checks the chosen one in full.
        const uint64_t w = headerSize == 12 ? image.U16(4) : image.U32(4);
        const uint64_t h = (headerSize == 12 ? image.U16(6) : image.U32(8)) / 2;
        const uint32_t depth = headerSize == 12 ? image.U16(10) : image.U16(14);
        // Area wins first, then depth; on a full tie the earlier entry stays. Example: 48 by 48 at
        // 8 bits beats 32 by 32 at 32 bits.
        if (best < 0 || w * h > bestArea || (w * h == bestArea && depth > bestDepth))
            best = i, bestArea = w * h, bestDepth = depth;
    }
    if (best < 0)
        Invalid(kind, anyPng ? "PNG-compressed icon images are not supported" : "no bitmap image");
    const uint64_t entry = 6 + 16u * best;
    (void)CheckDibHeader(TBytesReader(data.subspan(r.U32(entry + 12), r.U32(entry + 8)), kind), 0, true,
                         kind);
    QImage image;
    ReadWithQt(data, "ico", best, image, kind);
    return ToRGBA(image, {}, kind);
}

TRGBAImage DecodeJPEG(std::span<const uint8_t> data) {
    // Three bytes is the JPEG signature DetectPictureFormat tests.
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
    // DGifOpen reads the screen descriptor through GifRead; on failure it returns null and sets
    // error.
    std::unique_ptr<GifFileType, TGifClose> gif(DGifOpen(&source, GifRead, &error));
    if (!gif)
        GifFailed(error);
    // -1 means no transparent index. A graphic control extension before the image sets it, and a
    // later one overrides an earlier one.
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
            // The block starts with its length. The graphic control data needs 4 bytes: flags at
            // 1, with bit 0 the transparency flag, and the index at 4.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                transparent = (block[1] & 1) ? block[4] : -1;
            // The remaining sub-blocks must be consumed before the next record can be read.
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
        // Only the first image is decoded.
        break;
    }
    const GifImageDesc& frame = gif->Image;
    // The frame's own colour table wins over the global one.
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!colours || colours->ColorCount <= 0)
        Invalid("GIF", "no colour table");
    if (frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0)
        Invalid("GIF", "an empty image");
    TRGBAImage image;
    // The canvas covers both the logical screen and the frame. Example: a 100-wide screen with a
    // frame at left 90 and 20 wide gives width 110.
    Allocate(image, std::max<int64_t>(gif->SWidth, int64_t(frame.Left) + frame.Width),
             std::max<int64_t>(gif->SHeight, int64_t(frame.Top) + frame.Height), "GIF");
    std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
    // Interlaced rows arrive in four passes.
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    std::vector<int> order;
    order.reserve(static_cast<size_t>(frame.Height));
    // Example: 10 rows arrive interlaced as 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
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
        // Each row goes to the frame's own place in the canvas, offset by Top and Left.
        uint8_t* dst = image.Pixels.data() + (uint64_t(frame.Top + y) * image.Width + frame.Left) * 4;
        for (int x = 0; x < frame.Width; ++x, dst += 4) {
            const int index = line[static_cast<size_t>(x)];
            if (index >= colours->ColorCount)
                Invalid("GIF", Format("colour index %d outside a palette of %d", index, colours->ColorCount));
            // Pixels with the transparent index keep the zeroes from Allocate, as does any canvas
            // area outside the frame.
            if (index == transparent)
                continue; // stays clear
            const GifColorType& c = colours->Colors[index];
            dst[0] = c.Red, dst[1] = c.Green, dst[2] = c.Blue, dst[3] = 255;
        }
    }
    return image;
}

// Chooses the decoder by signature alone; unknown data falls through to the throw.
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
