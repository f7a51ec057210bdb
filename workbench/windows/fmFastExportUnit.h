#pragma once
// The Fast Export window: a fixed table of jobs, one per record family, each ticked job listed by
// its own SQL text over its own date range and all of them written into one archive.

#include "platform/data/DB.h"
#include "platform/data/DBClient.h"
#include "workbench/export/Workbench.Popups.h"
#include "workbench/windows/fmExportBaseUnit.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QPushButton;
class QToolButton;
class TGridTableView;
class TfrDateSelector;
struct TFastJob;

// The unit's initialisation: the main window's Fast Export command opens this window.
void RegisterFastExportWindow();

// Which editor a date cell of the job grid gets.
enum class TJobDateEditor { cxERDate, cxERText };

class TfmFastExport : public TfmExportBase {
    QX_CLASS(TfmFastExport, TfmExportBase)
public:
    explicit TfmFastExport(TComponent* owner = nullptr);
    ~TfmFastExport() override;

    TClientDataSet cdsMain;
    TDataSource dsMain;
    TGridTableView* gvGrid;
    TfrDateSelector* frDSDate;
    QPushButton* btnExportFile;
    QToolButton* btnChange;
    QAction* actChgSelected;
    QAction *MarkHighlighted1, *ClearHighlighted1, *MarkAll1, *ClearAll1;

    void FillJobs();
    void AddJob(const std::string& bizObject, const std::string& description, int kind);
    void ApplyDatesToAll();

    // Handlers.
    void btnExportFileClick();
    void btnChangeClick();
    void actChgSelectedClick();
    void frDSDateedSelectDateClick();
    // The editor of the DATEFROM and DATETO cells of a job table row (0-based, dataset order).
    TJobDateEditor gvGridDATEFROMGetProperties(int row) const;
    void MarkHighlighted1Click();
    void ClearHighlighted1Click();
    void MarkAll1Click();
    void ClearAll1Click();

    // The jobs the next export takes.
    std::vector<TFastJob> TickedJobs();

protected:
    bool DoUsesModuleCode() const override { return false; }

private:
    std::unique_ptr<TExportRun> ExportRecords();
    // The frame's range; false (after telling the user) when an edit is empty.
    bool FrameRange(TDateTime& from, TDateTime& to);
    void RunWithSQLWaitCursor(const std::function<void()>& proc);

    std::string edition_;
    // The caption a job set last: jobs without records follow each other faster than a window
    // title should change, so it is drawn at the progress pace.
    std::string jobCaption_;
    TPacedDraw jobCaptionDraw_{[this] { SetCaption(jobCaption_); }};
};
