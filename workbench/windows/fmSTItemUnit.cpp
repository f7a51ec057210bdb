/*
 * Builds the stock item window and runs its export. The constructor places five selector frames of
 * one size, six check boxes, a date frame and Export, then sets the font, colour, signals, lookups
 * and size. Each Export click runs the item listing report with parameters read from the controls
 * at that moment; the listing packet and the program's InternalName then become a TSTItemExport.
 * The two price-tag frames follow their Price boxes: both start disabled, and each box's toggle
 * enables or disables its frame.
 */
#include "workbench/windows/fmSTItemUnit.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/TabOrder.h"
#include "workbench/Workbench.Definitions.h"
#include "workbench/Workbench.Helpers.h"
#include "workbench/lookups/SqlComLookupUnit.h"
#include "workbench/lookups/dmSQLUnit.h"
#include "workbench/selectors/frDateSelectorUnit.h"
#include "workbench/selectors/frSTCategorySelectorUnit.h"
#include "workbench/selectors/frSTGroupSelectorUnit.h"
#include "workbench/selectors/frSTItemSelectorUnit.h"
#include "workbench/selectors/frSTPriceTagSelectorUnit.h"
#include "workbench/windows/fmMainUnit.h"
#include "workbench/windows/fmSTItemState.h"

#include <QCheckBox>
#include <QFont>
#include <QMdiSubWindow>
#include <QPushButton>

namespace {

// $BDE1EC in the platform's blue-green-red order: a pale beige.
constexpr uint32_t STItemWindowColor = 12444140u;

} // namespace

TfmSTItem::TfmSTItem(TComponent* owner) : TfmExportBase(owner) {
    setObjectName("fmSTItem");
    QWidget* client = Client();
    // Every frame sits at x 4, 267 wide and 25 high; only its top changes, in 28-pixel steps from
    // 8 to 120.
    auto frame = [&](TfrRecordSelector* f, const char* name, const char* caption, int y) {
        return PlaceSelector(f, name, caption, 4, y, 267, 25);
    };
    frSTItem = frame(NewComponent<TfrSTItemSelector>(this, client), "frSTItem", "Item", 8);
    frSTGroup = frame(NewComponent<TfrSTGroupSelector>(this, client), "frSTGroup", "Stock Group", 36);
    frSTCategory = frame(NewComponent<TfrSTCategorySelector>(this, client), "frSTCategory", "Category", 64);
    frSTPriceTagAR =
        frame(NewComponent<TfrSTPriceTagSelector>(this, client), "frSTPriceTagAR", "Customer Price", 92);
    frSTPriceTagAP =
        frame(NewComponent<TfrSTPriceTagSelector>(this, client), "frSTPriceTagAP", "Supplier Price", 120);
    // The category frame is hidden, yet ReportInput still sends its tick and selection as
    // SelectCategory and CategoryData.
    frSTCategory->hide();
    // Both price-tag frames start disabled, matching their Price boxes, which start unticked.
    frSTPriceTagAR->SetEnabled(false);
    frSTPriceTagAP->SetEnabled(false);

    auto box = [&](const char* name, const char* caption, bool checked, int y) {
        auto* b = new QCheckBox(QString::fromUtf8(caption), client);
        b->setObjectName(name);
        b->setChecked(checked);
        b->setGeometry(280, y, 170, 19);
        return b;
    };
    edPrintStockControlItem = box("edPrintStockControlItem", "Print Stock Control Item", true, 8);
    // The leading spaces place the second box of each pair under the first box's text.
    edPrintNonStockControlItem = box("edPrintNonStockControlItem", "    Non-Stock Control Item", true, 27);
    edPrintActiveItem = box("edPrintActiveItem", "Print Active Item", true, 50);
    edPrintInActiveItem = box("edPrintInActiveItem", "    In-Active Item", true, 69);
    edHasSellingPrice = box("edHasSellingPrice", "Customer Price", false, 95);
    edHasPurchasePrice = box("edHasPurchasePrice", "Supplier Price", false, 123);

    frDS = NewComponent<TfrDateSelector>(this, client);
    frDS->setObjectName("frDS");
    frDS->setGeometry(4, 152, 340, 25);

    btnGetFile = new QPushButton("&Export", client);
    btnGetFile->setObjectName("btnGetFile");
    btnGetFile->setGeometry(346, 178, 96, 27);
    // The frames on the left, the boxes on the right, then the dates and Export.
    SetTabOrder({frSTItem, frSTGroup, frSTCategory, frSTPriceTagAR, frSTPriceTagAP, edPrintStockControlItem,
                 edPrintNonStockControlItem, edPrintActiveItem, edPrintInActiveItem, edHasSellingPrice,
                 edHasPurchasePrice, frDS, btnGetFile});
    SetClientSize(450, 212);
    SetDesignColor(STItemWindowColor);
    // The window's 11-pixel font: the frames' fixed geometry is laid out for it.
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);

    // toggled also fires when setChecked is called from code, so every change to the box keeps its
    // frame's enabled state in step.
    QObject::connect(edHasSellingPrice, &QCheckBox::toggled, edHasSellingPrice,
                     [this] { edHasSellingPriceClick(); });
    QObject::connect(edHasPurchasePrice, &QCheckBox::toggled, edHasPurchasePrice,
                     [this] { edHasPurchasePriceClick(); });
    QObject::connect(btnGetFile, &QPushButton::clicked, btnGetFile, [this] { btnGetFileClick(); });

    // The edition is read after FormCreate, and it shapes each frame's selection text; a failure
    // here or in the lookups is shown and leaves the window at its client size.
    FormCreate();
    try {
        TfmMain* main = fmMain();
        edition_ = main ? main->Edition() : std::string();
        SetupLookups();
        // The outer size goes to the sub-window if the form already sits in one, otherwise to the
        // form itself.
        if (SubWindow())
            SubWindow()->resize(460, 250);
        else
            resize(460, 250);
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

void TfmSTItem::DoSetupLookups() {
    // Asks the SQL data module for the "ST" data; without one, nothing is loaded.
    if (dmSQL)
        dmSQL->GetData("ST");
}

void TfmSTItem::SetupLookups() {
    // Without a lookup component, every frame is bound to null.
    TSqlComLookup* lookup = GetSqlComLookup();
    BindSelector(*frSTGroup, lookup ? lookup->gvSTGroup : nullptr);
    BindSelector(*frSTItem, lookup ? lookup->gvSTItem : nullptr);
    BindSelector(*frSTCategory, lookup ? lookup->gvSTCategory : nullptr);
    // Both price-tag frames show the one list of price tags.
    BindSelector(*frSTPriceTagAR, lookup ? lookup->gvSTPriceTag : nullptr);
    BindSelector(*frSTPriceTagAP, lookup ? lookup->gvSTPriceTag : nullptr);
}

// The text depends on edition_, which is empty when there was no main window.
std::string TfmSTItem::GetSelectionText(TfrRecordSelector& frame) const {
    return SelectionTextOf(frame, edition_);
}

void TfmSTItem::edHasSellingPriceClick() {
    frSTPriceTagAR->SetEnabled(edHasSellingPrice->isChecked());
}

void TfmSTItem::edHasPurchasePriceClick() {
    frSTPriceTagAP->SetEnabled(edHasPurchasePrice->isChecked());
}

// The controls are read on each call, so every export sees their current state.
TSTItemReportInput TfmSTItem::ReportInput() const {
    TSTItemReportInput in;
    // A disabled price-tag frame still sends its tick and selection.
    auto choice = [this](TfrRecordSelector* f) {
        return TFrameChoice{f->IsSelected(), GetSelectionText(*f)};
    };
    in.Item = choice(frSTItem);
    in.StockGroup = choice(frSTGroup);
    in.Category = choice(frSTCategory);
    in.CustomerPriceTag = choice(frSTPriceTagAR);
    in.SupplierPriceTag = choice(frSTPriceTagAP);
    in.SelectDate = frDS->IsDateSelected();
    in.DateFrom = TfrDateSelector::EditDate(*frDS->edDateFrom());
    in.DateTo = TfrDateSelector::EditDate(*frDS->edDateTo());
    in.PrintStockControl = edPrintStockControlItem->isChecked();
    in.PrintNonStockControl = edPrintNonStockControlItem->isChecked();
    in.PrintActive = edPrintActiveItem->isChecked();
    in.PrintInActive = edPrintInActiveItem->isChecked();
    in.HasSellingPrice = edHasSellingPrice->isChecked();
    in.HasPurchasePrice = edHasPurchasePrice->isChecked();
    return in;
}

// The report object is kept in report_ for ReportObject, and the listing packet is returned.
std::string TfmSTItem::RunReport() {
    return CalculateReportListing(BizApp(), SSTItemReport, BuildSTItemReportParams(ReportInput()), &report_);
}

std::unique_ptr<TExportRun> TfmSTItem::ExportRecords() {
    std::string listing = RunReport();
    return std::make_unique<TSTItemExport>(BizApp(), std::move(listing),
                                           GetVersionInfoString("InternalName"));
}

// No tick check is needed: with nothing ticked, every frame sends its All flag and the listing
// covers all items.
void TfmSTItem::btnGetFileClick() {
    RunExport([this] { return ExportRecords(); });
}

// Gives the main window's stock item command a constructor under the StockItemMasters kind.
void RegisterStockItemWindow() {
    RegisterExportWindow(TExportWindowKind::StockItemMasters,
                         [](TComponent* owner) -> TForm* { return NewComponent<TfmSTItem>(owner); });
}
