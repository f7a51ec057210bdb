#pragma once
// The zip-progress box: the compression's progress and a Cancel button.

#include "platform/ui/Forms.h"
#include "platform/zip/ZipArchive.h"
#include "workbench/export/Workbench.Popups.h"

class QProgressBar;
class QPushButton;
class TfmProgressBar;
struct TExportFeedback;

class TfrmProgress : public TForm {
    QX_CLASS(TfrmProgress, TForm)
public:
    explicit TfrmProgress(TComponent* owner = nullptr);

    void FormCreate();
    void BtnOkClick();
    bool Cancelled() const { return cancel_; }
    // Before every archive: an earlier Cancel must not cancel the next one.
    void ResetCancel() { cancel_ = false; }

    // The archive's overall-progress event: shown at Start, hidden at End, the bar set to the
    // rounded per cent (at the progress pace while it stands), and the Cancel button's answer
    // handed back.
    void XMLZipForgeOverallProgress(double progress, TZipProgressPhase phase, bool& cancel);

    QProgressBar* gOverall = nullptr;
    QPushButton* BtnOk = nullptr;

private:
    bool cancel_ = false;
    int percent_ = 0;
    TPacedDraw draw_;
};

// What the export road shows through the two shared boxes; pending messages are let through at
// every step so that Cancel can be pressed.
TExportFeedback MakeExportFeedback(TfmProgressBar& records, TfrmProgress& zip);
