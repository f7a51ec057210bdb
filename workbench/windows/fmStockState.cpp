/*
 * Keeps the stock window's display-free decisions as free functions: the two-entry document type
 * table, the report parameter list built from a TStockReportInput, and the file and export naming.
 * Each function is a thin call into the shared document helpers. TfmStock reads its frames into
 * the input struct and then calls these.
 */
#include "workbench/windows/fmStockState.h"

#include "workbench/Workbench.Definitions.h"

namespace {

const std::vector<TDocType> BomTypes = {
    {"Stock Assembly", "Stock.AS.RO;ST_AS;"},
    {"Stock DisAssembly", "Stock.DS.RO;ST_DS;"},
};

} // namespace

const std::vector<TDocType>& StockDocTypes() {
    return BomTypes;
}

std::string GetStockDocTypeEntry(int index) {
    return DocTypeEntryAt(BomTypes, index);
}

std::vector<TReportParam> BuildStockReportParams(const TStockReportInput& in) {
    TReportParamBuilder p;
    p.Flag("SelectDate", in.SelectDate);
    p.DateRange(in.SelectDate, in.DateFrom, in.DateTo);
    p.Pair("AllDocument", "DocumentData", in.DocNo);
    p.Flag("IncludeCancelled", true);
    p.Flag("PrintDocumentStyle", false);
    p.Pair("AllMasterItem", "MasterItemData", in.BOMItem);
    p.Pair("AllMasterLocation", "MasterLocationData", in.Location);
    p.Pair("AllMasterProject", "MasterProjectData", in.DocProject);
    p.Pair("AllMasterStockGroup", "MasterStockGroupData", in.STGroup);
    // The four detail filters have no frames in this window, so they are always set open, after
    // the master pairs. Only with EditionV5 does an AllMasterBatch flag follow them, so the list
    // is one entry longer for that edition.
    for (const char* all : {"AllDetailLocation", "AllDetailProject", "AllDetailStockGroup", "AllDetailItem"})
        p.Flag(all, true);
    if (in.Edition == EditionV5)
        p.Flag("AllMasterBatch", true);
    return p.Take();
}

std::string StockFileName(std::string_view bizObject, std::string_view docNo) {
    return DocNoFileName(bizObject, docNo);
}

TListingExport::TOptions StockExportOptions(const std::string& bizObject, const std::string& docTypeText,
                                            const std::string& edition, bool withStatus) {
    return DocNoListingOptions(bizObject, docTypeText, edition, withStatus);
}
