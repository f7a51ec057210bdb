/*
 * Turns the stock item report's frame choices into report parameters, builds each item's file
 * name, and writes one XML file per listed item. TSTItemExport keeps the application object, the
 * listing packet and the edition from its constructor. When the export run calls DoExportRecords,
 * it walks the listing rows and opens the stock item business object for each code. It writes what
 * it opened through WriteRecordFile.
 */
#include "workbench/fmSTItemState.h"

#include "framework/FileCtrlEx.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XMLDoc.h"
#include "workbench/fmMainState.h"

std::vector<TReportParam> BuildSTItemReportParams(const TSTItemReportInput& in) {
    std::vector<TReportParam> p;
    auto flag = [&](const char* name, bool value) {
        p.push_back({name, TParamKind::AsBoolean, Variant(value)});
    };
    auto blob = [&](const char* name, const TFrameChoice& c) {
        p.push_back({name, TParamKind::AsBlob, Variant(c.Text)});
    };
    auto date = [&](const char* name, TDateTime d) {
        p.push_back({name, TParamKind::AsDate, Variant::FromDateTime(d)});
    };
    // Any date at or before EmptyDocDate counts as cleared.
    auto empty = [](TDateTime d) { return d <= EmptyDocDate; };
    flag("AllItem", !in.Item.Ticked);
    flag("AllStockGroup", !in.StockGroup.Ticked);
    flag("AllCustomerPriceTag", !in.CustomerPriceTag.Ticked);
    flag("AllSupplierPriceTag", !in.SupplierPriceTag.Ticked);
    blob("CategoryData", in.Category);
    blob("CustomerPriceTagData", in.CustomerPriceTag);
    blob("SupplierPriceTagData", in.SupplierPriceTag);
    // A cleared To of a ticked range is left open: sent as 0 it would list nothing at all.
    date("DateFrom", in.SelectDate && !empty(in.DateFrom) ? in.DateFrom : 0);
    date("DateTo", !in.SelectDate ? 0 : empty(in.DateTo) ? LastDocDate : in.DateTo);
    // These content filters are always sent as off; only the price flags follow the input.
    for (const char* off :
         {"HasAltStockItem", "HasBarcode", "HasBOM", "HasCategory", "HasCustomerItem", "HasOpeningBalance"})
        flag(off, false);
    flag("HasPurchasePrice", in.HasPurchasePrice);
    flag("HasSellingPrice", in.HasSellingPrice);
    flag("HasSupplierItem", false);
    blob("ItemData", in.Item);
    flag("PrintActive", in.PrintActive);
    flag("PrintInActive", in.PrintInActive);
    flag("PrintNonStockControl", in.PrintNonStockControl);
    flag("PrintStockControl", in.PrintStockControl);
    // Category uses a Select flag where the other choices use an All flag, so ticked means true
    // here.
    flag("SelectCategory", in.Category.Ticked);
    flag("SelectDate", in.SelectDate);
    blob("StockGroupData", in.StockGroup);
    return p;
}

// Characters that cannot appear in a file name are removed from the joined name, because an item
// code may contain them.
std::string STItemFileName(std::string_view code) {
    return RemoveInvalidFileNameChars(
        Format("%s.%s.%s", std::string(SSTItemFilePrefix), std::string(code), std::string("xml")));
}

TSTItemExport::TSTItemExport(TAutoObject app, std::string listingPacket, std::string edition)
    : app_(std::move(app)), packet_(std::move(listingPacket)), edition_(std::move(edition)) {}

// Sets the expected count before the loop so the progress can scale. Every row gets its DocKey
// parameter set and moves the bar before the check for a missing item.
void TSTItemExport::DoExportRecords() {
    TClientDataSet listing;
    listing.SetXMLData(packet_);
    // Reused for every record: a fresh one per record would cost a field set-up each time.
    TClientDataSet record;
    // Only the V5 edition is passed through a dataset before writing; other editions write the
    // opened XML after formatting.
    const bool packetEdition = edition_ == EditionV5;
    TAutoObject biz = app_.Get("BizObjects").Call("Find", {SSTItemBizObject});
    TField* codeField = listing.FieldByName("Code");
    const int count = listing.RecordCount();
    ExpectRecords(count);
    int counter = 0;
    for (listing.First(); !listing.Eof(); listing.Next()) {
        ++counter;
        const std::string code = codeField->AsString();
        TAutoObject key = biz.Call("FindKeyByRef", {"Code", code});
        // A missing key sets DocKey to an empty value.
        biz.Get("Params").Call("Find", {"DocKey"}).Put("Value", key.IsClear() ? "" : VarToStr(key.Value()));
        // Every row moves the bar, also one whose code no longer names an item.
        ShowRecordProgress(Format("Export Stock Item No : %s", code), count, counter);
        if (key.IsClear())
            continue;
        biz.Call("Open");
        std::string xml = biz.Get("XMLData").AsString();
        if (packetEdition) {
            record.SetXMLData(biz.Get("XMLData").AsString());
            WriteRecordFile(STItemFileName(code), record.XMLData());
        } else {
            WriteRecordFile(STItemFileName(code), FormatXMLData(xml));
        }
    }
}
