#pragma once
// What every export window shares: the frame steps at creation (caption, module code, working
// date, its entry in the main window's window list, its own host object), closing that frees the
// window but is refused while its export runs, the entry removed in every case, and the Export
// button's road through the program's shared progress boxes.

#include "platform/automation/Automation.h"
#include "platform/rtl/Variants.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Messages.h"
#include "workbench/export/Export.Road.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class TfmMain;
class TfrRecordSelector;
class TGridTableView;
class TfmProgressBar;
class TfrmProgress;

// The record progress box and the zip-progress box, one of each for the program, made on first use
// and owned by the main window.
TfmProgressBar& SharedProgressBar();
TfrmProgress& SharedZipProgress();

class TfmExportBase : public TForm {
    QX_CLASS(TfmExportBase, TForm)
public:
    explicit TfmExportBase(TComponent* owner = nullptr);
    // Removes the window's entry from the window list, whatever failed before.
    ~TfmExportBase() override;

    // The frame steps; a window calls it at the end of its own construction. An error is shown in
    // the error box and the remaining steps are skipped; the window goes on to exist.
    virtual void FormCreate();

    const std::string& ModuleCode() const { return moduleCode_; }
    TDateTime WorkingDate() const { return workingDate_; }
    const TAutoObject& BizApp() const { return bizApp_; }
    bool ExportRunning() const { return exporting_; }

    // A system command whose type is maximise sizes the window to the MDI client area instead of
    // maximising it, re-posting itself until the bounds match (at most four times in a row); true
    // when the message was handled.
    bool MaximiseToClientArea(const TMsg& msg);
    int MaximiseCounter() const { return maximiseCounter_; }

    // The Export button's road; prepare runs the window's report and returns its run. initialDir:
    // the folder the save dialog opens in, empty for the dialog's own choice.
    std::optional<TExportResult> RunExport(const std::function<std::unique_ptr<TExportRun>()>& prepare,
                                           const std::string& initialDir = {});

    // True, with the notice another window's Export gets, while this window's export runs.
    bool RefuseWhileExporting();

    // What a report takes of a frame's choice: key lines in the V5 edition, a selection packet in the
    // others.
    static std::string SelectionTextOf(TfrRecordSelector& frame, const std::string& edition);

protected:
    // Binds a selector frame to its lookup view, and to the lookup module's dataset of that list.
    static void BindSelector(TfrRecordSelector& frame, TGridTableView* view,
                             const std::string& keyField = "Code");
    // Names a selector frame, sets its caption and puts it at x, y in its designed size.
    static TfrRecordSelector* PlaceSelector(TfrRecordSelector* frame, const char* name, const char* caption,
                                            int x, int y, int width = 290, int height = 28);

    // The window colour as the design gives it, in the blue-green-red byte order.
    void SetDesignColor(uint32_t bgr);

    void WndProc(const TMsg& msg) override;
    // The lookup lists the window needs; none by default.
    virtual void DoSetupLookups() {}
    // False for the windows that take no module code (GL, Fast Export).
    virtual bool DoUsesModuleCode() const { return true; }

private:
    void RemoveFromWindowList() noexcept;

    std::string moduleCode_;
    TDateTime workingDate_ = 0;
    TAutoObject bizApp_;
    int32_t maximiseCounter_ = 0;
    bool exporting_ = false;
    bool listed_ = false;
};
