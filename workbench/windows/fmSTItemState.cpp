/*
 * Turns the stock item window's choices into report parameters and writes one file per listed
 * item. BuildSTItemReportParams sets every parameter in a fixed order, with several Has flags
 * always false. TSTItemExport walks the listing packet, resolves each row's Code to a key through
 * ST_ITEM, and passes the opened record to WriteOpenedRecord in packet form when the edition
 * equals EditionV5.
 */
#include "workbench/windows/fmSTItemState.h"

#include "framework/FileCtrlEx.h"
#include "platform/rtl/SysUtils.h"
#include "workbench/Workbench.Definitions.h"

std::vector<TReportParam> BuildSTItemReportParams(const TSTItemReportInput& in) {
    TReportParamBuilder p;
    // Each All flag is the inverse of its frame's tick, so an unticked frame sends All. Category
    // has no All flag; SelectCategory carries its tick.
    p.Flag("AllItem", !in.Item.Ticked);
    p.Flag("AllStockGroup", !in.StockGroup.Ticked);
    p.Flag("AllCustomerPriceTag", !in.CustomerPriceTag.Ticked);
    p.Flag("AllSupplierPriceTag", !in.SupplierPriceTag.Ticked);
    p.Blob("CategoryData", in.Category);
    p.Blob("CustomerPriceTagData", in.CustomerPriceTag);
    p.Blob("SupplierPriceTagData", in.SupplierPriceTag);
    p.DateRange(in.SelectDate, in.DateFrom, in.DateTo);
    // These flags are always sent false, whatever the window shows.
    for (const char* off :
         {"HasAltStockItem", "HasBarcode", "HasBOM", "HasCategory", "HasCustomerItem", "HasOpeningBalance"})
        p.Flag(off, false);
    p.Flag("HasPurchasePrice", in.HasPurchasePrice);
    p.Flag("HasSellingPrice", in.HasSellingPrice);
    p.Flag("HasSupplierItem", false);
    p.Blob("ItemData", in.Item);
    p.Flag("PrintActive", in.PrintActive);
    p.Flag("PrintInActive", in.PrintInActive);
    p.Flag("PrintNonStockControl", in.PrintNonStockControl);
    p.Flag("PrintStockControl", in.PrintStockControl);
    p.Flag("SelectCategory", in.Category.Ticked);
    p.Flag("SelectDate", in.SelectDate);
    p.Blob("StockGroupData", in.StockGroup);
    return p.Take();
}

std::string STItemFileName(std::string_view code) {
    // Example: code "PEN01" gives "ST_Item.PEN01.xml".
    return RemoveInvalidFileNameChars(
        Format("%s.%s.%s", std::string(SSTItemFilePrefix), std::string(code), std::string("xml")));
}

TSTItemExport::TSTItemExport(TAutoObject app, std::string listingPacket, std::string edition)
    : app_(std::move(app)), packet_(std::move(listingPacket)), edition_(std::move(edition)) {}

void TSTItemExport::DoExportRecords() {
    TClientDataSet listing;
    listing.SetXMLData(packet_);
    // Reused for every record: a fresh one per record would cost a field set-up each time.
    TClientDataSet record;
    // The edition is compared once, and that result sets the file form for every record.
    const bool packetEdition = edition_ == EditionV5;
    TAutoObject biz = app_.Get("BizObjects").Call("Find", {SSTItemBizObject});
    TField* codeField = listing.FieldByName("Code");
    const int count = listing.RecordCount();
    // The bar's total is the listing's row count, including rows that are later left out.
    ExpectRecords(count);
    int counter = 0;
    for (listing.First(); !listing.Eof(); listing.Next()) {
        ++counter;
        const std::string code = codeField->AsString();
        // Every row moves the bar, also one whose code no longer names an item.
        ShowRecordProgress(Format("Export Stock Item No : %s", code), count, counter);
        // A code that HasNumber rejects is counted as left out and gets no file.
        if (!HasNumber(code)) {
            LeaveOutWithoutNumber();
            continue;
        }
        const Variant key = biz.Call("FindKeyByRef", {"Code", code}).Value();
        // It was listed, so another program removed it since.
        if (key.IsClear()) {
            LeaveOutRemoved(code);
            continue;
        }
        // The row is skipped when the record does not open or WrittenAlready reports it.
        if (!OpenListedRecord(biz, "DocKey", VarToStr(key), code) ||
            WrittenAlready(SSTItemBizObject, VarToStr(key), code))
            continue;
        std::string xml = biz.Get("XMLData").AsString();
        WriteOpenedRecord(STItemFileName(code), std::move(xml), biz, record, packetEdition);
    }
}
