#pragma once
// The stock item masters window: no document types, it always lists the stock items through the
// host's item listing, narrowed by items, stock groups, price tags, item kinds and a date range,
// and exports one file per listed item. It marks nothing as exported.

#include "workbench/windows/fmExportBaseUnit.h"

#include <memory>
#include <string>

class QCheckBox;
class QPushButton;
class TfrDateSelector;
class TfrRecordSelector;
struct TSTItemReportInput;

// The unit's initialisation: the stock item command of the main window opens this window.
void RegisterStockItemWindow();

class TfmSTItem : public TfmExportBase {
    QX_CLASS(TfmSTItem, TfmExportBase)
public:
    explicit TfmSTItem(TComponent* owner = nullptr);

    TfrRecordSelector *frSTItem, *frSTGroup, *frSTCategory, *frSTPriceTagAR, *frSTPriceTagAP;
    QCheckBox *edPrintStockControlItem, *edPrintNonStockControlItem, *edPrintActiveItem, *edPrintInActiveItem,
        *edHasSellingPrice, *edHasPurchasePrice;
    TfrDateSelector* frDS;
    QPushButton* btnGetFile;

    void SetupLookups();
    std::string GetSelectionText(TfrRecordSelector& frame) const;
    void edHasSellingPriceClick();
    void edHasPurchasePriceClick();
    void btnGetFileClick();

    // The report run of the last export; empty before one.
    const TAutoObject& ReportObject() const { return report_; }
    // The frames and check boxes as the report sees them.
    TSTItemReportInput ReportInput() const;

protected:
    void DoSetupLookups() override;

private:
    // The report run; gives the listing.
    std::string RunReport();
    std::unique_ptr<TExportRun> ExportRecords();

    std::string edition_;
    TAutoObject report_;
};
