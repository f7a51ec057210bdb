// Packet loader: any input either loads or raises a database error, and what loads saves and loads again
// to the same packet.
#include "platform/data/DBClient.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    TClientDataSet ds;
    try {
        ds.SetXMLData(text);
    } catch (const EDatabaseError&) {
        return 0;
    }
    std::string saved = ds.XMLData();
    TClientDataSet again;
    again.SetXMLData(saved);
    if (again.XMLData() != saved)
        std::abort();
    for (again.First(); !again.Eof(); again.Next())
        for (int i = 0; i < again.FieldCount(); ++i)
            (void)again.Fields(i)->AsString();
    return 0;
}
