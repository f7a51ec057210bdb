#pragma once
// The stock BOM documents window: assemblies and disassemblies, narrowed by date, document
// number, master item, location, project and stock group, exported through the shared road.

#include "workbench/windows/fmDocumentExportBaseUnit.h"

#include <string>
#include <vector>

struct TStockReportInput;

// The unit's initialisation: the stock BOM command opens this window. Called by the main block.
void RegisterStockBOMWindow();

class TfmStock : public TfmDocumentExportBase {
    QX_CLASS(TfmStock, TfmDocumentExportBase)
public:
    explicit TfmStock(TComponent* owner = nullptr);

    TfrRecordSelector *frRSDocProject, *frRSSTGroup, *frRSLocation, *frRSBOMItem;

    void SetupLookups() override;

    // The frames' state as the report sees it.
    TStockReportInput ReportInput() const;

protected:
    void DoSetupLookups() override;
    const std::vector<TDocType>& DoDocTypes() const override;
    std::vector<TReportParam> DoReportParams() const override;
    // The marking pass shows its progress in the progress pop-up.
    TListingExport::TOptions DoListingOptions(const std::string& edition) override;
};
