/*
 * Holds the program-wide tester list and the three signature tests. The list is made on first use
 * and dropped at finalisation. Register makes each tester from its class reference and appends it,
 * so Testers answers them in registration order.
 */
#include "framework/GraphicTester.h"

#include "platform/rtl/SysUtils.h"

#include <memory>

namespace {

std::unique_ptr<std::vector<IGraphicTesterPtr>> gTesters;

// Little-endian: the bytes 28h 00h 00h 00h give 40.
uint32_t ReadLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

bool TBitmapTester::Test(const uint8_t* data, size_t length) {
    // 18 bytes cover the signature and the four-byte header size read at offset 14.
    if (!data || length < 18)
        return false;
    if (data[0] != 0x42 || data[1] != 0x4D)
        return false;
    uint32_t headerSize = ReadLE32(data + 14);
    return headerSize == 40 || headerSize == 12;
}

bool TJpegTester::Test(const uint8_t* data, size_t length) {
    return data && length >= 2 && data[0] == 0xFF && data[1] == 0xD8;
}

bool TGIFTester::Test(const uint8_t* data, size_t length) {
    static constexpr char kSignature[] = "GIF87A";
    if (!data || length < 6)
        return false;
    for (size_t i = 0; i < 6; ++i) {
        const auto expected = static_cast<uint8_t>(kSignature[i]);
        const uint8_t b = data[i];
        if (b == expected)
            continue;
        if (i == 3) // the 8 of 87/89 has no alternative
            return false;
        if (i == 4) { // 87a or 89a
            if (b != '9')
                return false;
            continue;
        }
        // For example, "gif89a" passes: 'g' is 'G' plus 32, and '9' is taken at position 4.
        // "GIF88a" fails at position 4.
        if (b != expected + 32) // the lower-case letter
            return false;
    }
    return true;
}

void TGraphicTester::Register(TClass testerClass) {
    if (!testerClass || !testerClass->InheritsFrom(&TCustomGraphicTester::StaticClass()))
        RaiseInvalidCast();
    // NewInstance raises for an abstract tester before anything is made.
    auto* tester = static_cast<TCustomGraphicTester*>(testerClass->NewInstance());
    // The new tester goes straight into an interface pointer, which the list then holds.
    IGraphicTesterPtr intf(static_cast<IGraphicTester*>(tester));
    // Called for its side effect: it makes the list when none exists yet.
    Testers();
    gTesters->push_back(std::move(intf));
}

const std::vector<IGraphicTesterPtr>& TGraphicTester::Testers() {
    if (!gTesters)
        gTesters = std::make_unique<std::vector<IGraphicTesterPtr>>();
    return *gTesters;
}

void InitializeGraphicTester() {
    TGraphicTester::Register(&TBitmapTester::StaticClass());
    TGraphicTester::Register(&TJpegTester::StaticClass());
    TGraphicTester::Register(&TGIFTester::StaticClass());
}

void FinalizeGraphicTester() {
    // A later Testers or Register call starts a new, empty list.
    gTesters.reset();
}
