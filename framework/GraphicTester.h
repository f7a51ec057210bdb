#pragma once
// Picture-format testers: each one recognises a picture format from the first bytes of the
// data and names the picture class that loads it. Registered at start-up, in the order bitmap,
// JPEG, GIF; a caller holding picture data asks them in turn.

#include "platform/graphics/Pictures.h"
#include "platform/rtl/System.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The picture classes the testers name. A caller makes one from the class reference
// (NewInstance) and loads the picture's bytes into it.
class TGraphicImage : public TObject {
    QX_CLASS(TGraphicImage, TObject)
public:
    // Decodes the bytes; data that is not a whole picture of the class's format raises
    // EInvalidGraphic and leaves the image loaded before.
    void LoadFromBytes(const uint8_t* data, size_t length) {
        image_ = Decode(data ? std::span<const uint8_t>(data, length) : std::span<const uint8_t>());
    }
    const TRGBAImage& Image() const { return image_; }

protected:
    // Any format the decoders know; each subclass keeps to its own.
    virtual TRGBAImage Decode(std::span<const uint8_t> data) const { return DecodePicture(data); }

private:
    TRGBAImage image_;
};
class TBitmapImage : public TGraphicImage {
    QX_CLASS(TBitmapImage, TGraphicImage)
protected:
    TRGBAImage Decode(std::span<const uint8_t> data) const override { return DecodeBMP(data); }
};
class TJPEGImage : public TGraphicImage {
    QX_CLASS(TJPEGImage, TGraphicImage)
protected:
    TRGBAImage Decode(std::span<const uint8_t> data) const override { return DecodeJPEG(data); }
};
class TGIFImage : public TGraphicImage {
    QX_CLASS(TGIFImage, TGraphicImage)
protected:
    TRGBAImage Decode(std::span<const uint8_t> data) const override { return DecodeGIF(data); }
};

struct IGraphicTester : virtual IInterface {
    QX_INTERFACE_ID("{3BEABD53-15FD-4CCE-94D0-90FF75F257CF}")
    // True when the data begins like a picture of the tester's format. Reads at most length bytes:
    // data shorter than the tester's signature is not recognised.
    virtual bool Test(const uint8_t* data, size_t length) = 0;
    virtual TClass GraphicClass() = 0;
};
using IGraphicTesterPtr = IPtr<IGraphicTester>;

class TCustomGraphicTester : public TInterfacedObject, public IGraphicTester {
    QX_CLASS(TCustomGraphicTester, TInterfacedObject, IGraphicTester)
public:
    bool Test(const std::vector<uint8_t>& data) { return Test(data.data(), data.size()); }
    using IGraphicTester::Test;
};

// "BM" and an information header of 40 (Windows) or 12 (core) bytes at offset 14.
class TBitmapTester : public TCustomGraphicTester {
    QX_CLASS(TBitmapTester, TCustomGraphicTester)
public:
    using TCustomGraphicTester::Test;
    bool Test(const uint8_t* data, size_t length) override;
    TClass GraphicClass() override { return &TBitmapImage::StaticClass(); }
};

// The start-of-image marker FFh D8h.
class TJpegTester : public TCustomGraphicTester {
    QX_CLASS(TJpegTester, TCustomGraphicTester)
public:
    using TCustomGraphicTester::Test;
    bool Test(const uint8_t* data, size_t length) override;
    TClass GraphicClass() override { return &TJPEGImage::StaticClass(); }
};

// "GIF87a" or "GIF89a", letters in either case.
class TGIFTester : public TCustomGraphicTester {
    QX_CLASS(TGIFTester, TCustomGraphicTester)
public:
    using TCustomGraphicTester::Test;
    bool Test(const uint8_t* data, size_t length) override;
    TClass GraphicClass() override { return &TGIFImage::StaticClass(); }
};

// The program-wide tester list.
class TGraphicTester {
public:
    TGraphicTester() = delete;
    // Makes an instance of testerClass with its plain constructor and appends it. Raises
    // EInvalidCast for a class that is not a tester, EAbstractError for one that cannot be made.
    static void Register(TClass testerClass);
    // The list in registration order, created empty on first call.
    static const std::vector<IGraphicTesterPtr>& Testers();
};

// The unit's start-up registrations and their release at program end.
void InitializeGraphicTester();
void FinalizeGraphicTester();
