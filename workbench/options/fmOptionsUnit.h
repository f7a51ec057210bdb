#pragma once
// The options editor: a modal grid over the whole options store, one row per option (SEQ, TYPE,
// DESCRIPTION, CONTENT), the content edited with the editor its row's type asks for. The rules
// live in TOptionsEditorState; the window holds the controls.

#include "platform/ui/DBGrids.h"
#include "platform/ui/Forms.h"
#include "workbench/options/fmOptionsState.h"

#include <memory>
#include <string>

class QPushButton;
class QToolButton;
class TDataSource;
class TOptionsContentDelegate;

// The unit's registration: the main window's Options command opens the editor on the store.
void RegisterOptionsWindow();

class TfmOptions : public TForm {
    QX_CLASS(TfmOptions, TForm)
public:
    // Nothing is loaded until the window is first painted: an instance that is never shown reads
    // and writes no file.
    explicit TfmOptions(TComponent* owner = nullptr);
    ~TfmOptions() override;

    const std::string& FileName() const { return state_.FileName(); }
    void SetFileName(std::string fileName) { state_.SetFileName(std::move(fileName)); }
    TOptionsEditorState& State() { return state_; }
    TClientDataSet& cdsOptions() { return state_.cdsOptions; }

    // Handlers, as the window's events call them.
    // Loads the store when it is not open yet; raises what the load raised.
    void FormPaint();
    // F2 edit, F3 post, F5 refresh (the last two post an open cell editor first); the key goes on
    // to the focused control either way.
    void FormKeyDown(int key);
    // Enter on the grid: the next cell, the next row's first after the last column.
    void MoveToNextCell();
    void FormClose();
    // What a cell (dataset row) shows and, for a memo, every line of it; no text for a picture.
    TGridCellText CellText(int row, int column) const;
    // The content editor of a row (0-based, dataset order).
    TContentEditor cxTVOptionsCONTENTGetProperties(int row) const;
    // The blob editor's button: a file's bytes into the row's content.
    void cxEditRepositoryBlobPropertiesButtonClick(int row);
    // A picture editor's Load: a picture file of the row's class, posted at once.
    void PicturePropertiesLoadClick(int row);

    // The navigator's buttons; they move through the rows in the grid's order. Each ends an open
    // cell editor first: Cancel drops what was typed, the others post it.
    void NavFirst();
    void NavPrior();
    void NavNext();
    void NavLast();
    void NavAppend();
    void NavDelete();
    void NavEdit();
    void NavPost();
    void NavCancel();

    TGridTableView* cxTVOptions = nullptr;
    QPushButton* BtnCommit = nullptr;
    QToolButton *btnNavFirst = nullptr, *btnNavPrior = nullptr, *btnNavNext = nullptr, *btnNavLast = nullptr,
                *btnNavAppend = nullptr, *btnNavDelete = nullptr, *btnNavEdit = nullptr,
                *btnNavPost = nullptr, *btnNavCancel = nullptr;
    static constexpr int ColSEQ = 0, ColTYPE = 1, ColDESCRIPTION = 2, ColCONTENT = 3;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    // A step from the current row in the grid's order, or to its first (step < 0) or last row.
    void MoveToShownRow(int step, bool fromEnd);

    TOptionsEditorState state_;
    std::unique_ptr<TDataSource> dsOptions_;
    TOptionsContentDelegate* contentDelegate_ = nullptr;
    bool loadFailed_ = false;
};

// The program's folder followed by relativeName ("\" or "/"; an absolute name stands as it is):
// a new editor on that file, shown modally and freed afterwards, also on failure.
void ShowOptionsEditor(const std::string& relativeName);
