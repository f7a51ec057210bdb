// Every tester over arbitrary bytes: none may read past the data, at most one format matches, and the
// class it names either loads the data or refuses it with EInvalidGraphic.
#include "framework/GraphicTester.h"

#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IGraphicTesterPtr testers[] = {MakeAs<IGraphicTester, TBitmapTester>(),
                                   MakeAs<IGraphicTester, TJpegTester>(),
                                   MakeAs<IGraphicTester, TGIFTester>()};
    int matches = 0;
    TClass named = nullptr;
    for (auto& tester : testers)
        if (tester->Test(data, size)) {
            ++matches;
            named = tester->GraphicClass();
        }
    if (matches > 1) // the signatures begin with different bytes
        std::abort();
    if (named) {
        std::unique_ptr<TObject> made(named->NewInstance());
        try {
            static_cast<TGraphicImage*>(made.get())->LoadFromBytes(data, size);
        } catch (const EInvalidGraphic&) {
        }
    }
    return 0;
}
