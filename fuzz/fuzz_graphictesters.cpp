// Every tester over arbitrary bytes: none may read past the data, and at most one format matches.
#include "framework/GraphicTester.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IGraphicTesterPtr testers[] = {MakeAs<IGraphicTester, TBitmapTester>(),
                                   MakeAs<IGraphicTester, TJpegTester>(),
                                   MakeAs<IGraphicTester, TGIFTester>()};
    int matches = 0;
    for (auto& tester : testers)
        matches += tester->Test(data, size) ? 1 : 0;
    if (matches > 1) // the signatures begin with different bytes
        std::abort();
    return 0;
}
