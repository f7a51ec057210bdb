// Delimited-item splitter: any text splits without fault, and what a list writes as delimited
// text reads back to the same items, strict or not.
#include "framework/StrUtilsEx.h"
#include "platform/rtl/Classes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const char delimiter = static_cast<char>(data[0]);
    const bool strict = data[1] & 1;
    std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
    for (int index : {0, 1, 2, 7})
        (void)GetDelimitedItem(text, index, delimiter);

    TStringList list;
    list.SetDelimiter(delimiter);
    list.SetStrictDelimiter(strict);
    list.SetDelimitedText(text);
    // The quote character as delimiter cannot be told from a quoted item, and a blank delimiter
    // outside the strict mode cannot carry empty items.
    if (delimiter == list.QuoteChar() || (!strict && static_cast<unsigned char>(delimiter) <= ' '))
        return 0;
    std::string written = list.DelimitedText();
    TStringList back;
    back.SetDelimiter(delimiter);
    back.SetStrictDelimiter(strict);
    back.SetDelimitedText(written);
    if (back.ToVector() != list.ToVector())
        std::abort();
    return 0;
}
