#pragma once
// The master files window: whole master tables or stock documents ticked in a check list go into
// one archive. One class serves the stock masters ("ST"), the stock documents ("STDoc", with a
// date range and export status) and the other masters ("Tools"), told apart by the module code the
// main window stores before it makes the window.

#include "workbench/windows/fmExportBaseUnit.h"
#include "workbench/windows/fmMaintainState.h"

#include <string>
#include <vector>

class QCheckBox;
class QListWidget;
class QPushButton;
class TfrDateSelector;

// The unit's initialisation: the stock maintenance, stock documents and other maintenance
// commands open this window.
void RegisterMasterFilesWindow();

class TfmMaintain : public TfmExportBase {
    QX_CLASS(TfmMaintain, TfmExportBase)
public:
    explicit TfmMaintain(TComponent* owner = nullptr);

    TfrDateSelector* frDateSelector;
    QListWidget* ExportFilesListBox;
    QCheckBox* cxCBStatus;
    QPushButton* btnGetFile;

    void FillTableList();
    // Raises SNoTableTicked when no entry is ticked.
    void CheckAnyTableTicked() const;
    void btnGetFileClick();

    // The entries the list shows, by position.
    const std::vector<TMaintainEntry>& Entries() const { return entries_; }
    // The ticked entries in list order.
    std::vector<TMaintainEntry> TickedEntries() const;
    // The listing condition the next export would send.
    std::string ListingCondition() const;

private:
    std::unique_ptr<TExportRun> ExportRecords();
    // The list's width that shows its entries whole in a list of that height.
    int ListWidthFor(int listHeight) const;

    std::vector<TMaintainEntry> entries_;
    Variant buildNo_;
};
