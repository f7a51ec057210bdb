#pragma once
// The record selector dialog: a copy of a lookup list with a "Checked" column in front, in which
// the user ticks any number of rows; on OK the ticked keys become the selector frame's selection.
// A worker thread per dialog orders the completion step (ticking the keys chosen before) after the
// dialog is on screen.

#include "platform/data/DB.h"
#include "platform/data/DBClient.h"
#include "platform/rtl/Variants.h"
#include "platform/ui/DBGrids.h"
#include "workbench/ResourceManagerUnit.h"

#include <qnamespace.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QCheckBox;
class QPushButton;
class QToolButton;
class QWidget;

// One pass of the dialog's worker. Created suspended; Resume starts it. It may suspend itself
// before its pass when a pause was asked for; it ends after one pass and runs OnCompleted on the
// GUI thread while it waits. Destruction asks it to stop and joins it; an unfinished completion
// is then dropped, so the join always ends.
class TIncFetchDataThread {
public:
    explicit TIncFetchDataThread(bool createSuspended = true);
    ~TIncFetchDataThread();
    TIncFetchDataThread(const TIncFetchDataThread&) = delete;
    TIncFetchDataThread& operator=(const TIncFetchDataThread&) = delete;

    // Starts the thread, or wakes it when it suspended itself.
    void Resume();
    bool Suspended() const;
    void Terminate();
    bool Terminated() const;
    // Terminates and joins; safe to call more than once.
    void WaitFor();

    TClientDataSet* FetchDataSet = nullptr; // not owned; the worker never touches it
    std::atomic<bool> FetchFinished{false};
    std::string KeyFieldName;
    Variant FetchData;
    std::function<void(TIncFetchDataThread& sender)> OnCompleted;
    int FetchLimit = 5000;
    std::atomic<bool> PauseRequested{false};
    std::atomic<int> FetchedCount{0};
    // How a call reaches the GUI thread; the Qt application's event queue unless set before Resume.
    std::function<void(std::function<void()>)> PostToMainThread;

protected:
    void Execute();
    void DoCompleted();

private:
    struct TSyncCall;
    void Run();
    void SuspendSelf();
    void Synchronize(const std::function<void()>& call);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool started_ = false;
    bool suspended_ = true;
    bool terminated_ = false;
    std::shared_ptr<TSyncCall> pending_;
    std::thread thread_;
};

// The dialog's rows and what the user does to them, apart from the window: the copy of the lookup
// list with its "Checked" column, the keys to tick, the ticks, and the collection on OK.
class TRecordSelectorRows {
public:
    TRecordSelectorRows();

    TClientDataSet& Data() { return cdsData_; }
    const std::string& KeyFieldName() const { return keyFieldName_; }
    void SetKeyFieldName(const std::string& name);
    TClientDataSet* Selection() const { return selection_; }
    void SetSelection(TClientDataSet* selection) { selection_ = selection; }

    // "Checked" first, then every field of source with its name, type and width; all rows copied.
    void LoadRecords(TClientDataSet& source);
    // Ticks the rows whose key is in the selection (exact, case-sensitive).
    void MarkSelection();
    bool IsChecked(int row);
    // Ticks every row, or only the rows given (0-based dataset rows) when a view filters them.
    void MarkAll(const std::optional<std::vector<int>>& shownRows = std::nullopt);
    void ClearAll();
    // Ticks the given rows (the view's highlighted ones), then returns to the current record and
    // ticks it too when it is the focused row (0-based; -1 for none), also after a failure.
    void MarkRows(const std::vector<int>& rows, int focusedRow = -1);
    void ToggleRow(int row);
    int CheckedCount();
    // The footer under the check-box column: "%d loaded" until the worker is done, then "%d".
    std::string FooterText(bool finished) const;
    // OK: rebuilds the selection with the key field copied from the rows and one row per tick;
    // empties and closes the rows. When the rows lack the key field nothing is changed and the
    // error is raised.
    void CollectSelection();

private:
    void SetChecked(int row, bool value);
    TField* KeyField() const;

    TClientDataSet cdsData_;
    TClientDataSet* selection_ = nullptr;
    std::string keyFieldName_ = "Code";
};

class TfmRecordSelector : public TResourceForm {
    QX_CLASS(TfmRecordSelector, TResourceForm)
public:
    static constexpr TMsgNumber WM_START_FETCH = 10000;

    explicit TfmRecordSelector(TComponent* owner = nullptr);
    ~TfmRecordSelector() override;

    // Copies the lookup combo's view: its columns, read-only, behind the check-box column, and its
    // key field.
    void SetupColumns(const TGridTableView& view);
    void SetKeyFieldName(const std::string& name);
    const std::string& KeyFieldName() const { return rows_.KeyFieldName(); }
    TGridTableView* gvRecord() const { return gvRecord_; }
    void LoadRecords(TClientDataSet& source) { rows_.LoadRecords(source); }
    void SetSelection(TClientDataSet* dataSet) { rows_.SetSelection(dataSet); }
    TRecordSelectorRows& Rows() { return rows_; }
    TClientDataSet& cdsData() { return rows_.Data(); }
    TIncFetchDataThread* FetchThread() const { return fetchThread_.get(); }

    bool IsFastSelect() const;
    void MarkSelection();
    void FetchCompleted(TIncFetchDataThread& sender);
    bool GridMode() const { return gridMode_; }
    // What the footer shows under the check-box column.
    std::string FooterText() const;

    // The footer's summary items: 0 counts under the check-box column; 1 has no summary kind and
    // stands under no column until SetupColumns puts it under the first copied one.
    struct TFooterSummaryItem {
        std::string FieldName;
        TSummaryKind Kind;
        int Column;
    };
    const TFooterSummaryItem& FooterSummaryItem(int index) const { return footerSummaryItems_.at(index); }
    // Item 0's text: "%d loaded" until the worker is done, then "%d", in place of its own count.
    void gvRecordTcxGridDBDataControllerTcxDataSummaryFooterSummaryItems0GetText(std::string& text) const;

    // A plain left click with "Auto mark" ticked toggles the row; true when it did, so that the
    // grid leaves the click alone (a click on the check box toggles the row once, not twice).
    bool gvRecordCellClick(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Ticked rows are drawn bold, and unless selected in black on the tooltip colour.
    void gvRecordCustomDrawCell(TGridTableView& sender, TGridCellDraw& cell);
    void gvRecordDataControllerFilterChanged();
    void actMarkHighlightedExecute();
    void actSelectAllExecute();
    void actClearAllExecute();
    void actPauseExecute();
    void actFastSelectExecute();

    QCheckBox* edAutoMark() const { return edAutoMark_; }
    QToolButton* SpeedButton1() const { return SpeedButton1_; }
    QToolButton* btnFastSelect() const { return btnFastSelect_; }
    QPushButton* Button1() const { return Button1_; }
    QPushButton* Button2() const { return Button2_; }

    // Told after the completion step has run on the GUI thread.
    std::function<void()> OnFetchCompleted;

protected:
    void WndProc(const TMsg& msg) override;
    void showEvent(QShowEvent* event) override;

private:
    void ResourceFormCreate();
    void ResourceFormDestroy();
    void ResourceFormShow();
    void FormClose(TCloseAction& action);
    void SetGridMode(bool value);

    TRecordSelectorRows rows_;
    TDataSource dsData_;
    std::unique_ptr<TIncFetchDataThread> fetchThread_;
    TGridTableView* gvRecord_ = nullptr;
    QCheckBox* edAutoMark_ = nullptr;
    QToolButton* SpBtnCheckAllCmds_ = nullptr;
    QToolButton* SpBtnUncheckAllCmds_ = nullptr;
    QToolButton* SpeedButton1_ = nullptr;
    QToolButton* btnFastSelect_ = nullptr;
    QPushButton* Button1_ = nullptr;
    QPushButton* Button2_ = nullptr;
    bool gridMode_ = true;
    std::array<TFooterSummaryItem, 2> footerSummaryItems_{
        {{"Checked", TSummaryKind::skCount, 0}, {"Checked", TSummaryKind::skNone, -1}}};
};
