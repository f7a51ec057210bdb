/*
 * Holds the two bill-of-materials document types for the stock window and the pure rules built on
 * them. These rules cover the report parameters, the file names and the export options. Each entry
 * holds the report object and the business object as semicolon items, read by index from the
 * window's combo. The export options key records by document number and name each file after the
 * business object and DocNo.
 */
#include "workbench/fmStockState.h"

#include "platform/rtl/SysUtils.h"
#include "workbench/fmMainState.h"

namespace {

const std::vector<TDocType> BomTypes = {
    {"Stock Assembly", "Stock.AS.RO;ST_AS;"},
    {"Stock DisAssembly", "Stock.DS.RO;ST_DS;"},
};

// Any date at or before EmptyDocDate counts as not entered.
bool IsEmptyDate(TDateTime d) {
    return d <= EmptyDocDate;
}

} // namespace

const std::vector<TDocType>& StockDocTypes() {
    return BomTypes;
}

// Returns an empty entry for an index outside the two types, such as -1.
std::string GetStockDocTypeEntry(int index) {
    if (index < 0 || index >= static_cast<int>(BomTypes.size()))
        return {};
    return BomTypes[static_cast<size_t>(index)].Entry;
}

std::vector<TReportParam> BuildStockReportParams(const TStockReportInput& in) {
    std::vector<TReportParam> p;
    auto flag = [&](const char* name, bool value) {
        p.push_back({name, TParamKind::AsBoolean, Variant(value)});
    };
    auto date = [&](const char* name, TDateTime d) {
        p.push_back({name, TParamKind::AsDate, Variant::FromDateTime(d)});
    };
    // Sends the All flag as the inverse of the tick, then the selection text, for each
    // master-level frame.
    auto pair = [&](const char* all, const char* data, const TFrameChoice& c) {
        flag(all, !c.Ticked);
        p.push_back({data, TParamKind::AsBlob, Variant(c.Text)});
    };
    flag("SelectDate", in.SelectDate);
    // A cleared end of a ticked range is open, as in the document-number list; a To of 0 would
    // list nothing and still end in a success message.
    date("DateFrom", in.SelectDate && !IsEmptyDate(in.DateFrom) ? in.DateFrom : 0);
    date("DateTo", !in.SelectDate ? 0 : IsEmptyDate(in.DateTo) ? LastDocDate : in.DateTo);
    pair("AllDocument", "DocumentData", in.DocNo);
    flag("IncludeCancelled", true);
    flag("PrintDocumentStyle", false);
    pair("AllMasterItem", "MasterItemData", in.BOMItem);
    pair("AllMasterLocation", "MasterLocationData", in.Location);
    pair("AllMasterProject", "MasterProjectData", in.DocProject);
    pair("AllMasterStockGroup", "MasterStockGroupData", in.STGroup);
    // Detail-level filters are not offered by the window, so each is sent as all.
    for (const char* all : {"AllDetailLocation", "AllDetailProject", "AllDetailStockGroup", "AllDetailItem"})
        flag(all, true);
    // The batch flag is sent only to the V5 edition.
    if (in.Edition == EditionV5)
        flag("AllMasterBatch", true);
    return p;
}

std::string StockFileName(std::string_view bizObject, std::string_view docNo) {
    return Format("%s.%s.%s", std::string(bizObject), std::string(docNo), std::string("xml"));
}

TListingExport::TOptions StockExportOptions(const std::string& bizObject, const std::string& docTypeText,
                                            const std::string& edition, bool withStatus) {
    TListingExport::TOptions o;
    o.BizObject = bizObject;
    o.DocTypeText = docTypeText;
    o.Edition = edition;
    o.WithStatus = withStatus;
    o.KeyByDocNo = true;
    o.MergeChangeLog = false;
    o.CloseRecord = false;
    // Captures the business object by value; a row with DocNo "A1" under "ST_AS" gives
    // "ST_AS.A1.xml".
    o.FileName = [bizObject](TClientDataSet& listing) {
        return StockFileName(bizObject, listing.FieldByName("DocNo")->AsString());
    };
    return o;
}
