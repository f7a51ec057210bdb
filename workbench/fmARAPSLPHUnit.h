#pragma once
// The customer, supplier, sales and purchase documents window: one class for the four ledgers,
// told apart by the module code the main window stores before it makes the window.

#include "workbench/fmExportBaseUnit.h"

#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QCheckBox;
class TfrDateSelector;
class TfrRecordSelector;
struct TDocReportInput;

// The unit's initialisation: the four document commands open this window, and keyboard navigation
// is switched on for the rest of the run. Called by the main block after the framework's start-up.
void RegisterDocumentsWindow();

class TfmARAPSLPH : public TfmExportBase {
    QX_CLASS(TfmARAPSLPH, TfmExportBase)
public:
    explicit TfmARAPSLPH(TComponent* owner = nullptr);
    // However the window goes (closed, Close All, the main window at program end), it leaves its
    // export status choice in the options store first.
    ~TfmARAPSLPH() override;

    QLabel* Label1;
    QComboBox* edDocType;
    TfrDateSelector* frDateSelector;
    TfrRecordSelector *frRSDocNo, *frRSARCustomer, *frRSAPSupplier, *frRSAgent, *frRSArea,
        *frRSCompanyCategory, *frRSCurrency, *frRSDocProject;
    QPushButton* btnExportFile;
    QCheckBox* cxCBStatus;

    void SetupLookups();
    void FillDocTypes();
    std::string GetDocTypeEntry() const;
    std::string GetSelectionText(TfrRecordSelector& frame) const;
    void edDocTypePropertiesEditValueChanged();
    void edDocTypePropertiesChange();
    void btnExportFileClick();
    // Writes the export status box's state; an error is shown and the destruction goes on.
    void FormDestroy() noexcept;

    // The report run of the last export; empty before one.
    const TAutoObject& ReportObject() const { return report_; }
    const std::string& BizObjectName() const { return bizObject_; }
    const std::string& ReportObjectName() const { return reportObject_; }
    // The frames' state as the report sees it.
    TDocReportInput ReportInput() const;

protected:
    void DoSetupLookups() override;

private:
    void ShowLedgerFrame();
    // The report run; gives the listing.
    std::string RunReport();
    std::unique_ptr<TExportRun> ExportRecords();

    TDateTime workingDate_ = 0;
    std::string bizObject_;
    std::string reportObject_;
    std::string unmappedBizObject_;
    Variant buildNo_;
    std::string edition_;
    TAutoObject report_;
};
