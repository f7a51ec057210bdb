// Filter parser: any expression either filters a small listing or raises a database error.
#include "platform/data/DBClient.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// One listing is shared by every run and loaded only while inactive. Its three rows hold an
// apostrophe in a string, missing fields, and an all-empty row.
TClientDataSet& Listing() {
    static TClientDataSet ds;
    if (!ds.Active()) {
        ds.SetXMLData(
            "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
            "<FIELD attrname=\"Code\" fieldtype=\"string\" WIDTH=\"10\"/>"
            "<FIELD attrname=\"Qty\" fieldtype=\"i4\"/><FIELD attrname=\"Amt\" fieldtype=\"r8\"/>"
            "<FIELD attrname=\"Flag\" fieldtype=\"boolean\"/><FIELD attrname=\"Day\" fieldtype=\"date\"/>"
            "</FIELDS></METADATA><ROWDATA>"
            "<ROW Code=\"A\" Qty=\"1\" Amt=\"1.5\" Flag=\"TRUE\" Day=\"20260101\"/>"
            "<ROW Code=\"O'B\" Amt=\"-2\" Flag=\"FALSE\"/><ROW/>"
            "</ROWDATA></DATAPACKET>");
    }
    return ds;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TClientDataSet& ds = Listing();
    // With filtering off, the new text takes effect only at SetFiltered(true), inside the try.
    ds.SetFiltered(false);
    try {
        ds.SetFilter(std::string(reinterpret_cast<const char*>(data), size));
        ds.SetFiltered(true);
    } catch (const EDatabaseError&) {
        // A refused expression leaves filtering off for the next run.
        return 0;
    }
    // Walks only the rows that pass the filter.
    for (ds.First(); !ds.Eof(); ds.Next())
        (void)ds.FieldByName("Code")->AsString();
    return 0;
}
