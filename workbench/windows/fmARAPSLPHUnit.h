#pragma once
// The customer, supplier, sales and purchase documents window: one class for the four ledgers,
// told apart by the module code the main window stores before it makes the window.

#include "workbench/windows/fmDocumentExportBaseUnit.h"

#include <string>

struct TDocReportInput;

// The unit's initialisation: the four document commands open this window, and keyboard navigation
// is switched on for the rest of the run. Called by the main block after the framework's start-up.
void RegisterDocumentsWindow();

class TfmARAPSLPH : public TfmDocumentExportBase {
    QX_CLASS(TfmARAPSLPH, TfmDocumentExportBase)
public:
    explicit TfmARAPSLPH(TComponent* owner = nullptr);
    // However the window goes (closed, Close All, the main window at program end), it leaves its
    // export status choice in the options store first.
    ~TfmARAPSLPH() override;

    TfrRecordSelector *frRSARCustomer, *frRSAPSupplier, *frRSAgent, *frRSArea, *frRSCompanyCategory,
        *frRSCurrency, *frRSDocProject;

    void SetupLookups() override;
    // Sets the ledger's colour, then the types.
    void FillDocTypes() override;
    // Writes the export status box's state; an error is shown and the destruction goes on.
    void FormDestroy() noexcept;

    // The frames' state as the report sees it.
    TDocReportInput ReportInput() const;

protected:
    void DoSetupLookups() override;
    void DoCreate() override;
    const std::vector<TDocType>& DoDocTypes() const override;
    void DoTypeChosen() override;
    std::vector<TReportParam> DoReportParams() const override;
    TListingExport::TOptions DoListingOptions(const std::string& edition) override;

private:
    void ShowLedgerFrame();

    // The business object before the SE remap; the marking pass uses it.
    std::string unmappedBizObject_;
    Variant buildNo_;
};
