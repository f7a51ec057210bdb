/*
 * Tests the picture-format testers, which recognise bitmap, JPEG and GIF data from their opening
 * bytes. It also covers the global list that start-up fills with them in a fixed order, and the
 * picture classes each tester names. Small helpers build byte vectors that are fed to the testers
 * directly. The classes the testers name are then made and asked to load real pictures, which only
 * the matching class accepts. Tests that change the global tester list first note whether it was
 * filled and leave it that way when done.
 */
#include "framework/GraphicTester.h"

#include "framework/Framework.Units.h"

#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Narrows each int to one byte so tables can be written as plain integer literals such as 0xFF.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> r;
    for (int v : values)
        r.push_back(static_cast<uint8_t>(v));
    return r;
}

// Copies the characters without any terminating zero, so "BM" gives exactly two bytes.
std::vector<uint8_t> Text(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// A bitmap file header ("BM", size, reserved, offset) followed by the header-size field.
std::vector<uint8_t> BitmapHeader(uint32_t headerSize, char second = 'M') {
    // Fourteen file-header bytes; only the second signature letter varies, so a case can swap 'M'
    // for 'A' and produce a "BA" signature.
    std::vector<uint8_t> r = {'B', static_cast<uint8_t>(second), 0x46, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0};
    // Appends the header size least significant byte first, giving an 18-byte vector: 40 becomes
    // 28 00 00 00, while 40u << 24 puts 40 in the last byte.
    for (int i = 0; i < 4; ++i)
        r.push_back(static_cast<uint8_t>(headerSize >> (8 * i)));
    return r;
}

// a is taken by value, so the caller's vector is left alone and the joined copy is returned.
std::vector<uint8_t> Append(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(GraphicTesterTest, RecognisesFormatsByTheirFirstBytesOnly) {
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        bool bitmap, jpeg, gif;
    };
    std::vector<uint8_t> bmp40 = BitmapHeader(40);
    // Per these cases, the bitmap tester takes only header sizes 12 and 40 and needs all 18 bytes
    // (17 fail). JPEG needs just FF D8 in that order. GIF letters match in either case, but the
    // version must be exactly 87 or 89 followed by 'a' or 'A'.
    const std::vector<Case> cases = {
        {"bitmap info header", bmp40, true, false, false},
        {"bitmap core header", BitmapHeader(12), true, false, false},
        {"bitmap with pixels after", Append(bmp40, Bytes({1, 2, 3, 4})), true, false, false},
        {"bitmap v4 header", BitmapHeader(108), false, false, false},
        {"bitmap v5 header", BitmapHeader(124), false, false, false},
        {"header size in the high byte", BitmapHeader(40u << 24), false, false, false},
        {"BA array", BitmapHeader(40, 'A'), false, false, false},
        {"bitmap cut before its header size", std::vector<uint8_t>(bmp40.begin(), bmp40.begin() + 17), false,
         false, false},
        {"bitmap cut to BM", Text("BM"), false, false, false},
        {"jpeg marker", Bytes({0xFF, 0xD8, 0xFF, 0xE0}), false, true, false},
        {"jpeg marker and anything", Bytes({0xFF, 0xD8, 0xFF, 0x00, 0x42}), false, true, false},
        {"jpeg marker alone", Bytes({0xFF, 0xD8}), false, true, false},
        {"jpeg cut to one byte", Bytes({0xFF}), false, false, false},
        {"jpeg marker reversed", Bytes({0xD8, 0xFF}), false, false, false},
        {"GIF87a", Text("GIF87a"), false, false, true},
        {"GIF89a with more", Text("GIF89a\x01\x02"), false, false, true},
        {"gif89A", Text("gif89A"), false, false, true},
        {"GiF87A", Text("GiF87A"), false, false, true},
        {"GIF88a", Text("GIF88a"), false, false, false},
        {"GIF97a", Text("GIF97a"), false, false, false},
        {"GIF87 then a digit", Text("GIF871"), false, false, false},
        {"GIF87 then a blank", Text("GIF87 "), false, false, false},
        {"GIF87 then A+32+1", Text("GIF87b"), false, false, false},
        {"GIF87 cut", Text("GIF87"), false, false, false},
        {"'g'-32 is not a G", Text("'IF87a"), false, false, false},
        {"empty", {}, false, false, false},
    };
    auto bitmap = MakeIntf<TBitmapTester>();
    auto jpeg = MakeIntf<TJpegTester>();
    auto gif = MakeIntf<TGIFTester>();
    for (const Case& c : cases) {
        // An exact-size heap copy lets the address sanitizer catch a read past the data.
        std::vector<uint8_t> data(c.data);
        EXPECT_EQ(bitmap->Test(data), c.bitmap) << c.name;
        EXPECT_EQ(jpeg->Test(data), c.jpeg) << c.name;
        EXPECT_EQ(gif->Test(data), c.gif) << c.name;
    }
    // A null pointer with a nonzero length is refused rather than read.
    EXPECT_FALSE(bitmap->Test(nullptr, 18));
}

TEST(GraphicTesterTest, StartUpRegistersBitmapJpegGifInOrder) {
    // Start-up may already have filled the list; this is remembered so the end of the test can
    // restore that state.
    const bool wasRegistered = !TGraphicTester::Testers().empty();
    FinalizeGraphicTester();
    EXPECT_TRUE(TGraphicTester::Testers().empty());
    InitializeGraphicTester();
    const auto& testers = TGraphicTester::Testers();
    // ASSERT because the indexing below would run past the end if fewer than three testers were
    // registered.
    ASSERT_EQ(testers.size(), 3u);
    EXPECT_EQ(testers[0]->GraphicClass(), &TBitmapImage::StaticClass());
    EXPECT_EQ(testers[1]->GraphicClass(), &TJPEGImage::StaticClass());
    EXPECT_EQ(testers[2]->GraphicClass(), &TGIFImage::StaticClass());
    EXPECT_TRUE(testers[2]->GraphicClass()->InheritsFrom(&TGraphicImage::StaticClass()));
    std::vector<uint8_t> gif = Text("GIF89a");
    EXPECT_TRUE(testers[2]->Test(gif.data(), gif.size()));

    // Classes that are not testers, or cannot be made, leave the list as it was.
    EXPECT_THROW(TGraphicTester::Register(&TBitmapImage::StaticClass()), EInvalidCast);
    EXPECT_THROW(TGraphicTester::Register(nullptr), EInvalidCast);
    EXPECT_THROW(TGraphicTester::Register(&TCustomGraphicTester::StaticClass()), EAbstractError);
    EXPECT_EQ(TGraphicTester::Testers().size(), 3u);

    // Leave the list as the start-up sequence had it.
    FinalizeGraphicTester();
    // Only refills the list if it was filled before the test began.
    if (wasRegistered)
        InitializeGraphicTester();
}

// Two red pixels in each format, as ImageMagick writes them.
const std::vector<uint8_t> kBitmap = {
    0x42, 0x4d, 0x3e, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x00, 0x00, 0x00, 0x28, 0x00,
    0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x18, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0xff, 0x00, 0x00};
const std::vector<uint8_t> kGif = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x02, 0x00, 0x01, 0x00, 0xf0,
                                   0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04,
                                   0x00, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x02,
                                   0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x04, 0x0a, 0x00, 0x3b};
const std::vector<uint8_t> kJpeg = {
    0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00,
    0x01, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x10, 0x0b, 0x0c, 0x0e, 0x0c, 0x0a, 0x10, 0x0e, 0x0d,
    0x0e, 0x12, 0x11, 0x10, 0x13, 0x18, 0x28, 0x1a, 0x18, 0x16, 0x16, 0x18, 0x31, 0x23, 0x25, 0x1d, 0x28,
    0x3a, 0x33, 0x3d, 0x3c, 0x39, 0x33, 0x38, 0x37, 0x40, 0x48, 0x5c, 0x4e, 0x40, 0x44, 0x57, 0x45, 0x37,
    0x38, 0x50, 0x6d, 0x51, 0x57, 0x5f, 0x62, 0x67, 0x68, 0x67, 0x3e, 0x4d, 0x71, 0x79, 0x70, 0x64, 0x78,
    0x5c, 0x65, 0x67, 0x63, 0xff, 0xdb, 0x00, 0x43, 0x01, 0x11, 0x12, 0x12, 0x18, 0x15, 0x18, 0x2f, 0x1a,
    0x1a, 0x2f, 0x63, 0x42, 0x38, 0x42, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63,
    0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63,
    0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63,
    0x63, 0x63, 0x63, 0x63, 0x63, 0xff, 0xc0, 0x00, 0x11, 0x08, 0x00, 0x01, 0x00, 0x02, 0x03, 0x01, 0x22,
    0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xff, 0xc4, 0x00, 0x15, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0xff, 0xc4, 0x00, 0x14,
    0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0xff, 0xc4, 0x00, 0x15, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x06, 0xff, 0xc4, 0x00, 0x14, 0x11, 0x01, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xda, 0x00, 0x0c, 0x03,
    0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3f, 0x00, 0x8a, 0x00, 0xb5, 0xe3, 0xff, 0xd9};

// The first tester that recognises the data names the class that loads it.
TClass ClassFor(const std::vector<uint8_t>& data) {
    // The list order settles overlaps, since the first tester to accept wins; when none accepts,
    // the result is nullptr.
    for (const auto& tester : TGraphicTester::Testers())
        if (tester->Test(data.data(), data.size()))
            return tester->GraphicClass();
    return nullptr;
}

TEST(GraphicTesterTest, TheNamedClassLoadsThePictureAndOthersRefuseIt) {
    const bool wasRegistered = !TGraphicTester::Testers().empty();
    // Registers only when the list is empty, so entries are not doubled; the matching finalise at
    // the end runs only in that same case.
    if (!wasRegistered)
        InitializeGraphicTester();
    const std::vector<std::pair<const char*, const std::vector<uint8_t>*>> pictures = {
        {"bitmap", &kBitmap}, {"jpeg", &kJpeg}, {"gif", &kGif}};
    const TClass classes[] = {&TBitmapImage::StaticClass(), &TJPEGImage::StaticClass(),
                              &TGIFImage::StaticClass()};
    // For each picture, the class chosen by ClassFor must be the expected one. Then every class is
    // made and tries to load that picture, and only the matching one (i == j) may succeed.
    for (size_t i = 0; i < pictures.size(); ++i) {
        const auto& [name, data] = pictures[i];
        ASSERT_EQ(ClassFor(*data), classes[i]) << name;
        for (size_t j = 0; j < pictures.size(); ++j) {
            // Owned by unique_ptr so the object is freed even when an ASSERT below returns early.
            std::unique_ptr<TObject> made(classes[j]->NewInstance());
            auto* image = dynamic_cast<TGraphicImage*>(made.get());
            ASSERT_NE(image, nullptr);
            if (i == j) {
                image->LoadFromBytes(data->data(), data->size());
                EXPECT_EQ(image->Image().Width, 2u) << name;
                EXPECT_EQ(image->Image().Height, 1u) << name;
                // Cut short, the picture is refused and the one loaded stays.
                std::vector<uint8_t> cut(data->begin(), data->begin() + static_cast<long>(data->size() / 2));
                EXPECT_THROW(image->LoadFromBytes(cut.data(), cut.size()), EInvalidGraphic) << name;
                // The failed load left the earlier picture in place, so its width is still 2.
                EXPECT_EQ(image->Image().Width, 2u) << name;
            } else {
                EXPECT_THROW(image->LoadFromBytes(data->data(), data->size()), EInvalidGraphic)
                    << classes[j]->ClassName() << " loading " << name;
            }
        }
    }
    // The base class, made directly, also loads the GIF bytes.
    std::unique_ptr<TObject> any(TGraphicImage::StaticClass().NewInstance());
    auto* image = static_cast<TGraphicImage*>(any.get());
    image->LoadFromBytes(kGif.data(), kGif.size());
    EXPECT_EQ(image->Image().Width, 2u);
    // A null pointer with a length of 10 raises EInvalidGraphic instead of being read.
    EXPECT_THROW(image->LoadFromBytes(nullptr, 10), EInvalidGraphic);
    if (!wasRegistered)
        FinalizeGraphicTester();
}

TEST(GraphicTesterTest, TheFrameworkStartUpRegistersAndReleasesTheTesters) {
    // When the framework is already up, its start-up would do nothing here, and finalising it
    // would undo a start-up this test did not make.
    if (FrameworkUnitsInitialized())
        GTEST_SKIP() << "the framework is already started";
    const bool wasRegistered = !TGraphicTester::Testers().empty();
    // Clearing the list first means a count of three afterwards shows that the framework start-up
    // itself registered the testers.
    FinalizeGraphicTester();
    InitializeFrameworkUnits();
    const auto& testers = TGraphicTester::Testers();
    ASSERT_EQ(testers.size(), 3u);
    EXPECT_EQ(testers[0]->GraphicClass(), &TBitmapImage::StaticClass());
    EXPECT_EQ(testers[2]->GraphicClass(), &TGIFImage::StaticClass());
    FinalizeFrameworkUnits();
    // Finalising the framework units also empties the tester list.
    EXPECT_TRUE(TGraphicTester::Testers().empty());
    if (wasRegistered)
        InitializeGraphicTester();
}

} // namespace
