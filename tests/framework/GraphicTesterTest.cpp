#include "framework/GraphicTester.h"

#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> r;
    for (int v : values)
        r.push_back(static_cast<uint8_t>(v));
    return r;
}

std::vector<uint8_t> Text(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// A bitmap file header ("BM", size, reserved, offset) followed by the header-size field.
std::vector<uint8_t> BitmapHeader(uint32_t headerSize, char second = 'M') {
    std::vector<uint8_t> r = {'B', static_cast<uint8_t>(second), 0x46, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        r.push_back(static_cast<uint8_t>(headerSize >> (8 * i)));
    return r;
}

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
    EXPECT_FALSE(bitmap->Test(nullptr, 18));
}

TEST(GraphicTesterTest, StartUpRegistersBitmapJpegGifInOrder) {
    const bool wasRegistered = !TGraphicTester::Testers().empty();
    FinalizeGraphicTester();
    EXPECT_TRUE(TGraphicTester::Testers().empty());
    InitializeGraphicTester();
    const auto& testers = TGraphicTester::Testers();
    ASSERT_EQ(testers.size(), 3u);
    EXPECT_EQ(testers[0]->GraphicClass(), &TBitmapFormat::StaticClass());
    EXPECT_EQ(testers[1]->GraphicClass(), &TJPEGFormat::StaticClass());
    EXPECT_EQ(testers[2]->GraphicClass(), &TGIFFormat::StaticClass());
    EXPECT_TRUE(testers[2]->GraphicClass()->InheritsFrom(&TGraphicFormat::StaticClass()));
    std::vector<uint8_t> gif = Text("GIF89a");
    EXPECT_TRUE(testers[2]->Test(gif.data(), gif.size()));

    // Classes that are not testers, or cannot be made, leave the list as it was.
    EXPECT_THROW(TGraphicTester::Register(&TBitmapFormat::StaticClass()), EInvalidCast);
    EXPECT_THROW(TGraphicTester::Register(nullptr), EInvalidCast);
    EXPECT_THROW(TGraphicTester::Register(&TCustomGraphicTester::StaticClass()), EAbstractError);
    EXPECT_EQ(TGraphicTester::Testers().size(), 3u);

    // Leave the list as the start-up sequence had it.
    FinalizeGraphicTester();
    if (wasRegistered)
        InitializeGraphicTester();
}

} // namespace
