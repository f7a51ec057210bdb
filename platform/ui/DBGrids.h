#pragma once
// Data-aware grid views over a client dataset: a table model that reads the dataset's visible
// records, and a table view with columns, a key field, a check-box column, several selected rows,
// footer summaries, incremental search and a row filter of its own; optionally cell hints, row
// sizing, a row indicator, proportional column widths and the standard header and footer menus.
//
// Grid mode reads only the rows the view asks for, in the dataset's own order; full data mode shows
// every row and lets the view sort and filter them without touching the dataset.

#include "platform/data/DBClient.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QRect>
#include <QSortFilterProxyModel>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLineEdit;
class QMenu;
class QPainter;
class QTableView;
class TGridFooter;
class TGridTable;
class TGridTableView;

enum class TSummaryKind { skNone, skCount, skSum };

// One data cell about to be painted: a custom-draw handler may change its font and colours.
struct TGridCellDraw {
    int Row = -1; // dataset row, 0-based
    int Column = -1;
    bool Selected = false;
    QFont Font;
    QColor Background; // invalid: the view's own
    QColor TextColor;  // invalid: the view's own
};

// One footer cell about to be painted: a handler may paint it on Canvas itself and set Done, so
// that the default drawing is skipped.
struct TGridFooterDraw {
    QPainter& Canvas;
    QRect Bounds;
    int Column = -1;
    std::string Text;
    bool Done = false;
};

// What a cell shows, and its whole text when the cell shows only part of it by design (a memo's
// first line); Whole empty: the shown text is all there is.
struct TGridCellText {
    std::string Shown;
    std::string Whole;
};

// The sender is the view the column stands in, also when the column was copied from another view.
using TGridCustomDrawCellEvent = std::function<void(TGridTableView& sender, TGridCellDraw& cell)>;
using TGridCustomDrawFooterCellEvent = std::function<void(TGridTableView& sender, TGridFooterDraw& cell)>;

struct TGridColumn {
    std::string Name;      // the column's own name, e.g. "gvAgentCode"
    std::string FieldName; // found in the dataset without regard to case
    std::string Caption;   // the field name when empty
    int Width = 64;
    bool Visible = true;
    bool ReadOnly = false;
    bool Centred = false;
    // Currency display such as ",0.00;(,0.00)": thousands separators, two decimals, negatives in
    // brackets.
    std::string DisplayFormat;
    // A check box over a "T"/"F" text field or a Boolean field.
    bool CheckBox = false;
    TSummaryKind Footer = TSummaryKind::skNone;
    // "Count = #": "#" stands for the number; empty shows the number alone.
    std::string FooterFormat;
    // The footer shows the view's incremental search text instead of a summary.
    bool FooterShowsSearchText = false;
    // The column's own events travel with it when it is copied into another view.
    TGridCustomDrawCellEvent OnCustomDrawCell;
    TGridCustomDrawFooterCellEvent OnCustomDrawFooterCell;
};

// The role that gives a cell's raw value (number, date serial, flag or text) for sorting.
inline constexpr int RawValueRole = Qt::UserRole + 1;

// "T" (or true) reads as ticked; anything else, null included, as unticked.
bool IsTicked(const TCell& cell);
// A value as the column shows it.
std::string FormatCell(const TField& field, const TCell& cell, const std::string& displayFormat);

class TGridDataModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TGridDataModel(QObject* parent = nullptr);
    ~TGridDataModel() override;

    void SetDataSet(TClientDataSet* dataSet);
    TClientDataSet* DataSet() const { return dataSet_; }
    void SetColumns(std::vector<TGridColumn> columns);
    const std::vector<TGridColumn>& Columns() const { return columns_; }

    // Grid mode hands rows out in batches as the view scrolls; full data mode all at once.
    void SetGridMode(bool value);
    bool GridMode() const { return gridMode_; }
    static constexpr int GridModeBatch = 64;

    // The row header marks the dataset's current row by its state instead of numbering the rows.
    void SetRowIndicator(bool value);
    bool RowIndicator() const { return rowIndicator_; }
    static constexpr const char* IndicatorBrowse = "\u25B6"; // the current row
    static constexpr const char* IndicatorEdit = "\u270E";   // being edited

    // A column's own settings that need no reset of the rows.
    void SetColumnWidth(int column, int width);
    void SetColumnFooter(int column, TSummaryKind kind);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The field behind a column, null when the dataset lacks it.
    TField* ColumnField(int column) const;
    // Rows the dataset has now (may be more than rowCount in grid mode).
    int DataSetRows() const;

signals:
    // The dataset changed and the model is about to follow; rowsChange: its rows are about to be
    // made afresh.
    void DataSetChanging(bool rowsChange);
    // The dataset's cursor moved to row (0-based), -1 for none.
    void CurrentRecordChanged(int row);

private:
    void DataSetEvent(TDataEvent event);
    bool RowsChangeOn(TDataEvent event) const;
    void Reset();
    void Detach();

    TClientDataSet* dataSet_ = nullptr;
    int observer_ = 0;
    std::vector<TGridColumn> columns_;
    std::vector<int> fieldIndex_;
    int rows_ = 0;
    bool gridMode_ = true;
    bool inserting_ = false;
    bool rowIndicator_ = false;
};

// Filters on the view's own filter text (any visible column contains it, case-insensitive) and
// sorts on raw values.
class TGridFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void SetFilterText(const QString& text);
    const QString& FilterText() const { return filterText_; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString filterText_;
};

class TGridTableView : public QWidget {
    Q_OBJECT
public:
    explicit TGridTableView(QWidget* parent = nullptr);
    ~TGridTableView() override;

    // The dataset must outlive the view, or be unbound first (SetDataSource(nullptr)).
    void SetDataSource(TDataSource* dataSource);
    TDataSource* DataSource() const { return dataSource_; }
    TClientDataSet* DataSet() const;

    void SetColumns(std::vector<TGridColumn> columns);
    const std::vector<TGridColumn>& Columns() const { return model_.Columns(); }
    // By name ("gvAgentCode"), null when missing.
    const TGridColumn* ColumnByName(const std::string& name) const;
    int ColumnIndex(const std::string& name) const;
    void SetColumnVisible(int column, bool visible);
    // Lets the user hide and show columns from the header's context menu.
    void SetColumnsCustomizable(bool value) { columnsCustomizable_ = value; }
    bool ColumnsCustomizable() const { return columnsCustomizable_; }
    // Columns share the view's width instead of keeping their own.
    void SetAutoWidth(bool value);
    bool AutoWidth() const { return autoWidth_; }
    // Columns share the view's width in proportion to their own widths; a column the user resizes
    // or fits keeps its new width and the columns after it share what is left.
    void SetProportionalAutoWidth(bool value);
    bool ProportionalAutoWidth() const { return proportional_; }

    // A cell whose whole text does not fit shows it as its tooltip.
    void SetCellHints(bool value) { cellHints_ = value; }
    bool CellHints() const { return cellHints_; }
    // The text of a shown cell when cell hints are on and the cell cuts it; empty otherwise.
    std::string CellHint(int shownRow, int column);
    // The text a cell (dataset row, column) shows, for columns a window draws itself; unset, the
    // model's display text stands.
    std::function<TGridCellText(int row, int column)> OnGetCellText;

    // The user may drag a row's lower edge in the row header; the height becomes every row's and
    // stays through reloads. Off leaves the rows as the table makes them.
    void SetRowSizing(bool value);
    bool RowSizing() const { return rowSizing_; }
    // The height the user gave the rows; 0 until then.
    int RowHeight() const { return rowHeight_; }
    void SetRowHeight(int height);

    // The row header shows the current row's indicator (see TGridDataModel).
    void SetRowIndicator(bool value);
    bool RowIndicator() const { return model_.RowIndicator(); }

    // The standard pop-up menus: on the header sorting, best fit and the columns to show (when
    // the columns are customizable); on the footer the column's summary kind.
    void SetStandardPopupMenus(bool value) { standardPopupMenus_ = value; }
    bool StandardPopupMenus() const { return standardPopupMenus_; }
    // The menus as they would open over a column; null when that column has none.
    std::unique_ptr<QMenu> HeaderMenu(int column);
    std::unique_ptr<QMenu> FooterMenu(int column);
    // The column's width to fit its header and the texts of the rows shown.
    void BestFit(int column);
    void BestFitAll();
    // Full data mode sorts on one column; column -1 goes back to the dataset's order.
    void SortBy(int column, Qt::SortOrder order);
    int SortColumn() const;
    Qt::SortOrder SortOrder() const;
    // The footer row, whose context menu is FooterMenu.
    QWidget* Footer() const;

    // Copies another view's data source, columns, key field and options.
    void AssignFrom(const TGridTableView& other);

    const std::string& KeyFieldNames() const { return keyFieldNames_; }
    void SetKeyFieldNames(std::string names) { keyFieldNames_ = std::move(names); }

    void SetGridMode(bool value);
    bool GridMode() const { return model_.GridMode(); }
    void SetMultiSelect(bool value);
    bool MultiSelect() const { return multiSelect_; }
    void SetReadOnly(bool value);
    bool ReadOnly() const { return readOnly_; }

    // Rows of the dataset (0-based, cursor order) that are selected, in the order they were selected.
    std::vector<int> SelectedRows() const;
    void SelectRow(int row, bool add = false);
    void ClearSelection();
    // The focused row, kept in step with the dataset's cursor; -1 for none.
    int FocusedRow() const;
    void SetFocusedRow(int row);

    // Incremental search: the text typed so far; the focus goes to the first shown row whose
    // value in the search column starts with it (case-insensitive). A text that matches nothing is
    // refused and the search text stays as it was.
    const std::string& SearchText() const { return searchText_; }
    bool IncSearch(const std::string& text);
    void ClearSearch();
    int SearchColumn() const { return searchColumn_; }
    void SetSearchColumn(int column) { searchColumn_ = column; }

    // The view's own row filter (full data mode); the dataset's Filter is left alone.
    void SetFilterText(const std::string& text);
    std::string FilterText() const;
    bool FilterActive() const { return !FilterText().empty(); }
    std::function<void()> OnFilterChanged;

    void SetFooterVisible(bool value);
    bool FooterVisible() const;
    // The footer text of a column: its summary in its format, the search text, or what
    // OnFooterText makes of them.
    std::string FooterText(int column) const;
    // A replacement for a footer text: column, the summary's own text; returns the text to show.
    std::function<std::string(int column, const std::string& text)> OnFooterText;
    void RefreshFooter();

    // Rows shown after the view's filter.
    int ShownRowCount() const;
    // Shown row to dataset row and back; -1 when not there.
    int DataSetRowOf(int shownRow) const;
    int ShownRowOf(int dataSetRow) const;

    QTableView* Table() const { return table_; }
    QLineEdit* FilterBox() const { return filterBox_; }
    TGridDataModel& Model() { return model_; }
    TGridFilterModel& FilterModel() { return proxy_; }

    // The cell editor the user has open. Posting writes its value into its own row and closes it;
    // cancelling closes it and drops the value. A navigator ends it so before it acts. A change of
    // the dataset from elsewhere that moves the cursor off the editor's row or makes the rows afresh
    // drops it as well, so that its value never lands in another row.
    bool IsEditing() const;
    void PostEditor();
    void CancelEditor();

    // Held back while rows change in bulk.
    void BeginUpdate();
    void EndUpdate();

    // A left click on a data cell (dataset row, column) with the keys held; true when the handler
    // took it, so that the cell does not handle it too (a check box keeps its state).
    std::function<bool(int row, int column, Qt::KeyboardModifiers modifiers)> OnCellClick;

    // Runs for each data cell before it is painted, after the column's own handler.
    TGridCustomDrawCellEvent OnCustomDrawCell;
    // A shown cell's look as it will be painted: the view's font and colours after the handlers.
    TGridCellDraw CellDraw(int shownRow, int column);
    // Lets the column's and the view's handlers adjust cell.
    void CustomDrawCell(TGridCellDraw& cell);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CurrentRecordChanged(int row);
    void DataSetChanging(bool rowsChange);
    TGridTable& Grid() const;
    void ViewCurrentChanged(const QModelIndex& current);
    void ApplyColumns();
    bool ViewportEvent(QEvent* event);
    // Fits the shown columns into the viewport; fixed keeps its width, -1 for none.
    void FitColumns(int fixed = -1);

    TDataSource* dataSource_ = nullptr;
    TGridDataModel model_;
    TGridFilterModel proxy_;
    QTableView* table_;
    QLineEdit* filterBox_;
    TGridFooter* footer_;
    std::string keyFieldNames_;
    std::string searchText_;
    int searchColumn_ = 0;
    bool multiSelect_ = false;
    bool readOnly_ = true;
    bool columnsCustomizable_ = false;
    bool autoWidth_ = false;
    bool cellHints_ = false;
    bool rowSizing_ = false;
    bool standardPopupMenus_ = false;
    bool sizingRows_ = false;
    bool proportional_ = false;
    bool fitting_ = false;
    int rowHeight_ = 0;
    int updateCount_ = 0;
    int resets_ = 0; // the rows made afresh, counted
    bool syncing_ = false;
    std::vector<int> selectionOrder_;
};
