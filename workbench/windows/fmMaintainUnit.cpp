/*
 * Builds the master files window and turns its ticks into an export run. The constructor creates
 * the date frame, check list, status box and Export button, fills the list from the module code
 * and sizes the window to fit it; only the stock documents module shows the dates and the status
 * box. A click reads the options store, refuses an empty tick list, and gives RunExport a factory
 * that gathers the module code, ticked entries, listing condition, status flag and edition into a
 * TMaintainExport. A list row's position maps back into entries_, so the list and entries_ must be
 * filled together.
 */
#include "workbench/windows/fmMaintainUnit.h"

#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TabOrder.h"
#include "workbench/Workbench.Definitions.h"
#include "workbench/Workbench.Helpers.h"
#include "workbench/export/Workbench.Popups.h"
#include "workbench/options/Workbench.Options.h"
#include "workbench/selectors/frDateSelectorUnit.h"
#include "workbench/windows/fmMainUnit.h"

#include <QCheckBox>
#include <QFont>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace {

// The smallest height of a check-list entry; a font that needs more raises every entry.
const int kItemHeight = 16;
// The date frame's row height; in the stock documents window the list starts right below it.
const int kDateFrameHeight = 28;

} // namespace

TfmMaintain::TfmMaintain(TComponent* owner) : TfmExportBase(owner) {
    setObjectName("fmMaintain");
    QWidget* client = Client();
    frDateSelector = NewComponent<TfrDateSelector>(this, client);
    frDateSelector->setObjectName("frDateSelector");
    frDateSelector->setGeometry(0, 0, frDateSelector->width(), kDateFrameHeight);
    frDateSelector->hide();

    ExportFilesListBox = new QListWidget(client);
    ExportFilesListBox->setObjectName("ExportFilesListBox");
    QFont font("MS Sans Serif");
    font.setPixelSize(14);
    ExportFilesListBox->setFont(font);
    ExportFilesListBox->setUniformItemSizes(true);
    ExportFilesListBox->setSelectionMode(QAbstractItemView::SingleSelection);

    cxCBStatus = new QCheckBox(" With Export Status", client);
    cxCBStatus->setObjectName("cxCBStatus");
    cxCBStatus->hide();
    btnGetFile = new QPushButton("&Export", client);
    btnGetFile->setObjectName("btnGetFile");
    btnGetFile->setCursor(Qt::PointingHandCursor);
    btnGetFile->resize(96, 27);
    QObject::connect(btnGetFile, &QPushButton::clicked, btnGetFile, [this] { btnGetFileClick(); });
    // Top to bottom: the dates above the list, then the status box and Export.
    SetTabOrder({frDateSelector, ExportFilesListBox, cxCBStatus, btnGetFile});

    FormCreate();
    TfmMain* main = fmMain();
    // buildNo_ has to be set before FillTableList, because MaintainEntriesOf uses it to decide
    // what the Tools list offers; without a main window it stays an empty Variant.
    buildNo_ = main ? main->BuildNo() : Variant();
    const bool stockDocs = IsStockDocModule(ModuleCode());
    // A failed fill is reported, and the window is still laid out, possibly with an empty list.
    try {
        FillTableList();
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
    const int designWidth = stockDocs ? 285 : 200;
    const int height = stockDocs ? 247 : 220;
    const int listTop = stockDocs ? kDateFrameHeight : 0;
    const int listHeight = stockDocs ? 118 : 145;
    // The window widens where the list's entries or the dates need it; Export stays in the middle.
    const int width =
        std::max({designWidth, ListWidthFor(listHeight) + 8, stockDocs ? frDateSelector->width() + 8 : 0});
    // Example: if ListWidthFor gives 252 for a Tools list, width is max(200, 260) = 260 and shift
    // is (260 - 200) / 2 = 30, so Export moves from x 52 to x 82.
    const int shift = (width - designWidth) / 2;
    ExportFilesListBox->setGeometry(0, listTop, width - 8, listHeight);
    if (stockDocs) {
        frDateSelector->show();
        // The range starts ticked and covers the working date's month: a working date in mid-March
        // gives the first to the last day of March.
        frDateSelector->SetDateSelected(true);
        frDateSelector->SetDateFrom(FirstDayOfMonth(WorkingDate()));
        frDateSelector->SetDateTo(LastDayOfMonth(WorkingDate()));
        btnGetFile->move(87 + shift, 181);
        cxCBStatus->setGeometry(8, listTop + listHeight + 4, 180, 23);
        cxCBStatus->show();
        try {
            // The status box restores the last stored choice; if the store cannot be read, the box
            // stays unticked and the error is shown.
            cxCBStatus->setChecked(ReadOptionBool(sOptionsStore, "WithStatus"));
        } catch (const std::exception& e) {
            cxCBStatus->setChecked(false);
            ShowError(e.what());
        }
    } else {
        // The other modules keep the date unticked and the status box unticked and hidden.
        frDateSelector->SetDateSelected(false);
        cxCBStatus->setChecked(false);
        btnGetFile->move(52 + shift, 152);
    }
    // The sizes are the window's outer ones: the sub-window takes them once the form is in it.
    resize(width, height);
    // The sub-window only exists once the form is placed in it, so the size is applied on the
    // first show that finds one; sized stops later shows from resizing it again.
    OnShow = [this, width, height, sized = false]() mutable {
        if (!sized && SubWindow()) {
            SubWindow()->resize(width, height);
            sized = true;
        }
    };
}

// Colours the window and rebuilds entries_ and the list from the module code: one unticked,
// checkable item per entry, in the same order. Calling it again clears every tick.
void TfmMaintain::FillTableList() {
    SetDesignColor(MaintainWindowColor(ModuleCode()));
    entries_ = MaintainEntriesOf(ModuleCode(), buildNo_);
    ExportFilesListBox->clear();
    for (const TMaintainEntry& entry : entries_) {
        auto* item = new QListWidgetItem(QString::fromStdString(entry.Caption), ExportFilesListBox);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    // Every entry as large as the largest needs in the list's font, and at least the designed height.
    QSize entrySize(0, kItemHeight);
    for (int i = 0; i < ExportFilesListBox->count(); ++i)
        entrySize = entrySize.expandedTo(
            ExportFilesListBox->sizeHintForIndex(ExportFilesListBox->model()->index(i, 0)));
    for (int i = 0; i < ExportFilesListBox->count(); ++i)
        ExportFilesListBox->item(i)->setSizeHint(entrySize);
}

// Uses the first item's size hint, which FillTableList made the same for all items. Example:
// entries 150 wide with a 1-pixel frame give 152; ten entries of 16 in a 118-high list (160 > 116)
// add the scroll bar's width. An empty list gives a tiny width, so the design width wins.
int TfmMaintain::ListWidthFor(int listHeight) const {
    const int frame = 2 * ExportFilesListBox->frameWidth();
    const QSize entry = ExportFilesListBox->count() > 0 ? ExportFilesListBox->item(0)->sizeHint() : QSize();
    int width = entry.width() + frame;
    // Entries beyond the list's height bring a scroll bar beside them.
    if (entry.height() * ExportFilesListBox->count() > listHeight - frame)
        width +=
            ExportFilesListBox->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ExportFilesListBox);
    return width;
}

std::vector<TMaintainEntry> TfmMaintain::TickedEntries() const {
    std::vector<TMaintainEntry> ticked;
    // Taking the smaller count means a list and entries_ that are out of step never index past
    // entries_.
    const int n = std::min(ExportFilesListBox->count(), static_cast<int>(entries_.size()));
    // The position, not the caption, tells the business object.
    for (int i = 0; i < n; ++i)
        if (ExportFilesListBox->item(i)->checkState() == Qt::Checked)
            ticked.push_back(entries_[static_cast<size_t>(i)]);
    return ticked;
}

void TfmMaintain::CheckAnyTableTicked() const {
    if (TickedEntries().empty())
        throw Exception(SNoTableTicked);
}

// Only stock documents have a condition; the dates are read from the two edits.
std::string TfmMaintain::ListingCondition() const {
    if (!IsStockDocModule(ModuleCode()))
        return {};
    return StockDocCondition(frDateSelector->IsDateSelected(),
                             TfrDateSelector::EditDate(*frDateSelector->edDateFrom()),
                             TfrDateSelector::EditDate(*frDateSelector->edDateTo()), cxCBStatus->isChecked());
}

std::unique_ptr<TExportRun> TfmMaintain::ExportRecords() {
    TMaintainExport::TOptions options;
    options.ModuleCode = ModuleCode();
    options.Entries = TickedEntries();
    options.Condition = ListingCondition();
    // Only stock documents with the box ticked are marked; this matches the condition, which then
    // lists only unexported documents.
    options.WithStatus = IsStockDocModule(ModuleCode()) && cxCBStatus->isChecked();
    options.Edition = GetVersionInfoString("InternalName");
    // The status pass shows its wait box through this callback and closes it through
    // FreeWaitMessage.
    options.ShowStatusWait = [](const std::string& caption, const std::string& text) {
        ShowWaitMessage(caption, text);
    };
    options.CloseStatusWait = [] { FreeWaitMessage(); };
    return std::make_unique<TMaintainExport>(BizApp(), std::move(options));
}

void TfmMaintain::btnGetFileClick() {
    // A click while an export is running is ignored.
    if (RefuseWhileExporting())
        return;
    try {
        // A store that cannot be read ends the click before anything else; the road reads the
        // proposed name itself.
        (void)ReadOptionText(sOptionsStore, "DefaultPath");
        CheckAnyTableTicked();
    } catch (const std::exception& e) {
        ShowError(e.what());
        return;
    }
    // The options are gathered only when RunExport calls the factory.
    RunExport([this] { return ExportRecords(); });
}

// Gives the main window's master file commands a constructor under the MasterFiles kind.
void RegisterMasterFilesWindow() {
    RegisterExportWindow(TExportWindowKind::MasterFiles,
                         [](TComponent* owner) -> TForm* { return NewComponent<TfmMaintain>(owner); });
}
