/*
 * Shows a client dataset as an editable Qt table, with a filter box above it and a summary footer
 * below it. TGridDataModel turns the dataset's records into rows, one per record, and listens to
 * the dataset's events; in grid mode it hands rows out in batches through fetchMore.
 * TGridFilterModel sits between it and the table, filtering on the visible columns' text and
 * sorting on raw values, so every row number crosses DataSetRowOf or ShownRowOf. TGridTableView
 * keeps the dataset cursor and the table's current index in step in both directions, with syncing_
 * guarding against the echo. It adds incremental search, proportional column widths, cell hints,
 * custom drawing and the header and footer menus.
 */
#include "platform/ui/DBGrids.h"

#include "platform/ui/Application.h"

#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

namespace {

// Integer and float fields are the numeric ones: they are right-aligned in cells, and only they
// offer Sum in the footer menu.
bool IsNumericKind(TValueKind kind) {
    return kind == TValueKind::Integer || kind == TValueKind::Float;
}

// One section of a display format: what stands before and after the number, and its shape.
struct TNumberSection {
    // The prefix is everything before the first of the characters #, 0, comma and dot, and the
    // suffix is everything after the last of them.
    std::string prefix, suffix;
    bool thousands = false;
    int decimals = 0;
};

// Example: "$#,##0.00 kg" has its pattern characters from index 1 to 8, so the prefix is "$", the
// suffix " kg" and the pattern "#,##0.00"; the comma stands before the dot, so thousands is set,
// and the two zeros after the dot give 2 decimals.
TNumberSection ParseSection(const std::string& s) {
    TNumberSection sec;
    size_t begin = s.find_first_of("#0,.");
    // A section with none of the pattern characters becomes all prefix, and FormatNumber still
    // appends the value, rounded to whole units, after it.
    if (begin == std::string::npos) {
        sec.prefix = s;
        return sec;
    }
    size_t end = s.find_last_of("#0,.") + 1;
    sec.prefix = s.substr(0, begin);
    sec.suffix = s.substr(end);
    std::string pattern = s.substr(begin, end - begin);
    size_t dot = pattern.find('.');
    // Without a dot, find returns npos, so any comma in the pattern counts as a thousands
    // separator; a comma after the dot does not.
    sec.thousands = pattern.find(',') < dot;
    if (dot != std::string::npos)
        for (size_t i = dot + 1; i < pattern.size(); ++i)
            if (pattern[i] == '0' || pattern[i] == '#')
                ++sec.decimals;
    return sec;
}

// Only the first ';' splits. The first section formats positive and zero values, and everything
// after it formats negative ones, which then get no minus sign of their own. Example: -5 with
// "0.00;(0.00)" gives "(5.00)". With "#,##0.00", -1234.5 prints "1234.50", is grouped to
// "1,234.50" and is signed as "-1,234.50".
std::string FormatNumber(double value, const std::string& format) {
    size_t semi = format.find(';');
    bool negative = value < 0;
    TNumberSection sec = ParseSection(format.substr(0, semi));
    bool ownNegative = negative && semi != std::string::npos;
    if (ownNegative)
        sec = ParseSection(format.substr(semi + 1));
    char buf[64];
    // The absolute value is printed, rounded by printf to the section's decimals, so the sign is
    // added afterwards or left to the negative section.
    std::snprintf(buf, sizeof buf, "%.*f", sec.decimals, std::fabs(value));
    std::string digits = buf;
    size_t dot = digits.find('.');
    std::string whole = digits.substr(0, dot), frac = dot == std::string::npos ? "" : digits.substr(dot);
    // Commas go in from the right every three digits: "1234567" gets one at index 4 and then one
    // at index 1, giving "1,234,567".
    if (sec.thousands)
        for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(static_cast<size_t>(i), ",");
    std::string text = sec.prefix + whole + frac + sec.suffix;
    // Rounding can leave nothing but zeros; a sign is owed only to a value that still shows.
    bool showsNonZero = digits.find_first_of("123456789") != std::string::npos;
    // For example, -0.004 with "0.00" prints "0.00" and stays unsigned.
    if (negative && !ownNegative && showsNonZero)
        text = "-" + text;
    return text;
}

// Gives the cell's typed value for sorting. The proxy sorts by RawValueRole, so numbers compare as
// numbers and not as their formatted text. Any variant alternative other than the four listed
// yields an invalid QVariant.
QVariant RawValue(const TCell& cell) {
    switch (cell.index()) {
    case 1:
        return std::get<bool>(cell);
    case 2:
        return static_cast<qlonglong>(std::get<int64_t>(cell));
    case 3:
        return std::get<double>(cell);
    case 4:
        return QString::fromStdString(std::get<std::string>(cell));
    default:
        return {};
    }
}

} // namespace

// A string cell is ticked only when it is exactly "T", the text that setData writes for a ticked
// box in a non-Boolean field; numbers, null cells and other strings are unticked.
bool IsTicked(const TCell& cell) {
    if (const bool* b = std::get_if<bool>(&cell))
        return *b;
    if (const std::string* s = std::get_if<std::string>(&cell))
        return *s == "T";
    return false;
}

// A null cell shows nothing. A display format applies only to Float and Integer fields, whose
// cells are read as double and int64 through std::get, which throws if the cell holds another
// alternative. Every other case uses the field's own text.
std::string FormatCell(const TField& field, const TCell& cell, const std::string& displayFormat) {
    if (CellIsNull(cell))
        return {};
    if (!displayFormat.empty() && field.Kind() == TValueKind::Float)
        return FormatNumber(std::get<double>(cell), displayFormat);
    if (!displayFormat.empty() && field.Kind() == TValueKind::Integer)
        return FormatNumber(static_cast<double>(std::get<int64_t>(cell)), displayFormat);
    return field.CellToText(cell);
}

// ---------------------------------------------------------------------------------------------

TGridDataModel::TGridDataModel(QObject* parent) : QAbstractTableModel(parent) {}

// Unregisters from the dataset so that its events can no longer reach this model once it is gone.
TGridDataModel::~TGridDataModel() {
    Detach();
}

// The handle is zeroed even when there is no dataset, so a second Detach finds nothing to remove.
void TGridDataModel::Detach() {
    if (dataSet_ && observer_)
        dataSet_->RemoveObserver(observer_);
    observer_ = 0;
}

// Setting the same dataset again is a no-op, which keeps the observer from being registered twice.
// Otherwise the old observer is removed before the new one is added, and Reset recounts the rows
// and the field positions.
void TGridDataModel::SetDataSet(TClientDataSet* dataSet) {
    if (dataSet == dataSet_)
        return;
    Detach();
    dataSet_ = dataSet;
    // The observer captures this, which is why Detach runs in the destructor and before any change
    // of dataset.
    if (dataSet_)
        observer_ = dataSet_->AddObserver([this](TDataEvent e) { DataSetEvent(e); });
    Reset();
}

void TGridDataModel::SetColumns(std::vector<TGridColumn> columns) {
    beginResetModel();
    columns_ = std::move(columns);
    // fieldIndex_ is emptied along with the old columns; Reset below fills it to the new column
    // count.
    fieldIndex_.clear();
    endResetModel();
    Reset();
}

// The row count depends on the mode, so a change rebuilds all rows.
void TGridDataModel::SetGridMode(bool value) {
    if (value == gridMode_)
        return;
    gridMode_ = value;
    Reset();
}

// Only the vertical header changes; the rows and their data stay as they are.
void TGridDataModel::SetRowIndicator(bool value) {
    if (value == rowIndicator_)
        return;
    rowIndicator_ = value;
    if (rows_ > 0)
        emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
}

// Stores the width that serves as the column's weight and that ApplyColumns uses; the table's
// section is not resized here. Out-of-range columns are ignored.
void TGridDataModel::SetColumnWidth(int column, int width) {
    if (column >= 0 && column < static_cast<int>(columns_.size()))
        columns_[static_cast<size_t>(column)].Width = width;
}

void TGridDataModel::SetColumnFooter(int column, TSummaryKind kind) {
    if (column >= 0 && column < static_cast<int>(columns_.size()))
        columns_[static_cast<size_t>(column)].Footer = kind;
}

// A missing or inactive dataset counts as zero records.
int TGridDataModel::DataSetRows() const {
    return dataSet_ && dataSet_->Active() ? dataSet_->RecordCount() : 0;
}

// Looks the field up by the column's FieldName. Returns null when the column is out of range, the
// dataset is missing or inactive, or no field has that name.
TField* TGridDataModel::ColumnField(int column) const {
    if (!dataSet_ || column < 0 || column >= static_cast<int>(columns_.size()) || !dataSet_->Active())
        return nullptr;
    return dataSet_->FindField(columns_[static_cast<size_t>(column)].FieldName);
}

// In grid mode only the first batch of records becomes rows, and the rest come through fetchMore;
// for example, with 250 records and a batch of 100, rows_ starts at 100. Any reset drops grid mode
// back to one batch, however many rows were fetched before.
void TGridDataModel::Reset() {
    beginResetModel();
    int all = DataSetRows();
    rows_ = gridMode_ ? std::min(all, GridModeBatch) : all;
    // Field positions are cached so that data() avoids a lookup by name for each cell; -1 marks a
    // column whose field is missing, and that column then shows empty.
    fieldIndex_.assign(columns_.size(), -1);
    for (size_t c = 0; c < columns_.size(); ++c)
        if (TField* f = ColumnField(static_cast<int>(c)))
            fieldIndex_[c] = f->Index();
    endResetModel();
}

// LayoutChanged always needs a reset and RecordMoved never does; for state and data changes the
// row count decides. Full data mode resets whenever the record count differs from the rows. Grid
// mode resets when its expected count, the rows already fetched but at least one batch, capped at
// the records, differs from rows_. Example with a batch of 100 and 200 rows fetched: 150 records
// expect 150 rows, so a reset follows; 300 records expect 200, so none does.
bool TGridDataModel::RowsChangeOn(TDataEvent event) const {
    switch (event) {
    case TDataEvent::LayoutChanged:
        return true;
    case TDataEvent::StateChanged:
    case TDataEvent::DataChanged: {
        int all = DataSetRows();
        int expected = gridMode_ ? std::min(all, std::max(rows_, GridModeBatch)) : all;
        bool activeChanged = (all == 0) != (rows_ == 0);
        return expected != rows_ || activeChanged || (!gridMode_ && all != rows_);
    }
    case TDataEvent::RecordMoved:
        break;
    }
    return false;
}

// DataSetChanging goes out first, before any reset, so that the view can close an open editor
// while its index still names the right row. Then the rows are rebuilt, or, for state and data
// changes, every cell is reported changed; a move alone reports no cell changes.
void TGridDataModel::DataSetEvent(TDataEvent event) {
    const bool rowsChange = RowsChangeOn(event);
    emit DataSetChanging(rowsChange);
    if (rowsChange)
        Reset();
    else if (event != TDataEvent::RecordMoved && rows_ > 0 && !columns_.empty())
        emit dataChanged(index(0, 0), index(rows_ - 1, static_cast<int>(columns_.size()) - 1));
    // Without an active dataset the view is told -1, which clears its current index.
    if (!dataSet_ || !dataSet_->Active()) {
        emit CurrentRecordChanged(-1);
        return;
    }
    int row = dataSet_->RecNo() - 1;
    // RecNo is 1-based and rows are 0-based. When the cursor stands beyond the rows fetched so far
    // in grid mode, rows up to it are inserted so that the view can show it: with 100 rows and
    // RecNo 151, rows 100 to 150 are added and rows_ becomes 151. inserting_ keeps fetchMore and
    // canFetchMore out while the insertion runs.
    if (row >= rows_ && row < DataSetRows() && !inserting_) {
        inserting_ = true;
        beginInsertRows({}, rows_, row);
        rows_ = row + 1;
        endInsertRows();
        inserting_ = false;
    }
    // The indicator follows the cursor and the state.
    if (rowIndicator_ && rows_ > 0)
        emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
    // Every event ends in CurrentRecordChanged, so the view's current index follows the cursor
    // even after a reset.
    emit CurrentRecordChanged(row);
}

int TGridDataModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int TGridDataModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// Rows map one to one onto records: row r is record r + 1 by RecNo, whatever the sorting or
// filtering, which happen in the proxy. Requests outside the rows and columns, or for a column
// without a field, give an empty value.
QVariant TGridDataModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rows_ || index.column() < 0 ||
        index.column() >= static_cast<int>(columns_.size()) || !dataSet_ || !dataSet_->Active())
        return {};
    const TGridColumn& col = columns_[static_cast<size_t>(index.column())];
    int fi = fieldIndex_[static_cast<size_t>(index.column())];
    if (fi < 0)
        return {};
    TField* field = dataSet_->Fields(fi);
    // The record being edited shows its edit buffer.
    bool current = dataSet_->RecNo() - 1 == index.row() && dataSet_->State() == TDataSetState::dsEdit;
    // Every other row, and the current one when the dataset is not in edit state, reads the stored
    // record.
    const TCell& cell = current ? dataSet_->CurrentCell(fi) : dataSet_->RecordCell(index.row(), fi);
    switch (role) {
    // Check-box columns show no text; their state comes through CheckStateRole instead.
    case Qt::DisplayRole:
        return col.CheckBox ? QVariant()
                            : QString::fromStdString(FormatCell(*field, cell, col.DisplayFormat));
    case Qt::EditRole:
        // The editor starts from the field's own text, without the column's display format, so
        // what is typed back goes through SetAsString as plain field text.
        return col.CheckBox ? QVariant() : QString::fromStdString(field->CellToText(cell));
    case Qt::CheckStateRole:
        if (col.CheckBox)
            return IsTicked(cell) ? Qt::Checked : Qt::Unchecked;
        return {};
    case RawValueRole:
        return RawValue(cell);
    // Centred columns centre their cells, numeric fields align right, and other cells take the
    // view's default.
    case Qt::TextAlignmentRole:
        if (col.Centred)
            return QVariant::fromValue(Qt::AlignCenter);
        if (IsNumericKind(field->Kind()))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

// Writes one cell: the dataset cursor moves to the row, the record goes into edit, the field is
// set and the record is posted. flags() refuses invalid indexes and read-only cells, and the role
// must fit the column: CheckStateRole only for check-box columns, EditRole only for the others.
bool TGridDataModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const TGridColumn& col = columns_[static_cast<size_t>(index.column())];
    if ((role == Qt::CheckStateRole) != col.CheckBox || (role != Qt::CheckStateRole && role != Qt::EditRole))
        return false;
    TField* field = ColumnField(index.column());
    try {
        // Moving the cursor and posting raise dataset events that reach DataSetEvent; the view
        // leaves its editor alone for them while the table's Committing flag is set.
        dataSet_->SetRecNo(index.row() + 1);
        dataSet_->Edit();
        if (col.CheckBox) {
            bool ticked = value.toInt() == Qt::Checked;
            // A Boolean field takes the tick as a bool; any other field gets "T" or "F", which
            // IsTicked reads back.
            if (field->Kind() == TValueKind::Boolean)
                field->SetAsBoolean(ticked);
            else
                field->SetAsString(ticked ? "T" : "F");
        } else {
            field->SetAsString(value.toString().toStdString());
        }
        dataSet_->Post();
    } catch (const std::exception& e) {
        // The record keeps its old value; the user hears why.
        if (dataSet_->State() == TDataSetState::dsEdit)
            dataSet_->Cancel();
        Application().HandleException(e);
        return false;
    }
    return true;
}

// Every valid cell is enabled and selectable. A cell becomes editable, or checkable for check-box
// columns, only when the field exists and neither the column nor the field is read-only. Whether
// an edit can start also depends on the view's edit triggers.
Qt::ItemFlags TGridDataModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= rows_ || index.column() >= static_cast<int>(columns_.size()))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const TGridColumn& col = columns_[static_cast<size_t>(index.column())];
    TField* field = ColumnField(index.column());
    if (!col.ReadOnly && field && !field->ReadOnly())
        f |= col.CheckBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

// With the row indicator on, the vertical header shows a mark only on the cursor's row:
// IndicatorEdit while the dataset is in edit state, IndicatorBrowse otherwise. Every other row
// gets an empty string. Column headers show the caption, or the field name when the caption is
// empty.
QVariant TGridDataModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical && rowIndicator_) {
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignCenter);
        if (role != Qt::DisplayRole)
            return {};
        if (section < 0 || section >= rows_ || !dataSet_ || !dataSet_->Active() ||
            dataSet_->RecNo() - 1 != section)
            return QString();
        return QString::fromUtf8(dataSet_->State() == TDataSetState::dsEdit ? IndicatorEdit
                                                                            : IndicatorBrowse);
    }
    // Vertical sections without the indicator, and any section out of range, take Qt's default
    // header.
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns_.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    const TGridColumn& col = columns_[static_cast<size_t>(section)];
    if (role == Qt::DisplayRole)
        return QString::fromStdString(col.Caption.empty() ? col.FieldName : col.Caption);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignCenter);
    return {};
}

// In full data mode Reset already makes every record a row, so only grid mode has more rows to
// fetch.
bool TGridDataModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !inserting_ && rows_ < DataSetRows();
}

// Adds one batch, capped at the record count: with 100 rows, a batch of 100 and 250 records, the
// next calls reach 200 and then 250.
void TGridDataModel::fetchMore(const QModelIndex& parent) {
    int all = DataSetRows();
    // Listeners of the insertion may ask for more again; one insertion at a time.
    if (parent.isValid() || rows_ >= all || inserting_)
        return;
    int more = std::min(all, rows_ + GridModeBatch);
    inserting_ = true;
    beginInsertRows({}, rows_, more - 1);
    rows_ = more;
    endInsertRows();
    inserting_ = false;
}

// ---------------------------------------------------------------------------------------------

void TGridFilterModel::SetFilterText(const QString& text) {
    // The same text again is a no-op, so the proxy does not filter every row a second time.
    if (text == filterText_)
        return;
    filterText_ = text;
    invalidateFilter();
}

// A row passes when the display text of any visible column contains the filter text, ignoring
// case. Hidden columns never match, and neither do check-box columns, which have no display text.
// An empty filter passes every row.
bool TGridFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (filterText_.isEmpty())
        return true;
    auto* model = static_cast<TGridDataModel*>(sourceModel());
    for (int c = 0; c < model->columnCount(); ++c) {
        if (!model->Columns()[static_cast<size_t>(c)].Visible)
            continue;
        QString text = model->data(model->index(sourceRow, c, sourceParent)).toString();
        if (text.contains(filterText_, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------

// The footer row under the table: one cell per column, placed under the column's header section.
class TGridFooter : public QWidget {
public:
    // The footer is one text line of its font high, plus 6 pixels.
    explicit TGridFooter(TGridTableView* view) : QWidget(view), view_(view) {
        setFixedHeight(fontMetrics().height() + 6);
    }

    // The column whose footer cell lies under x, -1 for none.
    int ColumnAt(int x) const { return view_->Table()->horizontalHeader()->logicalIndexAt(x - Offset()); }

protected:
    // Where the header's sections begin, beside the row header.
    int Offset() const {
        // The footer lies in the view's layout at the same x as the table. A header section's
        // viewport position, plus the row header's width when it is shown and the table's frame,
        // gives the footer x where that column starts.
        int offset =
            view_->Table()->verticalHeader()->isVisible() ? view_->Table()->verticalHeader()->width() : 0;
        return offset + view_->Table()->frameWidth();
    }

    // Each shown column gets a bordered cell placed from the header's section position, so the
    // footer follows horizontal scrolling and column resizing. Its text comes from FooterText at
    // paint time. The column's custom-draw handler goes first and, when it reports Done, replaces
    // the default text.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QHeaderView* header = view_->Table()->horizontalHeader();
        int offset = Offset();
        for (int c = 0; c < static_cast<int>(view_->Columns().size()); ++c) {
            if (header->isSectionHidden(c))
                continue;
            QRect cell(offset + header->sectionViewportPosition(c), 0, header->sectionSize(c), height());
            p.drawRect(cell.adjusted(0, 0, -1, -1));
            const TGridColumn& col = view_->Columns()[static_cast<size_t>(c)];
            QString text = QString::fromStdString(view_->FooterText(c));
            if (col.OnCustomDrawFooterCell && CustomDrawn(col, p, cell, c, text))
                continue;
            if (col.FooterShowsSearchText) {
                // Text, not a number: left-aligned. How it stands out is the column's handler's.
                p.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
            } else {
                // Summaries align right, inset 3 pixels on either side, which is the space BestFit
                // allows for.
                p.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, text);
            }
        }
    }

private:
    // The handler draws with the same painter and sets Done when it has drawn the cell itself.
    // save and restore keep its pen, brush and other painter changes from reaching the next cell.
    bool CustomDrawn(const TGridColumn& col, QPainter& p, const QRect& cell, int column,
                     const QString& text) {
        // Inside the cell's border, with the footer's own background as the brush.
        TGridFooterDraw draw{p, cell.adjusted(1, 1, -1, -1), column, text.toStdString()};
        p.save();
        p.setBrush(palette().window());
        try {
            col.OnCustomDrawFooterCell(*view_, draw);
        } catch (...) {
            // A failing handler must not take the paint event down; the default drawing stands.
            draw.Done = false;
        }
        p.restore();
        return draw.Done;
    }

    TGridTableView* view_;
};

// Hands each data cell to the view's custom-draw handlers before the default painting.
class TGridCellDelegate : public QStyledItemDelegate {
public:
    // Parented to the view, so it is deleted together with the view.
    explicit TGridCellDelegate(TGridTableView* view) : QStyledItemDelegate(view), view_(view) {}

protected:
    // Runs for every cell that is painted. The handlers see the dataset row, not the shown one,
    // and may change the font, the background and the text colour; an invalid colour leaves the
    // style's own. The font metrics are replaced with the new font's so that measurements follow
    // the new font.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        TGridCellDraw cell;
        cell.Row = view_->DataSetRowOf(index.row());
        cell.Column = index.column();
        cell.Selected = option->state & QStyle::State_Selected;
        cell.Font = option->font;
        view_->CustomDrawCell(cell);
        option->font = cell.Font;
        option->fontMetrics = QFontMetrics(cell.Font);
        if (cell.Background.isValid())
            option->backgroundBrush = cell.Background;
        if (cell.TextColor.isValid())
            option->palette.setColor(QPalette::Text, cell.TextColor);
    }

    // A click reaches the view's handler before the cell's own handling, which a handler that
    // took the click skips: a check box it toggled is not toggled back.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        // Only a left-button release is offered to OnCellClick, and only when a handler is set; a
        // true result from it ends the event here.
        if (event->type() == QEvent::MouseButtonRelease && view_->OnCellClick) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton &&
                view_->OnCellClick(view_->DataSetRowOf(index.row()), index.column(), mouse->modifiers()))
                return true;
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

private:
    TGridTableView* view_;
};

// The table of a grid view: it knows the cell editor the user opened, and whether the editor's
// value is being written, so that the view can end the editor itself.
class TGridTable : public QTableView {
public:
    using QTableView::QTableView;

    // Null unless the table is editing and the remembered index is still valid; a persistent index
    // turns invalid when its row is removed or the model is reset.
    QWidget* OpenEditor() const {
        return state() == EditingState && editing_.isValid() ? indexWidget(editing_) : nullptr;
    }
    QModelIndex EditorIndex() const { return editing_; }
    bool Committing() const { return committing_; }

    // Posting writes the editor's value through commitData, which sets Committing, and then closes
    // the editor keeping the value. Cancelling closes it with RevertModelCache, so nothing is
    // written. Without an open editor nothing happens.
    void EndEdit(bool post) {
        // A QPointer goes null if the commit deletes the editor.
        QPointer<QWidget> editor = OpenEditor();
        if (!editor)
            return;
        if (post)
            commitData(editor);
        // Writing the value may have made the rows afresh, which took the editor already.
        if (editor && OpenEditor() == editor)
            closeEditor(editor,
                        post ? QAbstractItemDelegate::NoHint : QAbstractItemDelegate::RevertModelCache);
    }

protected:
    // The index is remembered only when an editor widget exists for it afterwards; indexWidget
    // also returns open editors.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
        if (!QTableView::edit(index, trigger, event))
            return false;
        if (indexWidget(index))
            editing_ = index;
        return true;
    }
    // Committing stays set for the whole commit, model writes and dataset events included, and
    // QScopedValueRollback restores its previous value even when the commit throws.
    void commitData(QWidget* editor) override {
        QScopedValueRollback<bool> committing(committing_, true);
        QTableView::commitData(editor);
    }

private:
    QPersistentModelIndex editing_;
    bool committing_ = false;
};

// The filter box, table and footer stack with no margins or spacing, so the footer cells line up
// under the table's columns. The table shows the proxy, never the data model directly, and starts
// with no edit triggers, single selection and grid mode.
TGridTableView::TGridTableView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    filterBox_ = new QLineEdit(this);
    filterBox_->setObjectName("FilterBox");
    filterBox_->setPlaceholderText("Filter");
    table_ = new TGridTable(this);
    table_->setObjectName("Table");
    footer_ = new TGridFooter(this);
    footer_->setObjectName("Footer");
    footer_->hide();
    layout->addWidget(filterBox_);
    layout->addWidget(table_, 1);
    layout->addWidget(footer_);

    proxy_.setSourceModel(&model_);
    // Sorting compares RawValueRole, which holds the cells' typed values.
    proxy_.setSortRole(RawValueRole);
    // Dynamic sorting and filtering keep rows in order and filtered when their data change.
    proxy_.setDynamicSortFilter(true);
    table_->setModel(&proxy_);
    table_->setItemDelegate(new TGridCellDelegate(this));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The table's key presses feed the incremental search, and its viewport's events, filtered
    // below, drive the hints and the proportional widths.
    table_->installEventFilter(this);
    SetMultiSelect(false);
    SetGridMode(true);

    connect(&model_, &TGridDataModel::DataSetChanging, this,
            [this](bool rowsChange) { DataSetChanging(rowsChange); });
    connect(&model_, &TGridDataModel::CurrentRecordChanged, this,
            [this](int row) { CurrentRecordChanged(row); });
    connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { ViewCurrentChanged(current); });
    // selectionOrder_ lists the selected rows as dataset rows, once each, in the order they were
    // selected; deselected rows leave it. Each cell of a row arrives here, hence the duplicate
    // check.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                for (const QModelIndex& i : deselected.indexes()) {
                    int row = DataSetRowOf(i.row());
                    std::erase(selectionOrder_, row);
                }
                for (const QModelIndex& i : selected.indexes()) {
                    int row = DataSetRowOf(i.row());
                    if (row >= 0 && std::find(selectionOrder_.begin(), selectionOrder_.end(), row) ==
                                        selectionOrder_.end())
                        selectionOrder_.push_back(row);
                }
            });
    // resets_ counts model resets so that ViewCurrentChanged can tell whether a cursor move
    // rebuilt the rows. A reset drops the selection, so the order list starts over.
    connect(&proxy_, &QAbstractItemModel::modelReset, this, [this] {
        ++resets_;
        selectionOrder_.clear();
        RefreshFooter();
    });
    connect(&proxy_, &QAbstractItemModel::layoutChanged, this, [this] { RefreshFooter(); });
    connect(&proxy_, &QAbstractItemModel::rowsInserted, this, [this] { RefreshFooter(); });
    // Rows removed, also by the filter, empty the order list as well.
    connect(&proxy_, &QAbstractItemModel::rowsRemoved, this, [this] {
        selectionOrder_.clear();
        RefreshFooter();
    });
    connect(&proxy_, &QAbstractItemModel::dataChanged, this, [this] { RefreshFooter(); });
    // Filter text typed by the user goes through SetFilterText just like text set by code.
    connect(filterBox_, &QLineEdit::textChanged, this,
            [this](const QString& text) { SetFilterText(text.toStdString()); });
    connect(table_->horizontalHeader(), &QHeaderView::sectionResized, footer_, [this] { footer_->update(); });
    // A user's drag refits the other columns with the dragged one fixed; fitting_ stops the
    // resizes that FitColumns makes itself from coming back here.
    connect(table_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int) {
        if (proportional_ && !fitting_)
            FitColumns(column);
    });
    // With row sizing on, dragging one row's border sets the height of every row; sizingRows_
    // ignores the resizes that SetRowHeight itself causes.
    connect(table_->verticalHeader(), &QHeaderView::sectionResized, this, [this](int, int, int size) {
        if (rowSizing_ && !sizingRows_)
            SetRowHeight(size);
    });
    table_->viewport()->installEventFilter(this);
    footer_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(footer_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (std::unique_ptr<QMenu> menu = FooterMenu(footer_->ColumnAt(at.x())))
            menu->exec(footer_->mapToGlobal(at));
    });
    table_->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    // With standard popup menus the full header menu shows. Otherwise, if columns are
    // customisable, a plain list of check items shows and hides columns, and each toggle goes
    // through SetColumnVisible and so through a full reset of the model.
    connect(table_->horizontalHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (standardPopupMenus_) {
            if (std::unique_ptr<QMenu> menu = HeaderMenu(table_->horizontalHeader()->logicalIndexAt(at)))
                menu->exec(table_->horizontalHeader()->mapToGlobal(at));
            return;
        }
        if (!columnsCustomizable_)
            return;
        QMenu menu(this);
        for (int c = 0; c < static_cast<int>(Columns().size()); ++c) {
            const TGridColumn& col = Columns()[static_cast<size_t>(c)];
            QAction* a =
                menu.addAction(QString::fromStdString(col.Caption.empty() ? col.FieldName : col.Caption));
            a->setCheckable(true);
            a->setChecked(col.Visible);
            connect(a, &QAction::toggled, this, [this, c](bool on) { SetColumnVisible(c, on); });
        }
        menu.exec(table_->horizontalHeader()->mapToGlobal(at));
    });
}

// Stretch mode has Qt give all columns equal widths, which rules out proportional widths;
// switching it off puts the stored widths back.
void TGridTableView::SetAutoWidth(bool value) {
    autoWidth_ = value;
    if (value)
        proportional_ = false;
    table_->horizontalHeader()->setSectionResizeMode(value ? QHeaderView::Stretch : QHeaderView::Interactive);
    if (!value)
        ApplyColumns();
}

// Proportional widths fill the viewport exactly, so no horizontal scroll bar is needed and Qt must
// not stretch the last section on its own; auto width is switched off first. ApplyColumns then
// sets the stored widths and fits them.
void TGridTableView::SetProportionalAutoWidth(bool value) {
    if (value && autoWidth_)
        SetAutoWidth(false);
    proportional_ = value;
    QHeaderView* header = table_->horizontalHeader();
    if (value) {
        header->setStretchLastSection(false);
        table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    ApplyColumns();
}

// Shares the viewport's width among the shown columns in proportion to their stored widths, each
// getting at least the header's minimum section size; the last column takes what is left, which
// absorbs the rounding. Example: 600 pixels and widths 100, 100 and 200 give 150, 150 and 300.
// fixed names a column a user just resized; any value that is not a shown column fits all of them.
void TGridTableView::FitColumns(int fixed) {
    if (!proportional_ || fitting_)
        return;
    QHeaderView* header = table_->horizontalHeader();
    std::vector<int> shown;
    for (int c = 0; c < header->count(); ++c)
        if (!header->isSectionHidden(c))
            shown.push_back(c);
    if (shown.empty())
        return;
    const int available = table_->viewport()->width();
    const int minimum = std::max(header->minimumSectionSize(), 1);
    // Columns up to the fixed one keep their widths; the ones after it share the rest. A fixed last
    // column has nothing after it to give way: its new width only changes its share.
    auto at = std::find(shown.begin(), shown.end(), fixed);
    // For a fixed last column, its dragged width becomes its stored weight, and all shown columns
    // are refitted from the start.
    if (at != shown.end() && at + 1 == shown.end()) {
        model_.SetColumnWidth(fixed, header->sectionSize(fixed));
        at = shown.end();
    }
    // Example with a minimum of 20: the first of three columns dragged to 300 in 600 pixels keeps
    // 300, and the other two share the remaining 300 by their widths 100 and 200, so they get 100
    // and 200.
    size_t first = at == shown.end() ? 0 : static_cast<size_t>(at - shown.begin()) + 1;
    int kept = 0;
    for (size_t i = 0; i < first; ++i)
        kept += header->sectionSize(shown[i]);
    const int after = static_cast<int>(shown.size() - first);
    fitting_ = true;
    // Example: the same column dragged to 590 would leave less than 20 each for the two columns
    // after it, so it is cut back by 30 to 560, and they get 20 each.
    if (first > 0 && kept > available - minimum * after) {
        // The fixed column gives back what the others need at least.
        int over = kept - (available - minimum * after);
        int width = std::max(minimum, header->sectionSize(fixed) - over);
        kept += width - header->sectionSize(fixed);
        header->resizeSection(fixed, width);
    }
    // Each weight is at least 1, so a stored width of zero still gets a share.
    double weights = 0;
    for (size_t i = first; i < shown.size(); ++i)
        weights += std::max(1, Columns()[static_cast<size_t>(shown[i])].Width);
    // left is at least enough for every remaining column's minimum, so the last column never gets
    // less than the minimum; the total may then run past the viewport.
    int left = std::max(available - kept, minimum * after);
    for (size_t i = first; i < shown.size(); ++i) {
        int column = shown[i];
        int width = left;
        if (i + 1 < shown.size()) {
            double share = std::max(1, Columns()[static_cast<size_t>(column)].Width) / weights;
            width = std::max(minimum, static_cast<int>(share * std::max(available - kept, 0)));
        }
        width = std::max(minimum, width);
        header->resizeSection(column, width);
        left -= width;
    }
    fitting_ = false;
    // A user's resize sets the shares from now on.
    if (first > 0)
        for (int column : shown)
            model_.SetColumnWidth(column, header->sectionSize(column));
}

// Returns the tooltip text for a cell, or empty when there is none. Hints must be on, and the cell
// must be a shown, non-check-box cell with a non-empty rectangle. OnGetCellText, given the dataset
// row, can supply a shown text and a whole text; a whole text that differs from the shown one is
// hinted. Otherwise the shown text is hinted only when it does not fit the cell's rectangle less
// the delegate's margins, measured in the font the custom-draw handlers give the cell.
std::string TGridTableView::CellHint(int shownRow, int column) {
    if (!cellHints_ || shownRow < 0 || shownRow >= ShownRowCount() || column < 0 ||
        column >= static_cast<int>(Columns().size()) || Columns()[static_cast<size_t>(column)].CheckBox)
        return {};
    QModelIndex index = proxy_.index(shownRow, column);
    TGridCellText text = OnGetCellText ? OnGetCellText(DataSetRowOf(shownRow), column)
                                       : TGridCellText{proxy_.data(index).toString().toStdString(), {}};
    QRect rect = table_->visualRect(index);
    if (rect.isEmpty())
        return {};
    if (!text.Whole.empty() && text.Whole != text.Shown)
        return text.Whole;
    if (text.Shown.empty())
        return {};
    // The delegate keeps a margin on either side of the text.
    int margin = table_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table_) + 1;
    QRect textRect = rect.adjusted(margin, 0, -margin, 0);
    // size(0, ...) measures every line of a multi-line text, so its height counts as well as its
    // width.
    QSize needed = QFontMetrics(CellDraw(shownRow, column).Font).size(0, QString::fromStdString(text.Shown));
    if (needed.width() <= textRect.width() && needed.height() <= textRect.height())
        return {};
    return text.Shown;
}

// Returning true means the event was handled here. A resize refits proportional columns but
// returns false, so the viewport still handles it. With hints on, every tooltip event is taken:
// the hint shows over the cell and hides when the mouse leaves that rectangle, and an empty hint
// hides any tooltip already showing.
bool TGridTableView::ViewportEvent(QEvent* event) {
    if (event->type() == QEvent::Resize) {
        FitColumns();
        return false;
    }
    if (event->type() != QEvent::ToolTip || !cellHints_)
        return false;
    auto* help = static_cast<QHelpEvent*>(event);
    QModelIndex index = table_->indexAt(help->pos());
    std::string hint = index.isValid() ? CellHint(index.row(), index.column()) : std::string();
    if (hint.empty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), QString::fromStdString(hint), table_->viewport(),
                           table_->visualRect(index));
    }
    return true;
}

// Turning sizing off leaves the header's resize mode as it was; it only stops one row's drag from
// setting the height of all rows.
void TGridTableView::SetRowSizing(bool value) {
    rowSizing_ = value;
    if (value)
        table_->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
}

// rowHeight_ keeps the size the header actually took, which AssignFrom copies; non-positive
// heights are ignored.
void TGridTableView::SetRowHeight(int height) {
    if (height <= 0)
        return;
    sizingRows_ = true;
    // Every row, also the ones a reload makes later.
    table_->verticalHeader()->setDefaultSectionSize(height);
    rowHeight_ = table_->verticalHeader()->defaultSectionSize();
    sizingRows_ = false;
}

// Turning the indicator off leaves the vertical header as it is.
void TGridTableView::SetRowIndicator(bool value) {
    model_.SetRowIndicator(value);
    if (value) {
        table_->verticalHeader()->setVisible(true);
        table_->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    }
}

// Returns null without standard popup menus or for a column out of range. The caller owns the menu
// and executes it at once, while the handlers of its actions capture this view and the column.
// Object names let callers find the actions. Sorting entries are disabled in grid mode, where
// SortColumn is -1 and no column counts as sorted.
std::unique_ptr<QMenu> TGridTableView::HeaderMenu(int column) {
    if (!standardPopupMenus_ || column < 0 || column >= static_cast<int>(Columns().size()))
        return nullptr;
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName("HeaderMenu");
    // Sorting is the full data mode's; grid mode keeps the dataset's order.
    const bool sortable = !GridMode();
    const bool sortedHere = SortColumn() == column;
    auto sortItem = [&](const char* name, const char* text, Qt::SortOrder order) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        a->setCheckable(true);
        a->setChecked(sortedHere && SortOrder() == order);
        a->setEnabled(sortable);
        connect(a, &QAction::triggered, this, [this, column, order] { SortBy(column, order); });
    };
    sortItem("SortAscending", "Sort Ascending", Qt::AscendingOrder);
    sortItem("SortDescending", "Sort Descending", Qt::DescendingOrder);
    QAction* clear = menu->addAction("Clear Sorting");
    clear->setObjectName("ClearSorting");
    clear->setEnabled(sortable && sortedHere);
    connect(clear, &QAction::triggered, this, [this] { SortBy(-1, Qt::AscendingOrder); });
    menu->addSeparator();
    // Equal shares leave no width of its own to a column.
    QAction* fit = menu->addAction("Best Fit");
    fit->setObjectName("BestFit");
    fit->setEnabled(!autoWidth_);
    connect(fit, &QAction::triggered, this, [this, column] { BestFit(column); });
    QAction* fitAll = menu->addAction("Best Fit (all columns)");
    fitAll->setObjectName("BestFitAll");
    fitAll->setEnabled(!autoWidth_);
    connect(fitAll, &QAction::triggered, this, [this] { BestFitAll(); });
    if (columnsCustomizable_) {
        menu->addSeparator();
        // Each entry shows or hides its column through SetColumnVisible, which means a full model
        // reset.
        QMenu* columns = menu->addMenu("Quick Customization");
        columns->setObjectName("QuickCustomization");
        int shown = 0;
        for (const TGridColumn& col : Columns())
            shown += col.Visible ? 1 : 0;
        for (int c = 0; c < static_cast<int>(Columns().size()); ++c) {
            const TGridColumn& col = Columns()[static_cast<size_t>(c)];
            QAction* a =
                columns->addAction(QString::fromStdString(col.Caption.empty() ? col.FieldName : col.Caption));
            a->setObjectName(QString::fromStdString(col.Name));
            a->setCheckable(true);
            a->setChecked(col.Visible);
            // The last shown column stays: a view without columns could not be given one back.
            a->setEnabled(!(col.Visible && shown == 1));
            connect(a, &QAction::toggled, this, [this, c](bool on) { SetColumnVisible(c, on); });
        }
    }
    return menu;
}

// Returns null without standard popup menus, with the footer hidden, for a column out of range, or
// for a column that shows the search text. Sum is offered only for numeric fields. Choosing an
// entry changes the column's summary and repaints, and leaves the footer shown even when the
// choice is None.
std::unique_ptr<QMenu> TGridTableView::FooterMenu(int column) {
    if (!standardPopupMenus_ || !FooterVisible() || column < 0 ||
        column >= static_cast<int>(Columns().size()) ||
        Columns()[static_cast<size_t>(column)].FooterShowsSearchText)
        return nullptr;
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName("FooterMenu");
    TField* field = model_.ColumnField(column);
    const bool numeric = field && IsNumericKind(field->Kind());
    const TSummaryKind current = Columns()[static_cast<size_t>(column)].Footer;
    struct TItem {
        const char* name;
        const char* text;
        TSummaryKind kind;
        bool enabled;
    };
    for (const TItem& item : {TItem{"FooterSum", "Sum", TSummaryKind::skSum, numeric},
                              TItem{"FooterCount", "Count", TSummaryKind::skCount, true},
                              TItem{"FooterNone", "None", TSummaryKind::skNone, true}}) {
        QAction* a = menu->addAction(item.text);
        a->setObjectName(item.name);
        a->setCheckable(true);
        a->setChecked(current == item.kind);
        a->setEnabled(item.enabled);
        connect(a, &QAction::triggered, this, [this, column, kind = item.kind] {
            model_.SetColumnFooter(column, kind);
            RefreshFooter();
        });
    }
    return menu;
}

// Sizes the column to its contents, widens it further to fit its footer text plus the 3 pixels the
// footer keeps on each side, and then stores the width as the column's weight. Hidden columns and
// auto width are left alone. In proportional mode each resize also reaches the header's
// sectionResized handler, which refits the other columns as it does after a drag.
void TGridTableView::BestFit(int column) {
    if (column < 0 || column >= static_cast<int>(Columns().size()) || table_->isColumnHidden(column) ||
        autoWidth_)
        return;
    table_->resizeColumnToContents(column);
    // The footer's summary too, with the three pixels it keeps on either side.
    if (FooterVisible()) {
        const QString footer = QString::fromStdString(FooterText(column));
        if (!footer.isEmpty())
            table_->setColumnWidth(column, std::max(table_->columnWidth(column),
                                                    footer_->fontMetrics().horizontalAdvance(footer) + 6));
    }
    model_.SetColumnWidth(column, table_->columnWidth(column));
}

// Columns are fitted one by one, so in proportional mode each fit refits the other columns in
// turn.
void TGridTableView::BestFitAll() {
    for (int c = 0; c < static_cast<int>(Columns().size()); ++c)
        BestFit(c);
}

// Grid mode ignores sorting. Any column out of range clears the sort: the indicator goes, and
// sort(-1) puts the proxy back in the data model's row order.
void TGridTableView::SortBy(int column, Qt::SortOrder order) {
    if (GridMode())
        return;
    if (column < 0 || column >= static_cast<int>(Columns().size())) {
        // No indicator: the proxy goes back to the dataset's order.
        table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        proxy_.sort(-1);
        return;
    }
    // Sets the header's indicator and, since sorting is enabled outside grid mode, sorts the
    // proxy.
    table_->sortByColumn(column, order);
}

// Grid mode always reports no sorted column.
int TGridTableView::SortColumn() const {
    return GridMode() ? -1 : proxy_.sortColumn();
}

// The order has a meaning only while SortColumn is not -1.
Qt::SortOrder TGridTableView::SortOrder() const {
    return proxy_.sortOrder();
}

QWidget* TGridTableView::Footer() const {
    return footer_;
}

// model_ and proxy_ are members, destroyed before QWidget's destructor deletes the child table, so
// the table must stop referring to them here.
TGridTableView::~TGridTableView() {
    // The table goes before the models it shows.
    table_->setModel(nullptr);
}

// The editor is cancelled first so that its value cannot be written into the new dataset; a null
// source detaches the model.
void TGridTableView::SetDataSource(TDataSource* dataSource) {
    CancelEditor();
    dataSource_ = dataSource;
    model_.SetDataSet(dataSource ? dataSource->DataSet() : nullptr);
}

TClientDataSet* TGridTableView::DataSet() const {
    return model_.DataSet();
}

// The editor is cancelled because its column may change. The new columns replace the old ones
// inside a model reset, and then their visibility, widths and footer are applied.
void TGridTableView::SetColumns(std::vector<TGridColumn> columns) {
    CancelEditor();
    model_.SetColumns(std::move(columns));
    ApplyColumns();
}

// fitting_ keeps each setColumnWidth from refitting through sectionResized, and a single
// FitColumns runs at the end instead. The footer is shown when any column has a summary or shows
// the search text, and it is never hidden here.
void TGridTableView::ApplyColumns() {
    bool anyFooter = false;
    const auto& cols = model_.Columns();
    fitting_ = true;
    for (int c = 0; c < static_cast<int>(cols.size()); ++c) {
        table_->setColumnHidden(c, !cols[static_cast<size_t>(c)].Visible);
        table_->setColumnWidth(c, cols[static_cast<size_t>(c)].Width);
        anyFooter = anyFooter || cols[static_cast<size_t>(c)].Footer != TSummaryKind::skNone ||
                    cols[static_cast<size_t>(c)].FooterShowsSearchText;
    }
    fitting_ = false;
    FitColumns();
    if (anyFooter)
        SetFooterVisible(true);
    RefreshFooter();
}

// The pointer points into the column list and stays valid only until the next SetColumns.
const TGridColumn* TGridTableView::ColumnByName(const std::string& name) const {
    int i = ColumnIndex(name);
    return i < 0 ? nullptr : &Columns()[static_cast<size_t>(i)];
}

// Returns the first column whose Name matches under SameName, or -1.
int TGridTableView::ColumnIndex(const std::string& name) const {
    for (size_t i = 0; i < Columns().size(); ++i)
        if (SameName(Columns()[i].Name, name))
            return static_cast<int>(i);
    return -1;
}

// Copies every column and goes through SetColumns, so the editor is cancelled, the model is reset
// and the selection order is cleared.
void TGridTableView::SetColumnVisible(int column, bool visible) {
    if (column < 0 || column >= static_cast<int>(Columns().size()))
        return;
    std::vector<TGridColumn> cols = Columns();
    cols[static_cast<size_t>(column)].Visible = visible;
    SetColumns(std::move(cols));
}

// Copies settings and handlers, with the data source and columns first. The other view's
// selection, search text and filter text are not copied, and neither are OnCellClick and
// OnFilterChanged.
void TGridTableView::AssignFrom(const TGridTableView& other) {
    SetDataSource(other.dataSource_);
    SetColumns(other.Columns());
    keyFieldNames_ = other.keyFieldNames_;
    searchColumn_ = other.searchColumn_;
    SetMultiSelect(other.multiSelect_);
    SetReadOnly(other.readOnly_);
    SetGridMode(other.GridMode());
    SetFooterVisible(other.FooterVisible());
    SetAutoWidth(other.autoWidth_);
    columnsCustomizable_ = other.columnsCustomizable_;
    if (other.proportional_)
        SetProportionalAutoWidth(true);
    cellHints_ = other.cellHints_;
    SetRowSizing(other.rowSizing_);
    if (other.rowHeight_ > 0)
        SetRowHeight(other.rowHeight_);
    SetRowIndicator(other.RowIndicator());
    standardPopupMenus_ = other.standardPopupMenus_;
    OnGetCellText = other.OnGetCellText;
    OnFooterText = other.OnFooterText;
    OnCustomDrawCell = other.OnCustomDrawCell;
}

void TGridTableView::SetGridMode(bool value) {
    model_.SetGridMode(value);
    // Sorting and filtering belong to the full data mode; grid mode keeps the dataset's order. The
    // indicator is cleared first: turning sorting on sorts at once by it, and by default it stands on
    // the first column, descending, which would reorder the rows nobody asked to sort.
    if (!value && !table_->isSortingEnabled())
        table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table_->setSortingEnabled(!value);
    if (value)
        proxy_.sort(-1);
    // Grid mode filters nothing but keeps the box's text, which leaving grid mode then applies.
    QString filter = value ? QString() : QString::fromStdString(FilterText());
    bool filterChanged = filter != proxy_.FilterText();
    proxy_.SetFilterText(filter);
    filterBox_->setEnabled(!value);
    RefreshFooter();
    // A text typed while in grid mode takes effect now: listeners hear of it like of any change.
    if (filterChanged && OnFilterChanged)
        OnFilterChanged();
}

// Only multi-select lets SelectRow add to the selection.
void TGridTableView::SetMultiSelect(bool value) {
    multiSelect_ = value;
    table_->setSelectionMode(value ? QAbstractItemView::ExtendedSelection
                                   : QAbstractItemView::SingleSelection);
}

// Editing opens on a double click, the platform's edit key or a click on a selected cell; flags()
// still decides for each cell.
void TGridTableView::SetReadOnly(bool value) {
    readOnly_ = value;
    table_->setEditTriggers(value ? QAbstractItemView::NoEditTriggers
                                  : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                        QAbstractItemView::SelectedClicked);
}

// Returns dataset rows in the order they were selected, leaving out those the filter now hides or
// that are no longer selected.
std::vector<int> TGridTableView::SelectedRows() const {
    std::vector<int> rows;
    for (int row : selectionOrder_) {
        int shown = ShownRowOf(row);
        if (shown >= 0 && table_->selectionModel()->isRowSelected(shown, {}))
            rows.push_back(row);
    }
    return rows;
}

// row is a dataset row; one that is filtered out, or not yet fetched in grid mode, selects
// nothing. Without add, or without multi-select, the row replaces the selection.
void TGridTableView::SelectRow(int row, bool add) {
    int shown = ShownRowOf(row);
    if (shown < 0)
        return;
    auto flags = QItemSelectionModel::Rows |
                 (add && multiSelect_ ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect);
    table_->selectionModel()->select(proxy_.index(shown, 0), flags);
}

void TGridTableView::ClearSelection() {
    table_->selectionModel()->clearSelection();
    selectionOrder_.clear();
}

// The table's current row, as a dataset row, or -1 when there is none.
int TGridTableView::FocusedRow() const {
    QModelIndex current = table_->selectionModel()->currentIndex();
    return current.isValid() ? DataSetRowOf(current.row()) : -1;
}

// row is 0-based and RecNo is 1-based. Rows outside the records, or a missing or inactive dataset,
// are ignored.
void TGridTableView::SetFocusedRow(int row) {
    TClientDataSet* ds = DataSet();
    if (!ds || !ds->Active() || row < 0 || row >= ds->RecordCount())
        return;
    // Moving the dataset moves the view with it (CurrentRecordChanged).
    ds->SetRecNo(row + 1);
    CurrentRecordChanged(row);
}

// Puts the table's current index on the cursor's row with NoUpdate, so the selection stays as it
// is, and keeps the current column. syncing_ stops ViewCurrentChanged from moving the dataset in
// turn. A row that is filtered out, not fetched, or -1 clears the current index.
void TGridTableView::CurrentRecordChanged(int row) {
    int shown = ShownRowOf(row);
    int column = std::max(0, table_->selectionModel()->currentIndex().column());
    syncing_ = true;
    if (shown < 0)
        table_->selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    else
        table_->selectionModel()->setCurrentIndex(proxy_.index(shown, column), QItemSelectionModel::NoUpdate);
    syncing_ = false;
}

// table_ is always made as a TGridTable in the constructor.
TGridTable& TGridTableView::Grid() const {
    return static_cast<TGridTable&>(*table_);
}

bool TGridTableView::IsEditing() const {
    return Grid().OpenEditor() != nullptr;
}

void TGridTableView::PostEditor() {
    Grid().EndEdit(true);
}

void TGridTableView::CancelEditor() {
    Grid().EndEdit(false);
}

void TGridTableView::DataSetChanging(bool rowsChange) {
    // The editor's own value being written moves nothing of its own.
    if (Grid().Committing() || !Grid().OpenEditor())
        return;
    // Left open, the table would write the editor's value into whatever row its index names
    // once the current row follows the cursor.
    TClientDataSet* ds = DataSet();
    int row = DataSetRowOf(Grid().EditorIndex().row());
    // The editor stays open only when the rows are not rebuilt and the cursor is still on the
    // edited row.
    if (rowsChange || !ds || !ds->Active() || ds->RecNo() - 1 != row)
        CancelEditor();
}

// When the user moves the current cell, the dataset cursor moves to the same record. Nothing
// happens for the view's own echo of a cursor move (syncing_), for an invalid index, or for a row
// that is already current.
void TGridTableView::ViewCurrentChanged(const QModelIndex& current) {
    if (syncing_ || !current.isValid())
        return;
    TClientDataSet* ds = DataSet();
    int row = DataSetRowOf(current.row());
    if (!ds || !ds->Active() || row < 0 || ds->RecNo() == row + 1)
        return;
    // The reset count taken before the move tells afterwards whether the move rebuilt the rows.
    const int resets = resets_;
    try {
        ds->SetRecNo(row + 1);
    } catch (const std::exception& e) {
        // A record that cannot be posted keeps the cursor where it was.
        Application().HandleException(e);
        CurrentRecordChanged(ds->RecNo() - 1);
    }
    // Rows made afresh by the move (a row left behind was dropped) lose the selection, and the click
    // that moved would select whatever row now lies under the mouse: once it is done, the row the
    // cursor went to is the selected one.
    if (resets_ != resets && !multiSelect_)
        QTimer::singleShot(0, this, [this] {
            if (TClientDataSet* data = DataSet(); data && data->Active())
                SelectRow(data->RecNo() - 1);
        });
}

// The rows left after filtering; in grid mode, only those fetched so far.
int TGridTableView::ShownRowCount() const {
    return proxy_.rowCount();
}

// Maps a table row through the proxy to a data-model row, which is the dataset row; returns -1
// when out of range.
int TGridTableView::DataSetRowOf(int shownRow) const {
    if (shownRow < 0 || shownRow >= proxy_.rowCount())
        return -1;
    return proxy_.mapToSource(proxy_.index(shownRow, 0)).row();
}

// The reverse mapping; returns -1 for a row beyond the fetched range or one the filter hides.
int TGridTableView::ShownRowOf(int dataSetRow) const {
    if (dataSetRow < 0 || dataSetRow >= model_.rowCount())
        return -1;
    QModelIndex i = proxy_.mapFromSource(model_.index(dataSetRow, 0));
    return i.isValid() ? i.row() : -1;
}

// Finds the first shown row, in sorted and filtered order, whose display text in the search column
// starts with text, ignoring case, and moves the cursor there. Only a match changes the search
// text, so a text that finds nothing leaves the previous one standing and returns false. Empty
// text clears the search. Example: "ab" over the shown values "Xab", "Abc", "abd" picks "Abc".
bool TGridTableView::IncSearch(const std::string& text) {
    if (text.empty()) {
        ClearSearch();
        return true;
    }
    int column = searchColumn_;
    if (column < 0 || column >= static_cast<int>(Columns().size()))
        return false;
    QString wanted = QString::fromStdString(text);
    // Grid mode searches the whole dataset, not only the rows handed out so far.
    while (model_.canFetchMore({}))
        model_.fetchMore({});
    for (int shown = 0; shown < proxy_.rowCount(); ++shown) {
        QString value = proxy_.data(proxy_.index(shown, column)).toString();
        if (value.startsWith(wanted, Qt::CaseInsensitive)) {
            searchText_ = text;
            SetFocusedRow(DataSetRowOf(shown));
            RefreshFooter();
            return true;
        }
    }
    return false;
}

// Some columns show the search text in the footer, hence the repaint.
void TGridTableView::ClearSearch() {
    searchText_.clear();
    RefreshFooter();
}

// The box's setText reports textChanged, which calls back here with the same text. That inner call
// filters and notifies, and this outer call then finds the proxy already matching and returns, so
// OnFilterChanged runs once. In grid mode the box keeps the text but the proxy gets none.
void TGridTableView::SetFilterText(const std::string& text) {
    if (filterBox_->text().toStdString() != text)
        filterBox_->setText(QString::fromStdString(text)); // comes back through textChanged
    QString filter = GridMode() ? QString() : QString::fromStdString(text);
    if (filter == proxy_.FilterText())
        return;
    selectionOrder_.clear();
    proxy_.SetFilterText(filter);
    RefreshFooter();
    if (OnFilterChanged)
        OnFilterChanged();
}

// Returns the box's text, also while grid mode does not apply it.
std::string TGridTableView::FilterText() const {
    return filterBox_->text().toStdString();
}

void TGridTableView::SetFooterVisible(bool value) {
    footer_->setVisible(value);
}

// isHidden reflects only the footer's own visibility flag, so the answer does not depend on
// whether the view itself is on screen.
bool TGridTableView::FooterVisible() const {
    return !footer_->isHidden();
}

// Returns empty for a column out of range or with no footer. Counts and sums cover every dataset
// record in grid mode, fetched or not, and the filtered rows otherwise; only double and int64
// cells add to a sum. FooterFormat replaces its first '#' with the number, so "Total: #" with a
// sum of 1234.5 and display format "#,##0.00" gives "Total: 1,234.50"; a format without '#' shows
// as it is. OnFooterText may change the result last.
std::string TGridTableView::FooterText(int column) const {
    if (column < 0 || column >= static_cast<int>(Columns().size()))
        return {};
    const TGridColumn& col = Columns()[static_cast<size_t>(column)];
    std::string text;
    if (col.FooterShowsSearchText) {
        text = searchText_;
    } else if (col.Footer != TSummaryKind::skNone) {
        // Grid mode counts the dataset's records, full data mode the rows the filter lets through.
        std::string number;
        if (col.Footer == TSummaryKind::skCount) {
            number = std::to_string(GridMode() ? model_.DataSetRows() : ShownRowCount());
        } else {
            double sum = 0;
            TClientDataSet* ds = DataSet();
            TField* field = model_.ColumnField(column);
            if (ds && field) {
                int n = GridMode() ? model_.DataSetRows() : ShownRowCount();
                for (int r = 0; r < n; ++r) {
                    const TCell& c = ds->RecordCell(GridMode() ? r : DataSetRowOf(r), field->Index());
                    if (const double* d = std::get_if<double>(&c))
                        sum += *d;
                    else if (const int64_t* i = std::get_if<int64_t>(&c))
                        sum += static_cast<double>(*i);
                }
                number = col.DisplayFormat.empty() ? FloatText(sum) : FormatNumber(sum, col.DisplayFormat);
            }
        }
        text = col.FooterFormat.empty() ? number : col.FooterFormat;
        if (!col.FooterFormat.empty()) {
            size_t hash = text.find('#');
            if (hash != std::string::npos)
                text.replace(hash, 1, number);
        }
    } else {
        return {};
    }
    return OnFooterText ? OnFooterText(column, text) : text;
}

// Only schedules a repaint: the footer computes its texts while painting.
void TGridTableView::RefreshFooter() {
    footer_->update();
}

// The column's handler runs first, and the view's handler sees its result. Row is a dataset row; a
// negative row or a column out of range is left alone. If either handler throws, the cell returns
// to the state it came in with.
void TGridTableView::CustomDrawCell(TGridCellDraw& cell) {
    if (cell.Column < 0 || cell.Column >= static_cast<int>(Columns().size()) || cell.Row < 0)
        return;
    const TGridColumn& col = Columns()[static_cast<size_t>(cell.Column)];
    if (!col.OnCustomDrawCell && !OnCustomDrawCell)
        return;
    // A handler that fails leaves the cell as it was: painting goes on.
    TGridCellDraw before = cell;
    try {
        if (col.OnCustomDrawCell)
            col.OnCustomDrawCell(*this, cell);
        if (OnCustomDrawCell)
            OnCustomDrawCell(*this, cell);
    } catch (...) {
        cell = before;
    }
}

// Builds the same draw state the delegate starts from, except that the font is the table's, and
// runs the handlers on it. CellHint uses it to measure text in the font a cell is drawn with.
// Out-of-range cells get a default-constructed state.
TGridCellDraw TGridTableView::CellDraw(int shownRow, int column) {
    TGridCellDraw cell;
    if (shownRow < 0 || shownRow >= ShownRowCount() || column < 0 ||
        column >= static_cast<int>(Columns().size()))
        return cell;
    // What the delegate starts from when it paints the cell.
    cell.Row = DataSetRowOf(shownRow);
    cell.Column = column;
    cell.Selected = table_->selectionModel()->isSelected(proxy_.index(shownRow, column));
    cell.Font = table_->font();
    CustomDrawCell(cell);
    return cell;
}

// Nested calls are counted: only the outermost pair switches the table's painting off and on, and
// a surplus EndUpdate is ignored.
void TGridTableView::BeginUpdate() {
    if (updateCount_++ == 0)
        table_->setUpdatesEnabled(false);
}

// The footer repaints once the last EndUpdate turns painting back on.
void TGridTableView::EndUpdate() {
    if (updateCount_ > 0 && --updateCount_ == 0) {
        table_->setUpdatesEnabled(true);
        RefreshFooter();
    }
}

// Viewport events go to ViewportEvent. On the table, keys feed the incremental search: Escape and
// Backspace act only while a search text exists, and printable keys other than Space, pressed
// without Ctrl, Alt or Meta, extend the search. Keys handled here never reach the table.
bool TGridTableView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_->viewport() && ViewportEvent(event))
        return true;
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (key->key() == Qt::Key_Escape && !searchText_.empty()) {
            ClearSearch();
            return true;
        }
        // Backspace searches again for the shorter text, or clears the search when nothing is
        // left.
        if (key->key() == Qt::Key_Backspace && !searchText_.empty()) {
            std::string shorter = searchText_;
            // Drop the last UTF-8 character, not one byte of it.
            do
                shorter.pop_back();
            while (!shorter.empty() && (static_cast<unsigned char>(shorter.back()) & 0xC0) == 0x80);
            if (shorter.empty())
                ClearSearch();
            else
                IncSearch(shorter);
            return true;
        }
        QString typed = key->text();
        // Shift is allowed, so capital letters extend the search too. The key is consumed whether
        // or not the search finds a row, including when no search column is set.
        if (plain && !typed.isEmpty() && typed.at(0).isPrint() && key->key() != Qt::Key_Space) {
            IncSearch(searchText_ + typed.toStdString());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
