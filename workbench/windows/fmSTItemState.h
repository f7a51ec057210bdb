#pragma once
// What the stock item masters window decides without a display: the listing report's parameters
// built from its frames and check boxes, the name of each item's file, and the export pass that
// writes one file per listed item.

#include "workbench/Workbench.Definitions.h"
#include "workbench/export/Export.Pipeline.h"

#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* SSTItemReport = "Stock.Item.RO";
inline constexpr const char* SSTItemBizObject = "ST_ITEM";
// The business object as the file names spell it.
inline constexpr const char* SSTItemFilePrefix = "ST_Item";

struct TSTItemReportInput {
    TFrameChoice Item, StockGroup, Category, CustomerPriceTag, SupplierPriceTag;
    bool SelectDate = false;
    TDateTime DateFrom = EmptyDocDate; // EmptyDocDate: the edit is empty
    TDateTime DateTo = EmptyDocDate;
    // The check boxes, as the window is designed.
    bool PrintStockControl = true;
    bool PrintNonStockControl = true;
    bool PrintActive = true;
    bool PrintInActive = true;
    bool HasSellingPrice = false;
    bool HasPurchasePrice = false;
};

// The report's parameters, in the order they are set; the same for every edition and build.
std::vector<TReportParam> BuildSTItemReportParams(const TSTItemReportInput& input);

// "ST_Item.<code>.xml" with the characters a file name cannot hold removed.
std::string STItemFileName(std::string_view code);

// The export pass over the listing's rows: each row's "Code" is resolved to the item's key, rows
// without a key get no file but still count on the progress bar, and the record is written as a
// data packet (edition QuorvelExportV5.exe) or as indented XML (any other edition). Nothing is
// marked as exported.
class TSTItemExport : public TExportRun {
public:
    TSTItemExport(TAutoObject app, std::string listingPacket, std::string edition);

protected:
    void DoExportRecords() override;

private:
    TAutoObject app_;
    std::string packet_;
    std::string edition_;
};
