#pragma once
// The stock BOM documents window: assemblies and disassemblies, narrowed by date, document
// number, master item, location, project and stock group, exported through the shared road.

#include "workbench/fmExportBaseUnit.h"

#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TfrDateSelector;
class TfrRecordSelector;
struct TStockReportInput;

// The unit's initialisation: the stock BOM command opens this window. Called by the main block.
void RegisterStockBOMWindow();

class TfmStock : public TfmExportBase {
    QX_CLASS(TfmStock, TfmExportBase)
public:
    explicit TfmStock(TComponent* owner = nullptr);

    QLabel* Label1;
    QComboBox* edDocType;
    TfrDateSelector* frDateSelector;
    TfrRecordSelector *frRSDocNo, *frRSDocProject, *frRSSTGroup, *frRSLocation, *frRSBOMItem;
    QCheckBox* cxCBStatus;
    QPushButton* btnExportFile;

    void SetupLookups();
    void FillDocTypes();
    std::string GetDocTypeEntry() const;
    std::string GetSelectionText(TfrRecordSelector& frame) const;
    void edDocTypePropertiesEditValueChanged();
    void edDocTypePropertiesChange();
    void btnExportFileClick();

    // The report of the last export; empty before one and while a new one is found.
    const TAutoObject& ReportObject() const { return report_; }
    const std::string& BizObjectName() const { return bizObject_; }
    const std::string& ReportObjectName() const { return reportObject_; }
    // The frames' state as the report sees it.
    TStockReportInput ReportInput() const;

protected:
    void DoSetupLookups() override;

private:
    // The report run; gives the listing.
    std::string RunReport();
    std::unique_ptr<TExportRun> ExportRecords();

    TDateTime workingDate_ = 0;
    std::string bizObject_;
    std::string reportObject_;
    std::string edition_;
    TAutoObject report_;
};
