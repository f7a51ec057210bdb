#include "platform/graphics/Pictures.h"
#include "tests/platform/graphics/PictureFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The picture every fixture but the JPEGs holds, row by row.
const uint8_t kPattern[3][4][3] = {
    {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}},
    {{0, 0, 0}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}},
    {{128, 128, 128}, {255, 128, 0}, {0, 0, 128}, {10, 20, 30}},
};

void ExpectPattern(const TRGBAImage& image, int tolerance, const std::vector<int>& alphaOf = {}) {
    ASSERT_EQ(image.Width, 4u);
    ASSERT_EQ(image.Height, 3u);
    ASSERT_EQ(image.Pixels.size(), 4u * 3 * 4);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            const uint8_t* p = image.Pixel(x, y);
            const size_t i = y * 4 + x;
            const int alpha = i < alphaOf.size() ? alphaOf[i] : 255;
            EXPECT_EQ(p[3], alpha);
            if (alpha == 0)
                continue; // the colour of a clear pixel is of no account
            for (int c = 0; c < 3; ++c)
                EXPECT_LE(std::abs(p[c] - kPattern[y][x][c]), tolerance) << "channel " << c;
        }
}

struct FixtureCase {
    const char* name;
    const std::vector<uint8_t>* bytes;
    TPictureFormat format;
    int tolerance;
    std::vector<int> alpha; // per pixel in row order; missing ones are opaque
};

const std::vector<FixtureCase>& Fixtures() {
    static const std::vector<FixtureCase> cases = {
        {"24-bit bitmap", &kBmp24, TPictureFormat::BMP, 0, {}},
        {"4-bit bitmap", &kBmp4, TPictureFormat::BMP, 0, {}},
        // Five bits a channel: a reader may widen them by shifting, which loses up to 8.
        {"16-bit bit fields", &kBmp16, TPictureFormat::BMP, 8, {}},
        {"32-bit with alpha", &kBmp32, TPictureFormat::BMP, 0, {0, 127}},
        {"GIF", &kGif, TPictureFormat::GIF, 0, {}},
        {"icon with alpha", &kIco, TPictureFormat::ICO, 0, {0}},
        {"8-bit run lengths", &kBmpRle8, TPictureFormat::BMP, 0, {}},
    };
    return cases;
}

TEST(PicturesTest, DecodesEveryFormatToTheSamePixels) {
    for (const FixtureCase& c : Fixtures()) {
        SCOPED_TRACE(c.name);
        const std::span<const uint8_t> bytes(*c.bytes);
        EXPECT_EQ(DetectPictureFormat(bytes), c.format);
        ExpectPattern(DecodePicture(bytes), c.tolerance, c.alpha);
    }
}

TEST(PicturesTest, DecodesJpegInColourAndGrey) {
    const TRGBAImage colour = DecodePicture(kJpeg);
    ASSERT_EQ(colour.Width, 16u);
    ASSERT_EQ(colour.Height, 16u);
    for (uint32_t i = 0; i < 16 * 16; ++i) {
        const uint8_t* p = &colour.Pixels[i * 4];
        ASSERT_LE(std::abs(p[0] - 200) + std::abs(p[1] - 40) + std::abs(p[2] - 40), 9) << i;
        ASSERT_EQ(p[3], 255);
    }
    const TRGBAImage grey = DecodeJPEG(kJpegGray);
    ASSERT_EQ(grey.Pixels.size(), 16u * 16 * 4);
    const uint8_t* p = grey.Pixel(7, 9);
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
    EXPECT_GT(p[0], 50);
    EXPECT_LT(p[0], 110);
}

TEST(PicturesTest, ReadsTopDownBitmaps) {
    // The same 24-bit picture with its rows stored top first, as a negative height says.
    std::vector<uint8_t> topDown = kBmp24;
    const uint32_t pixelsAt = topDown[10];
    const size_t stride = 12;
    for (int row = 0; row < 3; ++row)
        std::copy(kBmp24.begin() + pixelsAt + stride * (2 - row),
                  kBmp24.begin() + pixelsAt + stride * (3 - row), topDown.begin() + pixelsAt + stride * row);
    const int32_t height = -3;
    std::memcpy(&topDown[22], &height, 4);
    ExpectPattern(DecodeBMP(topDown), 0);
}

// The run-length bitmap with other pixel data: header and palette stay, the runs are replaced.
std::vector<uint8_t> WithRuns(uint16_t bpp, uint32_t compression, const std::vector<uint8_t>& runs) {
    // Sized once: g++ 12 at -O2 reports a false overrun for an insert that grows the vector.
    std::vector<uint8_t> out(102 + runs.size());
    std::copy(kBmpRle8.begin(), kBmpRle8.begin() + 102, out.begin());
    std::copy(runs.begin(), runs.end(), out.begin() + 102);
    out[28] = static_cast<uint8_t>(bpp);
    out[30] = static_cast<uint8_t>(compression);
    return out;
}

TEST(PicturesTest, ReadsAbsoluteRunsDeltasAndFourBitRuns) {
    // Bottom row first; palette indexes of the pattern: row 2 a 4 6 1, row 1 0 5 9 8, row 0 2 3 7 b.
    const std::vector<uint8_t> rle4 =
        WithRuns(4, 2, {0x00, 0x04, 0xA4, 0x61, 0x00, 0x00,             // absolute, 4 pixels
                        0x01, 0x00, 0x01, 0x55, 0x02, 0x98, 0x00, 0x00, // runs
                        0x00, 0x03, 0x23, 0x70, 0x01, 0xBB, 0x00, 0x01});
    ExpectPattern(DecodeBMP(rle4), 0);
    const std::vector<uint8_t> rle8 =
        WithRuns(8, 1,
                 {0x00, 0x03, 0x0A, 0x04, 0x06, 0x00, 0x01, 0x01, // odd literal run
                  0x00, 0x00, 0x00, 0x02, 0x01, 0x01, 0x01, 0x03, 0x00, 0x01});
    const TRGBAImage image = DecodeBMP(rle8);
    ASSERT_EQ(image.Width, 4u);
    std::vector<int> alpha(12, 0);
    for (int i : {8, 9, 10, 11, 1})
        alpha[static_cast<size_t>(i)] = 255;
    // Skipped pixels stay clear; the delta lands on the top row's green.
    ExpectPattern(image, 0, alpha);
    // A run that leaves the picture stops at its edge; the rows it never reaches stay clear.
    const TRGBAImage cut = DecodeBMP(WithRuns(8, 1, {0x05, 0x01, 0x00, 0x01}));
    ASSERT_EQ(cut.Pixels.size(), 4u * 3 * 4);
    for (uint32_t i = 0; i < 12; ++i) {
        const uint8_t* p = &cut.Pixels[i * 4];
        if (i < 8) {
            EXPECT_EQ(p[3], 0) << i;
        } else {
            EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{10, 20, 30, 255})) << i;
        }
    }
}

// An icon file of the single-image icons' first entries and images, in the order given.
std::vector<uint8_t> IconOf(const std::vector<const std::vector<uint8_t>*>& icons) {
    std::vector<uint8_t> out = {0, 0, 1, 0, static_cast<uint8_t>(icons.size()), 0};
    std::vector<uint8_t> images;
    for (const std::vector<uint8_t>* icon : icons) {
        std::vector<uint8_t> entry(icon->begin() + 6, icon->begin() + 22);
        const auto offset = static_cast<uint32_t>(6 + 16 * icons.size() + images.size());
        std::memcpy(&entry[12], &offset, 4);
        out.insert(out.end(), entry.begin(), entry.end());
        images.insert(images.end(), icon->begin() + 22, icon->end());
    }
    out.insert(out.end(), images.begin(), images.end());
    return out;
}

TEST(PicturesTest, IconsGiveTheirBitmapImage) {
    // The bitmap stands behind a compressed image that is larger.
    ExpectPattern(DecodeICO(IconOf({&kPngIcon, &kIco})), 0, {0});
    ExpectPattern(DecodeICO(IconOf({&kIco, &kPngIcon})), 0, {0});
}

// Every shorter piece of a good file is refused, or (for data after the picture proper, such as
// a GIF's trailer) gives exactly the same picture; nothing is read past the piece.
TEST(PicturesTest, TruncatedDataIsRefusedOrHarmless) {
    std::vector<FixtureCase> all = Fixtures();
    all.push_back({"JPEG", &kJpeg, TPictureFormat::JPEG, 0, {}});
    all.push_back({"grey JPEG", &kJpegGray, TPictureFormat::JPEG, 0, {}});
    for (const FixtureCase& c : all) {
        SCOPED_TRACE(c.name);
        const TRGBAImage full = DecodePicture(*c.bytes);
        int refused = 0;
        for (size_t n = 0; n < c.bytes->size(); ++n) {
            // An exact-size copy, so that the address sanitizer sees any read past the end.
            const std::vector<uint8_t> piece(c.bytes->begin(), c.bytes->begin() + static_cast<long>(n));
            try {
                const TRGBAImage image = DecodePicture(piece);
                EXPECT_EQ(image.Pixels, full.Pixels) << n << " bytes";
            } catch (const EInvalidGraphic& e) {
                ++refused;
                EXPECT_FALSE(e.Message().empty());
            }
        }
        EXPECT_GE(refused, static_cast<int>(c.bytes->size()) - 2);
    }
}

TEST(PicturesTest, RefusesWhatItCannotRead) {
    auto forged = [](const std::vector<uint8_t>& base, size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> out = base;
        std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<long>(at));
        return out;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    const Case cases[] = {
        {"unknown format", {'P', 'K', 3, 4, 0, 0}, "Unknown picture format"},
        {"empty", {}, "Unknown picture format"},
        {"run-length bitmap", forged(kBmp4, 30, {1, 0, 0, 0}), "compression method 1 is not supported"},
        {"forged huge bitmap", forged(kBmp24, 18, {0xA0, 0x86, 0x01, 0x00}), "is not supported"},
        {"zero width", forged(kBmp24, 18, {0, 0, 0, 0}), "a size of 0 by 3"},
        {"palette too small", forged(kBmp4, 46, {2, 0, 0, 0}), "outside a palette of 2"},
        {"odd bit depth", forged(kBmp24, 28, {7, 0}), "7 bits per pixel"},
        {"unknown header", forged(kBmp24, 14, {20, 0, 0, 0}), "header of 20 bytes"},
        {"PNG icon", kPngIcon, "PNG-compressed icon images are not supported"},
        {"icon entry past the end", forged(kIco, 18, {0xFF, 0xFF, 0, 0}), "truncated"},
        {"GIF without image", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'}, "no image"},
        {"bad JPEG", {0xFF, 0xD8, 0xFF, 0x00, 0x01, 0x02}, "Invalid JPEG picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)DecodePicture(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const EInvalidGraphic& e) {
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
        }
    }
}

} // namespace
