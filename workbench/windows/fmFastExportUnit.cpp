/*
 * The Fast Export window: a grid over the job table cdsMain, a date-range selector, a Change
 * button with a drop-down and an Export button. The constructor builds the widgets and fills the
 * table for the working date. TJobDateDelegate edits date cells, offers an editor only on dated
 * rows as decided by gvGridDATEFROMGetProperties, and posts each change at once. Change sets the
 * selector's range on every dated job, and its drop-down item sets it on the selected rows only.
 * Export passes ExportRecords to RunExport, which builds a TFastExportRun from the ticked jobs
 * with callbacks that update the caption and wrap the run in the main window's SQL-wait cursor.
 */
#include "workbench/windows/fmFastExportUnit.h"

#include "platform/ui/Application.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TabOrder.h"
#include "workbench/Workbench.Checked.h"
#include "workbench/Workbench.Definitions.h"
#include "workbench/selectors/frDateSelectorUnit.h"
#include "workbench/windows/fmFastExportState.h"
#include "workbench/windows/fmMainUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Shown by FrameRange when either date of the selector is empty.
const char* const SEnterBothDates = "Please enter both the From and the To date first.";

// The date cells: a date editor that posts at once on dated jobs, nothing to edit on the others.
class TJobDateDelegate : public QStyledItemDelegate {
public:
    TJobDateDelegate(TfmFastExport& form, QObject* parent) : QStyledItemDelegate(parent), form_(form) {}

    // Returning nullptr makes the view open no editor, so AllCodes rows cannot have their dates
    // edited.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        // The view row is mapped to the dataset row before the row's kind is looked up.
        int row = form_.gvGrid->DataSetRowOf(index.row());
        if (form_.gvGridDATEFROMGetProperties(row) != TJobDateEditor::cxERDate)
            return nullptr;
        auto* edit = new TDateEdit(parent);
        edit->setObjectName("cxERDate");
        TfmFastExport* form = &form_;
        // The editor's today choice gives the form's working date.
        edit->Today = [form] { return form->WorkingDate(); };
        // A date typed and read or picked is the job's at once, not when the editor closes.
        auto* self = const_cast<TJobDateDelegate*>(this);
        edit->OnDateChanged = [self, edit] { emit self->commitData(edit); };
        return edit;
    }

    // The editor shows the date whole, with its drop-down button, where the cell is narrower.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex&) const override {
        QRect rect = option.rect;
        // If the cell is 90 wide and the editor wants 110, the editor is drawn 110 wide.
        rect.setWidth(std::max(rect.width(), editor->sizeHint().width()));
        editor->setGeometry(rect);
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* edit = qobject_cast<TDateEdit*>(editor);
        TField* field = Field(index);
        if (!edit || !field)
            return;
        // Reads the cell by dataset row and field index, so filling the editor does not move the
        // cursor. A null cell shows as NullDate, which is empty.
        const TCell& cell = form_.cdsMain.RecordCell(form_.gvGrid->DataSetRowOf(index.row()), field->Index());
        edit->SetDate(CellIsNull(cell) ? NullDate : std::get<TDateTime>(cell));
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        auto* edit = qobject_cast<TDateEdit*>(editor);
        TField* field = Field(index);
        int row = form_.gvGrid->DataSetRowOf(index.row());
        if (!edit || !field || row < 0)
            return;
        const TDateTime value = edit->Date();
        TClientDataSet& ds = form_.cdsMain;
        const TCell& cell = ds.RecordCell(row, field->Index());
        // An unchanged value writes nothing. This matters because commitData can fire both while
        // editing and when the editor closes.
        if (CellIsNull(cell) ? value == NullDate : value == std::get<TDateTime>(cell))
            return;
        try {
            // RecNo counts from 1 and the row from 0, so row 0 is record 1. Clearing the field
            // stores an emptied date as null.
            ds.SetRecNo(row + 1);
            ds.Edit();
            if (value == NullDate)
                field->Clear();
            else
                field->SetAsDateTime(value);
            ds.Post();
        } catch (const std::exception& e) {
            // A failed post is cancelled and reported through the application's handler instead of
            // leaving the Qt callback.
            if (ds.State() == TDataSetState::dsEdit)
                ds.Cancel();
            Application().HandleException(e);
        }
    }

private:
    // Maps a view column to its grid column's field. An out-of-range column gives nullptr, and
    // both callers then do nothing.
    TField* Field(const QModelIndex& index) const {
        const auto& columns = form_.gvGrid->Columns();
        if (index.column() < 0 || index.column() >= static_cast<int>(columns.size()))
            return nullptr;
        return form_.cdsMain.FindField(columns[static_cast<size_t>(index.column())].FieldName);
    }

    TfmFastExport& form_;
};

// The list order is the grid's column order. to is copied from from, so it keeps from's width of
// 90. BizObject and Type are hidden but still present.
std::vector<TGridColumn> JobColumns() {
    TGridColumn checked;
    checked.Name = "gvGridCHECKED";
    checked.FieldName = sFieldChecked;
    checked.Caption = " ";
    checked.Width = 20;
    checked.CheckBox = true;
    TGridColumn description;
    description.Name = "gvGridDESCRIPTION";
    description.FieldName = sFieldDescription;
    description.Caption = "Description";
    description.Width = 250;
    description.ReadOnly = true;
    description.Footer = TSummaryKind::skCount;
    description.FooterFormat = "Count = #";
    TGridColumn from;
    from.Name = "gvGridDATEFROM";
    from.FieldName = sFieldDateFrom;
    from.Caption = "Date From";
    from.Width = 90;
    TGridColumn to = from;
    to.Name = "gvGridDATETO";
    to.FieldName = sFieldDateTo;
    to.Caption = "Date To";
    TGridColumn biz;
    biz.Name = "gvGridBIZOBJECT";
    biz.FieldName = sFieldBizObject;
    biz.Caption = "Biz Object";
    biz.Visible = false;
    biz.ReadOnly = true;
    TGridColumn type;
    type.Name = "gvGridTYPE";
    type.FieldName = sFieldType;
    type.Caption = "Type";
    type.Visible = false;
    type.ReadOnly = true;
    return {checked, description, from, to, biz, type};
}

} // namespace

TfmFastExport::TfmFastExport(TComponent* owner) : TfmExportBase(owner) {
    setObjectName("fmFastExport");
    QWidget* client = Client();
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);

    // The data source is bound to the job table before the grid is given it.
    dsMain.SetDataSet(&cdsMain);
    gvGrid = new TGridTableView(client);
    gvGrid->setObjectName("gvGrid");
    gvGrid->SetMultiSelect(true);
    gvGrid->SetReadOnly(false);
    gvGrid->SetAutoWidth(true);
    gvGrid->SetFooterVisible(true);
    gvGrid->SetDataSource(&dsMain);
    gvGrid->SetColumns(JobColumns());
    gvGrid->SetSearchColumn(gvGrid->ColumnIndex("gvGridDESCRIPTION"));
    // The tick column keeps its width while the others share the rest; the grid has no filter row.
    const int checkedColumn = gvGrid->ColumnIndex("gvGridCHECKED");
    gvGrid->Table()->horizontalHeader()->setSectionResizeMode(checkedColumn, QHeaderView::Fixed);
    gvGrid->Table()->setColumnWidth(checkedColumn, 20);
    // The dates as wide as they show, so that the descriptions have the rest.
    for (const char* date : {"gvGridDATEFROM", "gvGridDATETO"})
        gvGrid->Table()->horizontalHeader()->setSectionResizeMode(gvGrid->ColumnIndex(date),
                                                                  QHeaderView::ResizeToContents);
    gvGrid->FilterBox()->hide();
    // The row indicator.
    gvGrid->Table()->verticalHeader()->setVisible(true);
    // One delegate serves both date columns. Its parent is the table, which deletes it.
    auto* dates = new TJobDateDelegate(*this, gvGrid->Table());
    gvGrid->Table()->setItemDelegateForColumn(gvGrid->ColumnIndex("gvGridDATEFROM"), dates);
    gvGrid->Table()->setItemDelegateForColumn(gvGrid->ColumnIndex("gvGridDATETO"), dates);
    layout->addWidget(gvGrid, 1);

    // With ActionsContextMenu, the actions added to the table below become its right-click menu.
    gvGrid->Table()->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto menuItem = [this](const char* name, const char* caption, void (TfmFastExport::*run)()) {
        auto* action = new QAction(caption, gvGrid->Table());
        action->setObjectName(name);
        // Each action calls the member function passed to menuItem on this form.
        QObject::connect(action, &QAction::triggered, this, [this, run] { (this->*run)(); });
        gvGrid->Table()->addAction(action);
        return action;
    };
    MarkHighlighted1 =
        menuItem("MarkHighlighted1", "Mark Highlighted", &TfmFastExport::MarkHighlighted1Click);
    ClearHighlighted1 =
        menuItem("ClearHighlighted1", "Clear Highlighted", &TfmFastExport::ClearHighlighted1Click);
    MarkAll1 = menuItem("MarkAll1", "Mark All", &TfmFastExport::MarkAll1Click);
    ClearAll1 = menuItem("ClearAll1", "Clear All", &TfmFastExport::ClearAll1Click);

    auto* bottom = new QWidget(client);
    bottom->setObjectName("Panel1");
    auto* row = new QHBoxLayout(bottom);
    row->setContentsMargins(4, 4, 4, 4);
    frDSDate = NewComponent<TfrDateSelector>(this, bottom);
    frDSDate->setObjectName("frDSDate");
    frDSDate->setMinimumSize(340, 25);
    row->addWidget(frDSDate);
    row->addStretch(1);
    btnChange = new QToolButton(bottom);
    btnChange->setObjectName("btnChange");
    btnChange->setText("&Change");
    btnChange->setPopupMode(QToolButton::MenuButtonPopup);
    // Stays disabled until the selector's Date box is ticked; frDSDateedSelectDateClick keeps the
    // two in step.
    btnChange->setEnabled(false);
    auto* changeMenu = new QMenu(btnChange);
    actChgSelected = changeMenu->addAction("Change Selected...");
    actChgSelected->setObjectName("actChgSelected");
    btnChange->setMenu(changeMenu);
    row->addWidget(btnChange);
    btnExportFile = new QPushButton("&Export", bottom);
    btnExportFile->setObjectName("btnExportFile");
    row->addWidget(btnExportFile);
    layout->addWidget(bottom);
    // The grid, then the bottom panel from left to right. Tab leaves the grid: walking its cells it
    // would go round them for ever and never reach the panel.
    gvGrid->Table()->setTabKeyNavigation(false);
    SetTabOrder({gvGrid, frDSDate, btnChange, btnExportFile});

    // The buttons are the context objects, so each connection ends when its button is destroyed.
    QObject::connect(btnExportFile, &QPushButton::clicked, btnExportFile, [this] { btnExportFileClick(); });
    QObject::connect(btnChange, &QToolButton::clicked, btnChange, [this] { btnChangeClick(); });
    QObject::connect(actChgSelected, &QAction::triggered, btnChange, [this] { actChgSelectedClick(); });
    QObject::connect(frDSDate->edSelectDate(), &QCheckBox::toggled, btnChange,
                     [this] { frDSDateedSelectDateClick(); });

    // Any failure while filling the table is shown to the user and does not escape the
    // constructor. edition_ keeps its default when there is no main window.
    FormCreate();
    try {
        if (TfmMain* main = fmMain())
            edition_ = main->Edition();
        FillJobs();
        cdsMain.First();
        // The range shows greyed until "Date" is ticked.
        TfrDateSelector::SetEditDate(*frDSDate->edDateFrom(), FirstDayOfMonth(WorkingDate()));
        TfrDateSelector::SetEditDate(*frDSDate->edDateTo(), LastDayOfMonth(WorkingDate()));
        // Inside an MDI host the sub-window is resized, and otherwise the form itself.
        if (SubWindow())
            SubWindow()->resize(545, 390);
        else
            resize(545, 390);
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

TfmFastExport::~TfmFastExport() {
    // The grid is a child widget and outlives the job table otherwise.
    gvGrid->SetDataSource(nullptr);
}

void TfmFastExport::FillJobs() {
    ::FillJobs(cdsMain, WorkingDate());
}

// The integer kind goes through JobKindOf, so a value outside 0 to 5 raises before any row is
// appended.
void TfmFastExport::AddJob(const std::string& bizObject, const std::string& description, int kind) {
    ::AddJob(cdsMain, bizObject, description, JobKindOf(kind), WorkingDate());
}

// Without a main window the procedure runs directly, with no cursor change.
void TfmFastExport::RunWithSQLWaitCursor(const std::function<void()>& proc) {
    if (TfmMain* main = fmMain())
        main->RunWithSQLWaitCursor(proc);
    else
        proc();
}

// Reads both selector dates. If either is empty, it shows SEnterBothDates and returns false, and
// callers then change nothing. The order of the two dates is not checked.
bool TfmFastExport::FrameRange(TDateTime& from, TDateTime& to) {
    from = TfrDateSelector::EditDate(*frDSDate->edDateFrom());
    to = TfrDateSelector::EditDate(*frDSDate->edDateTo());
    if (from == NullDate || to == NullDate) {
        ShowInformation(SEnterBothDates);
        return false;
    }
    return true;
}

void TfmFastExport::ApplyDatesToAll() {
    TDateTime from, to;
    if (!FrameRange(from, to))
        return;
    // BeginUpdate is matched by EndUpdate on both the normal and the throwing path, so the grid
    // redraws once at the end.
    gvGrid->BeginUpdate();
    try {
        ::ApplyDatesToAll(cdsMain, from, to);
    } catch (...) {
        gvGrid->EndUpdate();
        throw;
    }
    gvGrid->EndUpdate();
}

void TfmFastExport::btnChangeClick() {
    try {
        // An error from the update is shown as a message and goes no further.
        RunWithSQLWaitCursor([this] { ApplyDatesToAll(); });
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

void TfmFastExport::actChgSelectedClick() {
    TDateTime from, to;
    if (!FrameRange(from, to))
        return;
    try {
        std::vector<std::string> descriptions;
        TField* description = cdsMain.FieldByName(sFieldDescription);
        // The selected rows are turned into descriptions first. ApplyDatesToJobs then finds each
        // row again by its description, moving the cursor as it goes.
        for (int row : gvGrid->SelectedRows())
            descriptions.push_back(description->CellToText(cdsMain.RecordCell(row, description->Index())));
        ApplyDatesToJobs(cdsMain, descriptions, from, to);
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

void TfmFastExport::frDSDateedSelectDateClick() {
    // The Change button is enabled exactly while the Date box is ticked.
    btnChange->setEnabled(frDSDate->IsDateSelected());
}

// A row outside the table, a null TYPE or an AllCodes row gives the text editor, and every other
// row gives the date editor. The delegate's createEditor decides from this result.
TJobDateEditor TfmFastExport::gvGridDATEFROMGetProperties(int row) const {
    if (row < 0 || row >= cdsMain.RecordCount())
        return TJobDateEditor::cxERText;
    TField* type = cdsMain.FieldByName(sFieldType);
    const TCell& cell = cdsMain.RecordCell(row, type->Index());
    if (CellIsNull(cell) || std::get<int64_t>(cell) == static_cast<int64_t>(TFastJobKind::AllCodes))
        return TJobDateEditor::cxERText;
    return TJobDateEditor::cxERDate;
}

void TfmFastExport::MarkHighlighted1Click() {
    try {
        // "T" is the value TickedJobs treats as ticked.
        SetCheckedOnSelection("T", dsMain, *gvGrid);
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

void TfmFastExport::ClearHighlighted1Click() {
    try {
        // "F" unticks, so TickedJobs leaves these rows out.
        SetCheckedOnSelection("F", dsMain, *gvGrid);
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

void TfmFastExport::MarkAll1Click() {
    try {
        SetCheckedOnAll("T", dsMain);
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

void TfmFastExport::ClearAll1Click() {
    try {
        SetCheckedOnAll("F", dsMain);
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

std::vector<TFastJob> TfmFastExport::TickedJobs() {
    return ::TickedJobs(cdsMain);
}

// The ticked jobs are copied now, so changes made in the grid during the run do not reach it.
// SetCaption only stores the caption and marks jobCaptionDraw_ changed. Wrap runs the record loop
// under the SQL-wait cursor.
std::unique_ptr<TExportRun> TfmFastExport::ExportRecords() {
    TFastExportRun::TOptions options;
    options.Edition = edition_;
    options.Caption = Caption();
    jobCaption_ = options.Caption;
    options.SetCaption = [this](const std::string& caption) {
        jobCaption_ = caption;
        jobCaptionDraw_.Changed();
    };
    options.Wrap = [this](const std::function<void()>& proc) { RunWithSQLWaitCursor(proc); };
    return std::make_unique<TFastExportRun>(BizApp(), TickedJobs(), std::move(options));
}

void TfmFastExport::btnExportFileClick() {
    // The save dialog opens in the current folder.
    RunExport([this] { return ExportRecords(); }, ".");
    // The caption put back at the end may still wait for its turn.
    if (jobCaptionDraw_.Pending())
        jobCaptionDraw_.DrawNow();
}

// Registers a factory that creates this window for the FastExport kind of export window.
void RegisterFastExportWindow() {
    RegisterExportWindow(TExportWindowKind::FastExport,
                         [](TComponent* owner) -> TForm* { return NewComponent<TfmFastExport>(owner); });
}
