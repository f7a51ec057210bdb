/*
 * Lets the user tick records of a copied dataset and write the ticked keys back to a selection
 * dataset. TIncFetchDataThread is a worker that starts suspended, is resumed by a message posted
 * when the dialog shows, and hands its completion to the GUI thread through a posted call that it
 * waits on. TRecordSelectorRows owns the copy: a leading boolean Checked field followed by the
 * source's fields, indexed on the key field. TfmRecordSelector builds the grid and buttons around
 * those rows. When the worker completes, the form ticks the keys already in the selection and sets
 * the grid mode from Fast Select. On an OK close it writes the ticked keys to the selection and
 * empties the copy.
 */
#include "workbench/selectors/fmRecordSelectorUnit.h"

#include "framework/AppStyle.h"
#include "platform/data/ControlsDisabled.h"
#include "platform/rtl/Scope.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGrids.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <sys/resource.h>
#include <unistd.h>

// --- TIncFetchDataThread

struct TIncFetchDataThread::TSyncCall {
    // Both flags are guarded by this mutex. The worker and the posted call each hold the
    // shared_ptr, so the record outlives whichever side finishes last.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool cancelled = false;
};

// With createSuspended set, no thread exists until the first Resume.
TIncFetchDataThread::TIncFetchDataThread(bool createSuspended) {
    if (!createSuspended)
        Resume();
}

// WaitFor cancels any pending completion before joining, so a worker blocked in Synchronize does
// not keep this join waiting.
TIncFetchDataThread::~TIncFetchDataThread() {
    WaitFor();
}

// The first call starts the thread; later calls only clear suspended_ and wake a worker parked in
// SuspendSelf.
void TIncFetchDataThread::Resume() {
    std::lock_guard lock(mutex_);
    if (!started_) {
        started_ = true;
        suspended_ = false;
        // A PostToMainThread set by the caller is kept. The default queues the call on the
        // application object, so it runs in the GUI thread's event loop.
        if (!PostToMainThread)
            PostToMainThread = [](std::function<void()> call) {
                if (QCoreApplication* app = QCoreApplication::instance())
                    QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
            };
        // The thread captures this, so the object must outlive it; the destructor's join ensures
        // that.
        thread_ = std::thread([this] { Run(); });
        return;
    }
    suspended_ = false;
    wake_.notify_all();
}

bool TIncFetchDataThread::Suspended() const {
    std::lock_guard lock(mutex_);
    return suspended_;
}

// The pending call is cancelled after mutex_ is released, so mutex_ and a sync mutex are never
// held together.
void TIncFetchDataThread::Terminate() {
    std::shared_ptr<TSyncCall> pending;
    {
        std::lock_guard lock(mutex_);
        terminated_ = true;
        wake_.notify_all();
        pending = pending_;
    }
    // A completion not yet run is dropped: the GUI thread may be the one waiting to join.
    if (pending) {
        std::lock_guard lock(pending->mutex);
        pending->cancelled = true;
        pending->done.notify_all();
    }
}

bool TIncFetchDataThread::Terminated() const {
    std::lock_guard lock(mutex_);
    return terminated_;
}

// Repeated calls are harmless: after the first join the thread is no longer joinable.
void TIncFetchDataThread::WaitFor() {
    Terminate();
    if (thread_.joinable())
        thread_.join();
}

// On Linux, setpriority with a thread id changes only this thread, raising its niceness by one
// above the process's.
void TIncFetchDataThread::Run() {
    // One step below normal, as a background loader should run.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), getpriority(PRIO_PROCESS, 0) + 1);
    Execute();
}

// Blocks until Resume clears suspended_ or Terminate sets terminated_. The flag is cleared on
// waking, so Suspended() reads false after a termination too.
void TIncFetchDataThread::SuspendSelf() {
    std::unique_lock lock(mutex_);
    suspended_ = true;
    wake_.wait(lock, [this] { return !suspended_ || terminated_; });
    suspended_ = false;
}

// Runs at least one pass. PauseRequested is checked only at the start of a pass. With a positive
// FetchLimit, a pass that fetched 0 rows ends the loop.
void TIncFetchDataThread::Execute() {
    FetchData = Variant();
    do {
        if (PauseRequested)
            SuspendSelf();
        // Every row is copied on the GUI thread before the dialog shows, so a pass fetches none.
        FetchedCount = 0;
    } while (FetchedCount >= FetchLimit && !Terminated());
    // FetchFinished is set even when terminated, so the footer then shows the plain total.
    FetchFinished = true;
    if (!Terminated())
        Synchronize([this] { DoCompleted(); });
}

void TIncFetchDataThread::DoCompleted() {
    if (OnCompleted)
        OnCompleted(*this);
}

// Called from the worker: it blocks until the GUI thread has run the call or Terminate has dropped
// it. Once terminated it returns without posting anything. pending_ lets Terminate find and
// release this wait.
void TIncFetchDataThread::Synchronize(const std::function<void()>& call) {
    auto sync = std::make_shared<TSyncCall>();
    {
        std::lock_guard lock(mutex_);
        if (terminated_)
            return;
        pending_ = sync;
    }
    PostToMainThread([sync, call] {
        // Runs on the GUI thread, where Terminate is called too: once cancelled, the thread object
        // may be gone and the call must not run.
        {
            std::lock_guard lock(sync->mutex);
            if (sync->cancelled)
                return;
        }
        // If the call throws, the wait is still released before the exception goes on into the GUI
        // event loop.
        try {
            call();
        } catch (...) {
            std::lock_guard lock(sync->mutex);
            sync->finished = true;
            sync->done.notify_all();
            throw;
        }
        std::lock_guard lock(sync->mutex);
        sync->finished = true;
        sync->done.notify_all();
    });
    std::unique_lock lock(sync->mutex);
    sync->done.wait(lock, [&] { return sync->finished || sync->cancelled; });
}

// --- TRecordSelectorRows

namespace {

// The extra boolean column placed first in the copy; the grid's check-box column binds to it by
// this name.
constexpr const char* CheckedField = "Checked";

// Shows the hourglass for a scope, restoring the cursor that was there. Without a display there is
// no cursor to show.
class THourGlass {
public:
    // Only a QGuiApplication has a screen cursor; under a bare QCoreApplication this guard does
    // nothing.
    THourGlass() : active_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (active_) {
            saved_ = Screen().Cursor();
            Screen().SetCursor(crHourGlass);
        }
    }
    ~THourGlass() {
        if (active_)
            Screen().SetCursor(saved_);
    }
    THourGlass(const THourGlass&) = delete;
    THourGlass& operator=(const THourGlass&) = delete;

private:
    bool active_;
    TCursor saved_ = crDefault;
};

// Returns to a remembered record number for a scope.
class TKeepRecNo {
public:
    // recNo_ is 0 for a closed dataset. The destructor restores it only if it is still within
    // 1..RecordCount, and it swallows errors because a destructor must not throw.
    explicit TKeepRecNo(TClientDataSet& ds) : ds_(ds), recNo_(ds.Active() ? ds.RecNo() : 0) {}
    ~TKeepRecNo() {
        if (ds_.Active() && recNo_ > 0 && recNo_ <= ds_.RecordCount()) {
            try {
                ds_.SetRecNo(recNo_);
            } catch (...) {
            }
        }
    }
    TKeepRecNo(const TKeepRecNo&) = delete;
    TKeepRecNo& operator=(const TKeepRecNo&) = delete;
    int RecNo() const { return recNo_; }

private:
    TClientDataSet& ds_;
    int recNo_;
};

} // namespace

TRecordSelectorRows::TRecordSelectorRows() {
    cdsData_.SetName("cdsData");
}

// The copy is also indexed on the key, so the grid shows rows in key order and Locate in
// MarkSelection searches on it.
void TRecordSelectorRows::SetKeyFieldName(const std::string& name) {
    keyFieldName_ = name;
    cdsData_.SetIndexFieldNames(name);
}

TField* TRecordSelectorRows::KeyField() const {
    return cdsData_.FieldByName(keyFieldName_);
}

// Rebuilds the copy's structure, copies every source row by field name, then restores the source's
// position. Required is cleared so rows post with empty cells. For example, source fields ID and
// NAME give the copy Checked(0), ID(1), NAME(2), with pairs (0,1) and (1,2).
void TRecordSelectorRows::LoadRecords(TClientDataSet& source) {
    cdsData_.Close();
    cdsData_.FieldDefs().Clear();
    cdsData_.FieldDefs().Add(CheckedField, TFieldType::ftBoolean);
    for (const TFieldDef& def : source.FieldDefs().Items()) {
        TFieldDef copy = def;
        copy.Required = false;
        cdsData_.FieldDefs().AddDef(copy);
    }
    cdsData_.CreateDataSet();
    // With change logging off, the edits made by ticking rows do not accumulate in a change log.
    cdsData_.SetLogChanges(false);

    TControlsDisabled disabled(cdsData_);
    const int sourceRecNo = source.Active() ? source.RecNo() : 0;
    std::vector<std::pair<int, int>> pairs; // source field index, data field index
    for (int i = 0; i < source.FieldCount(); ++i)
        if (TField* target = cdsData_.FindField(source.Fields(i)->FieldName()))
            pairs.emplace_back(i, target->Index());
    for (source.First(); !source.Eof(); source.Next()) {
        cdsData_.Append();
        for (auto [from, to] : pairs)
            cdsData_.Fields(to)->SetCell(source.Fields(from)->Cell());
        cdsData_.Post();
    }
    if (sourceRecNo > 0)
        source.SetRecNo(sourceRecNo);
    cdsData_.SetIndexFieldNames(keyFieldName_);
    cdsData_.First();
}

// Ticks each selection key found in the copy; keys with no match are skipped. Keys are compared by
// AsString, and the cursor ends on the first row on success and on failure alike.
void TRecordSelectorRows::MarkSelection() {
    if (!selection_ || !selection_->Active() || !cdsData_.Active())
        return;
    TControlsDisabled disabled(cdsData_);
    try {
        TField* key = selection_->FieldByName(keyFieldName_);
        TField* checked = cdsData_.FieldByName(CheckedField);
        for (selection_->First(); !selection_->Eof(); selection_->Next()) {
            if (cdsData_.Locate(keyFieldName_, key->AsString())) {
                cdsData_.Edit();
                checked->SetAsBoolean(true);
                cdsData_.Post();
            }
        }
    } catch (...) {
        cdsData_.First();
        throw;
    }
    cdsData_.First();
}

// Reads the record storage by 0-based row without moving the cursor. A null or non-boolean cell
// counts as unchecked.
bool TRecordSelectorRows::IsChecked(int row) {
    const int index = cdsData_.FieldByName(CheckedField)->Index();
    const bool* value = std::get_if<bool>(&cdsData_.RecordCell(row, index));
    return value && *value;
}

// Moves the cursor: row 0 becomes RecNo 1.
void TRecordSelectorRows::SetChecked(int row, bool value) {
    // SetRecNo ignores a number out of range, which would tick the current record instead.
    if (row < 0 || row >= cdsData_.RecordCount())
        throw Exception(Format("Row %d is out of range", row));
    cdsData_.SetRecNo(row + 1);
    cdsData_.Edit();
    cdsData_.FieldByName(CheckedField)->SetAsBoolean(value);
    cdsData_.Post();
}

// When no row list is given, or it holds as many rows as the copy, every record is ticked by
// walking the copy. Otherwise each listed row is ticked, e.g. 4 shown rows out of 10 give 4
// SetChecked calls. TKeepRecNo restores the cursor afterwards.
void TRecordSelectorRows::MarkAll(const std::optional<std::vector<int>>& shownRows) {
    if (!cdsData_.Active())
        return;
    THourGlass hourGlass;
    TControlsDisabled disabled(cdsData_);
    TKeepRecNo keep(cdsData_);
    if (!shownRows || static_cast<int>(shownRows->size()) == cdsData_.RecordCount()) {
        TField* checked = cdsData_.FieldByName(CheckedField);
        for (cdsData_.First(); !cdsData_.Eof(); cdsData_.Next()) {
            cdsData_.Edit();
            checked->SetAsBoolean(true);
            cdsData_.Post();
        }
    } else {
        for (int row : *shownRows)
            SetChecked(row, true);
    }
}

// Edits only rows that are ticked or null, so null cells end up false and already-false rows are
// not posted again.
void TRecordSelectorRows::ClearAll() {
    if (!cdsData_.Active())
        return;
    THourGlass hourGlass;
    TControlsDisabled disabled(cdsData_);
    TKeepRecNo keep(cdsData_);
    TField* checked = cdsData_.FieldByName(CheckedField);
    for (cdsData_.First(); !cdsData_.Eof(); cdsData_.Next()) {
        if (checked->IsNull() || checked->AsBoolean()) {
            cdsData_.Edit();
            checked->SetAsBoolean(false);
            cdsData_.Post();
        }
    }
}

// A failure while ticking is held, and any open edit is cancelled. The cursor still goes back to
// its record, and the first failure is rethrown at the end.
void TRecordSelectorRows::MarkRows(const std::vector<int>& rows, int focusedRow) {
    if (!cdsData_.Active())
        return;
    THourGlass hourGlass;
    TControlsDisabled disabled(cdsData_);
    const int recNo = cdsData_.RecNo();
    std::exception_ptr failure;
    try {
        for (int row : rows)
            SetChecked(row, true);
    } catch (...) {
        failure = std::current_exception();
        if (cdsData_.State() == TDataSetState::dsEdit)
            cdsData_.Cancel();
    }
    // The focused row counts as highlighted even when it is not among the selected ones.
    try {
        if (recNo > 0 && recNo <= cdsData_.RecordCount()) {
            cdsData_.SetRecNo(recNo);
            // The focused row is ticked only when it is the record the cursor was on, e.g.
            // focusedRow 4 with recNo 5.
            if (focusedRow + 1 == recNo)
                SetChecked(focusedRow, true);
        }
    } catch (...) {
        if (cdsData_.State() == TDataSetState::dsEdit)
            cdsData_.Cancel();
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TRecordSelectorRows::ToggleRow(int row) {
    SetChecked(row, !IsChecked(row));
}

// Counts through IsChecked, so the cursor never moves.
int TRecordSelectorRows::CheckedCount() {
    if (!cdsData_.Active())
        return 0;
    int count = 0;
    for (int row = 0; row < cdsData_.RecordCount(); ++row)
        count += IsChecked(row) ? 1 : 0;
    return count;
}

// With 120 rows this gives "120" once finished and "120 loaded" before that.
std::string TRecordSelectorRows::FooterText(bool finished) const {
    const int count = cdsData_.Active() ? cdsData_.RecordCount() : 0;
    return finished ? Format("%d", count) : Format("%d loaded", count);
}

// The selection ends with a single key field (same name, type and size, not required) holding the
// ticked keys in key order. Whatever happens, closeRows filters off, empties and closes the copy,
// so its rows are gone afterwards.
void TRecordSelectorRows::CollectSelection() {
    if (!selection_)
        return;
    TControlsDisabled disabled(cdsData_);
    TScopeExit closeRows([this] {
        if (cdsData_.Active()) {
            cdsData_.SetFiltered(false);
            cdsData_.EmptyDataSet();
        }
        cdsData_.Close();
    });

    // Take the ticked keys before touching the selection, so that a failure leaves it as it was.
    TField* key = KeyField();
    TFieldDef keyDef(key->FieldName(), key->DataType(), key->Size(), false);
    std::vector<TCell> keys;
    TField* checked = cdsData_.FieldByName(CheckedField);
    for (cdsData_.First(); !cdsData_.Eof(); cdsData_.Next())
        if (!checked->IsNull() && checked->AsBoolean())
            keys.push_back(key->Cell());

    if (selection_->Active()) {
        selection_->EmptyDataSet();
        selection_->Close();
    }
    // Only the first existing field definition is removed before the key definition is added.
    if (selection_->FieldDefs().Count() > 0)
        selection_->FieldDefs().Delete(0);
    selection_->FieldDefs().AddDef(keyDef);
    selection_->CreateDataSet();
    selection_->SetIndexFieldNames(keyDef.Name);
    selection_->SetLogChanges(false);
    TField* target = selection_->Fields(0);
    for (TCell& cell : keys) {
        selection_->Append();
        target->SetCell(std::move(cell));
        selection_->Post();
    }
    selection_->First();
}

// --- TfmRecordSelector

namespace {

// The check-box column bound to Checked. Its footer is a count, and footer item 0's text handler
// can replace that text.
TGridColumn CheckedColumn() {
    TGridColumn c;
    c.Name = "gvRecordDBChecked";
    c.FieldName = CheckedField;
    c.Caption = " ";
    c.Width = 76;
    c.CheckBox = true;
    c.Footer = TSummaryKind::skCount;
    return c;
}

} // namespace

// ResourceFormCreate comes last because SetGridMode inside it needs gvRecord_ to exist.
TfmRecordSelector::TfmRecordSelector(TComponent* owner) : TResourceForm(owner) {
    setObjectName("fmRecordSelector");
    SetCaption("Record Selector");
    SetClientSize(458, 323);

    auto* layout = new QVBoxLayout(Client());
    layout->setContentsMargins(0, 0, 0, 0);
    dsData_.SetDataSet(&rows_.Data());
    gvRecord_ = new TGridTableView(Client());
    gvRecord_->setObjectName("gvRecord");
    gvRecord_->SetMultiSelect(true);
    gvRecord_->SetAutoWidth(true);
    gvRecord_->SetColumnsCustomizable(true);
    gvRecord_->SetFooterVisible(true);
    gvRecord_->SetDataSource(&dsData_);
    gvRecord_->SetColumns({CheckedColumn()});
    // Returning true tells the grid the click was handled as a toggle.
    gvRecord_->OnCellClick = [this](int row, int, Qt::KeyboardModifiers modifiers) {
        return gvRecordCellClick(row, modifiers);
    };
    gvRecord_->OnCustomDrawCell = [this](TGridTableView& sender, TGridCellDraw& cell) {
        gvRecordCustomDrawCell(sender, cell);
    };
    gvRecord_->OnFilterChanged = [this] { gvRecordDataControllerFilterChanged(); };
    // Only the column of footer item 0 gets the loaded/total text; every other footer passes
    // through unchanged.
    gvRecord_->OnFooterText = [this](int column, std::string text) {
        if (column == footerSummaryItems_[0].Column)
            gvRecordTcxGridDBDataControllerTcxDataSummaryFooterSummaryItems0GetText(text);
        return text;
    };
    layout->addWidget(gvRecord_, 1);
    // The grid's pop-up menu.
    gvRecord_->Table()->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Each action is added to the table, which, with ActionsContextMenu, makes it an entry of the
    // pop-up menu.
    auto menuItem = [this](const char* name, const char* caption, void (TfmRecordSelector::*run)()) {
        auto* action = new QAction(caption, gvRecord_->Table());
        action->setObjectName(name);
        QObject::connect(action, &QAction::triggered, this, [this, run] { (this->*run)(); });
        gvRecord_->Table()->addAction(action);
    };
    menuItem("MarkHighlight1", "Mark Highlighted", &TfmRecordSelector::actMarkHighlightedExecute);
    menuItem("SelectAll1", "&Mark All", &TfmRecordSelector::actSelectAllExecute);
    menuItem("DeselectAll1", "Clear All", &TfmRecordSelector::actClearAllExecute);

    auto* bottom = new QHBoxLayout();
    layout->addLayout(bottom);
    edAutoMark_ = new QCheckBox("&Auto mark", Client());
    edAutoMark_->setObjectName("edAutoMark");
    edAutoMark_->setChecked(true);
    bottom->addWidget(edAutoMark_);
    // Pause and Fast Select are made checkable, so their pressed state records the current mode.
    auto button = [&](QToolButton*& b, const char* name, const char* hint, bool toggles) {
        b = new QToolButton(Client());
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setText(hint);
        b->setCheckable(toggles);
        b->setAutoRaise(true);
        bottom->addWidget(b);
    };
    button(SpBtnCheckAllCmds_, "SpBtnCheckAllCmds", "Mark All", false);
    button(SpBtnUncheckAllCmds_, "SpBtnUncheckAllCmds", "Clear All", false);
    button(SpeedButton1_, "SpeedButton1", "Pause", true);
    button(btnFastSelect_, "btnFastSelect", "Fast Select", true);
    bottom->addStretch(1);
    Button1_ = new QPushButton("OK", Client());
    Button1_->setObjectName("Button1");
    Button1_->setDefault(true);
    Button2_ = new QPushButton("Cancel", Client());
    Button2_->setObjectName("Button2");
    bottom->addWidget(Button1_);
    bottom->addWidget(Button2_);

    QObject::connect(SpBtnCheckAllCmds_, &QToolButton::clicked, this, [this] { actSelectAllExecute(); });
    QObject::connect(SpBtnUncheckAllCmds_, &QToolButton::clicked, this, [this] { actClearAllExecute(); });
    QObject::connect(SpeedButton1_, &QToolButton::clicked, this, [this] { actPauseExecute(); });
    QObject::connect(btnFastSelect_, &QToolButton::clicked, this, [this] { actFastSelectExecute(); });
    // FormClose reads this result, and only mrOk writes the selection.
    QObject::connect(Button1_, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    QObject::connect(Button2_, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    SetCancelButton(Button2_);

    OnShow = [this] { ResourceFormShow(); };
    OnClose = [this](TCloseAction& action) { FormClose(action); };
    ResourceFormCreate();
}

// The worker is joined before rows_ is destroyed, and the grid is detached from the data source
// before dsData_ goes.
TfmRecordSelector::~TfmRecordSelector() {
    ResourceFormDestroy();
    gvRecord_->SetDataSource(nullptr);
}

void TfmRecordSelector::ResourceFormCreate() {
    // Grid mode until the worker is done; the worker is made suspended and started once shown.
    SetGridMode(true);
    fetchThread_ = std::make_unique<TIncFetchDataThread>(true);
    fetchThread_->OnCompleted = [this](TIncFetchDataThread& sender) { FetchCompleted(sender); };
    fetchThread_->FetchDataSet = &rows_.Data();
    fetchThread_->KeyFieldName = rows_.KeyFieldName();
}

void TfmRecordSelector::ResourceFormDestroy() {
    // An unfinished worker, suspended or not, is told to stop and joined before the rows it points
    // at go.
    fetchThread_.reset();
}

// The top-left corner is the screen centre minus half the frame: a centre of (960,540) and a
// 500x360 frame give (710,360).
void TfmRecordSelector::showEvent(QShowEvent* event) {
    // Centred on the screen, before the window is mapped.
    if (QScreen* s = screen()) {
        const QSize frame = frameGeometry().size();
        move(s->geometry().center() - QPoint(frame.width() / 2, frame.height() / 2));
    }
    TResourceForm::showEvent(event);
}

// The copied columns follow the check-box column and are read-only: view columns A and B give
// Checked, A, B. The key field names reach the grid, the rows and the worker.
void TfmRecordSelector::SetupColumns(const TGridTableView& view) {
    // Each column comes whole, its event handlers too; they are told about this grid as sender.
    std::vector<TGridColumn> columns{CheckedColumn()};
    for (TGridColumn c : view.Columns()) {
        c.ReadOnly = true;
        columns.push_back(std::move(c));
    }
    // Summary item 1 stands under the first copied column, in place of what that column counted.
    if (columns.size() > 1) {
        footerSummaryItems_[1].Column = 1;
        columns[1].Footer = footerSummaryItems_[1].Kind;
        columns[1].FooterFormat.clear();
    }
    gvRecord_->SetColumns(std::move(columns));
    if (!view.KeyFieldNames().empty()) {
        gvRecord_->SetKeyFieldNames(view.KeyFieldNames());
        SetKeyFieldName(view.KeyFieldNames());
    }
}

// Keeps gridMode_ and the grid's own mode in step.
void TfmRecordSelector::SetGridMode(bool value) {
    gridMode_ = value;
    gvRecord_->SetGridMode(value);
}

// A click toggles only with Auto mark on, on a real row and with no Shift, Ctrl or Alt. Otherwise
// it returns false, leaving the click to the grid's own selection.
bool TfmRecordSelector::gvRecordCellClick(int row, Qt::KeyboardModifiers modifiers) {
    if (!edAutoMark_->isChecked() || row < 0 ||
        (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        return false;
    rows_.ToggleRow(row);
    return true;
}

// Ticked rows are drawn bold. Unselected ones also get the tooltip background with black text. The
// bounds check skips grid rows that have no record in the copy.
void TfmRecordSelector::gvRecordCustomDrawCell(TGridTableView&, TGridCellDraw& cell) {
    TClientDataSet& data = rows_.Data();
    if (!data.Active() || cell.Row < 0 || cell.Row >= data.RecordCount() || !rows_.IsChecked(cell.Row))
        return;
    cell.Font.setBold(true);
    if (!cell.Selected) {
        cell.Background = QToolTip::palette().color(QPalette::Inactive, QPalette::ToolTipBase);
        cell.TextColor = Qt::black;
    }
}

void TfmRecordSelector::gvRecordDataControllerFilterChanged() {
    // Setting or changing a filter removes every tick.
    if (gvRecord_->FilterActive())
        actClearAllExecute();
}

// BeginUpdate is paired with EndUpdate on both the normal and the exception path.
void TfmRecordSelector::actMarkHighlightedExecute() {
    gvRecord_->BeginUpdate();
    try {
        rows_.MarkRows(gvRecord_->SelectedRows(), gvRecord_->FocusedRow());
    } catch (...) {
        gvRecord_->EndUpdate();
        throw;
    }
    gvRecord_->EndUpdate();
}

void TfmRecordSelector::SetKeyFieldName(const std::string& name) {
    rows_.SetKeyFieldName(name);
    fetchThread_->KeyFieldName = name;
}

bool TfmRecordSelector::IsFastSelect() const {
    return btnFastSelect_->isChecked();
}

// The start is posted rather than run here, so Resume happens only after the show has been
// processed by the event loop.
void TfmRecordSelector::ResourceFormShow() {
    TApplication::PostMessage(this, WM_START_FETCH, 0, 0);
}

// The first Resume creates the worker thread. After ResourceFormDestroy, fetchThread_ is null and
// the message is ignored.
void TfmRecordSelector::WndProc(const TMsg& msg) {
    if (msg.Message == WM_START_FETCH) {
        if (fetchThread_)
            fetchThread_->Resume();
        return;
    }
    TResourceForm::WndProc(msg);
}

// Same update bracketing as actMarkHighlightedExecute, around ticking the prior selection.
void TfmRecordSelector::MarkSelection() {
    gvRecord_->BeginUpdate();
    try {
        rows_.MarkSelection();
    } catch (...) {
        gvRecord_->EndUpdate();
        throw;
    }
    gvRecord_->EndUpdate();
}

// Runs on the GUI thread inside the worker's Synchronize, while the worker waits for it to return.
void TfmRecordSelector::FetchCompleted(TIncFetchDataThread&) {
    THourGlass hourGlass;
    MarkSelection();
    SetGridMode(IsFastSelect());
    // The dataset is no component here: it is decorated with its fields under this dialog.
    DecorateDataSet(&rows_.Data(), this);
    if (OnFetchCompleted)
        OnFetchCompleted();
}

void TfmRecordSelector::gvRecordTcxGridDBDataControllerTcxDataSummaryFooterSummaryItems0GetText(
    std::string& text) const {
    // The rows loaded so far or, once the worker is done, all of them.
    if (fetchThread_)
        text = rows_.FooterText(fetchThread_->FetchFinished);
}

std::string TfmRecordSelector::FooterText() const {
    return gvRecord_->FooterText(footerSummaryItems_[0].Column);
}

void TfmRecordSelector::actSelectAllExecute() {
    // Under a grid filter only the rows that pass it are ticked.
    std::vector<int> shown;
    // Shown positions are mapped to dataset rows, and negative results are skipped. When every row
    // is shown, MarkAll takes its walk-the-whole-copy path.
    for (int i = 0; i < gvRecord_->ShownRowCount(); ++i)
        if (int row = gvRecord_->DataSetRowOf(i); row >= 0)
            shown.push_back(row);
    rows_.MarkAll(shown);
}

void TfmRecordSelector::actClearAllExecute() {
    rows_.ClearAll();
}

// While the worker runs, this only sets the request, which takes effect at the start of its next
// pass. When the worker is parked, the request is cleared and the worker is woken.
void TfmRecordSelector::actPauseExecute() {
    if (!fetchThread_)
        return;
    if (fetchThread_->Suspended()) {
        fetchThread_->PauseRequested = false;
        fetchThread_->Resume();
    } else {
        fetchThread_->PauseRequested = true;
    }
}

void TfmRecordSelector::actFastSelectExecute() {
    SetGridMode(IsFastSelect());
}

// Any result other than OK leaves both the selection and the copy untouched.
void TfmRecordSelector::FormClose(TCloseAction&) {
    if (ModalResult() != mrOk)
        return;
    // The window closes either way; a failure leaves the frame's selection as it was.
    try {
        rows_.CollectSelection();
    } catch (const std::exception& e) {
        Application().HandleException(e);
    }
}
