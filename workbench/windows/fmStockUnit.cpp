/*
 * Builds the stock window on the shared document export base. The constructor passes its layout
 * and colour, adds four record selector frames and fixes the tab order, while the Do* overrides
 * supply what the base asks for. Lookups load SQL data and bind each frame to a lookup view
 * column. Report parameters come from reading every frame into TStockReportInput, and listing
 * options add progress callbacks. Registering ties the StockBOM export kind to a factory that
 * creates this window.
 */
#include "workbench/windows/fmStockUnit.h"

#include "platform/ui/TabOrder.h"
#include "workbench/Workbench.Definitions.h"
#include "workbench/export/Workbench.Popups.h"
#include "workbench/lookups/SqlComLookupUnit.h"
#include "workbench/lookups/dmSQLUnit.h"
#include "workbench/selectors/frDateSelectorUnit.h"
#include "workbench/selectors/frProjectSelectorUnit.h"
#include "workbench/selectors/frSTGroupSelectorUnit.h"
#include "workbench/selectors/frSTItemBOMSelectorUnit.h"
#include "workbench/selectors/frSTLocationSelectorUnit.h"
#include "workbench/windows/fmMainUnit.h"
#include "workbench/windows/fmStockState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

TfmStock::TfmStock(TComponent* owner)
    : TfmDocumentExportBase(owner, {.StatusTop = 154,
                                    .ClientHeight = 186,
                                    .Height = 220,
                                    .StatusCaption = " W&ith Export Status",
                                    .DesignColor = StockWindowColor}) {
    setObjectName("fmStock");
    QWidget* client = Client();
    // Each frame is created in the client area, given its object name and caption, and placed at
    // the fixed coordinates passed last.
    frRSDocProject = PlaceSelector(NewComponent<TfrProjectSelector>(this, client), "frRSDocProject",
                                   "Doc Project", 8, 122);
    frRSSTGroup =
        PlaceSelector(NewComponent<TfrSTGroupSelector>(this, client), "frRSSTGroup", "Stock Group", 310, 10);
    frRSLocation =
        PlaceSelector(NewComponent<TfrSTLocationSelector>(this, client), "frRSLocation", "Location", 310, 40);
    frRSBOMItem =
        PlaceSelector(NewComponent<TfrSTItemBOMSelector>(this, client), "frRSBOMItem", "Stock Item", 310, 70);

    FormCreate();
    // The tab order mixes controls the base supplies (the type combo, date selector,
    // document-number frame, status check box and export button) with the four frames added here.
    SetTabOrder({edDocType, frDateSelector, frRSDocNo, frRSDocProject, frRSSTGroup, frRSLocation, frRSBOMItem,
                 cxCBStatus, btnExportFile});
}

void TfmStock::DoSetupLookups() {
    // With no SQL module there is nothing to load, so the step is skipped without error.
    if (!dmSQL)
        return;
    dmSQL->GetData("Tools");
    dmSQL->GetData("ST");
}

void TfmStock::SetupLookups() {
    TSqlComLookup* lookup = GetSqlComLookup();
    // When no lookup object exists, every frame is still bound, with a null view. The last
    // argument names the column each frame reads: DocNo for documents, Code for the others.
    BindSelector(*frRSDocNo, lookup ? lookup->gvSTASDS : nullptr, "DocNo");
    BindSelector(*frRSLocation, lookup ? lookup->gvSTLocation : nullptr, "Code");
    BindSelector(*frRSSTGroup, lookup ? lookup->gvSTGroup : nullptr, "Code");
    BindSelector(*frRSBOMItem, lookup ? lookup->gvSTBOMItem : nullptr, "Code");
    BindSelector(*frRSDocProject, lookup ? lookup->gvProject : nullptr, "Code");
}

const std::vector<TDocType>& TfmStock::DoDocTypes() const {
    return StockDocTypes();
}

TStockReportInput TfmStock::ReportInput() const {
    TStockReportInput in;
    ReadWindowInput(in);
    in.DocNo = ChoiceOf(*frRSDocNo);
    in.BOMItem = ChoiceOf(*frRSBOMItem);
    in.Location = ChoiceOf(*frRSLocation);
    in.DocProject = ChoiceOf(*frRSDocProject);
    in.STGroup = ChoiceOf(*frRSSTGroup);
    return in;
}

std::vector<TReportParam> TfmStock::DoReportParams() const {
    return BuildStockReportParams(ReportInput());
}

TListingExport::TOptions TfmStock::DoListingOptions(const std::string& edition) {
    TListingExport::TOptions options = StockExportOptions(
        BizObjectName(), edDocType->currentText().toStdString(), edition, cxCBStatus->isChecked());
    // Progress from the status-marking pass goes to the shared pop-up, and StatusDone frees that
    // pop-up once the pass ends.
    options.StatusProgress = [](const std::string& caption, int maximum, int position) {
        ShowProgressPopup(caption, maximum, position);
    };
    options.StatusDone = [] { FreeProgressPopup(); };
    return options;
}

void RegisterStockBOMWindow() {
    RegisterExportWindow(TExportWindowKind::StockBOM,
                         [](TComponent* owner) -> TForm* { return NewComponent<TfmStock>(owner); });
}
