/*
 * Drives the zip-progress box from the archive's progress events, and joins it with the
 * record-count box into one feedback record for the export. The record box reports counts and
 * offers Cancel during the zip. This box takes the archive's per cent and hands its Cancel flag
 * back on each event.
 */
#include "workbench/export/fmProgressBarStatusUnit.h"

#include "workbench/export/Export.Pipeline.h"
#include "workbench/export/Workbench.Popups.h"
#include "workbench/export/fmProgressBarUnit.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QPushButton>

#include <cmath>

TfrmProgress::TfrmProgress(TComponent* owner)
    : TForm(owner, TFormStyle::fsNormal), draw_([this] { gOverall->setValue(percent_); }) {
    setObjectName("frmProgress");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    SetCaption("Compressing Files...");
    SetClientSize(300, 80);
    SetDialogBorder();
    gOverall = new QProgressBar(Client());
    gOverall->setObjectName("gOverall");
    gOverall->setGeometry(10, 10, 280, 20);
    gOverall->setRange(0, 100);
    gOverall->setTextVisible(false);
    BtnOk = new QPushButton("&Cancel", Client());
    BtnOk->setObjectName("BtnOk");
    BtnOk->setGeometry(112, 42, 75, 25);
    // A stray Enter or Space must not end a long export: only a click or Escape cancels.
    BtnOk->setFocusPolicy(Qt::NoFocus);
    SetCancelButton(BtnOk);
    QObject::connect(BtnOk, &QPushButton::clicked, [this] { BtnOkClick(); });
    FormCreate();
}

void TfrmProgress::FormCreate() {
    cancel_ = false;
}

void TfrmProgress::BtnOkClick() {
    cancel_ = true;
}

void TfrmProgress::XMLZipForgeOverallProgress(double progress, TZipProgressPhase phase, bool& cancel) {
    // Out-of-range values are pinned before rounding: -3 gives 0, 120 gives 100, and 42.5 rounds
    // to 43.
    double clamped = progress < 0 ? 0 : (progress > 100 ? 100 : progress);
    percent_ = static_cast<int>(std::lround(clamped));
    if (phase == TZipProgressPhase::Start) {
        draw_.DrawNow();
        CentreOnMainForm(*this);
        Show();
    } else if (phase == TZipProgressPhase::End) {
        hide();
        draw_.DrawNow(); // hidden: nothing reaches the screen
    } else {
        draw_.Changed();
    }
    // The flag is read before messages are let through, so a click handled during this call
    // reaches the export at the next event.
    cancel = cancel_;
    QCoreApplication::processEvents();
}

// The lambdas hold references, so both boxes must outlive the returned feedback.
TExportFeedback MakeExportFeedback(TfmProgressBar& records, TfrmProgress& zip) {
    TExportFeedback fb;
    fb.RecordProgress = [&records](const std::string& caption, int maximum, int position) {
        records.ShowProgress(caption, maximum, position);
    };
    fb.RecordsDone = [&records] {
        records.hide();
        records.AllowCancel(false); // the marking pass shows the box again, without Cancel
    };
    fb.RecordsCancelled = [&records] { return records.Cancelled(); };
    fb.ZipBegin = [&records, &zip] {
        records.AllowCancel(true);
        zip.ResetCancel();
    };
    fb.ZipProgress = [&zip](double progress, TZipProgressPhase phase, bool& cancel) {
        zip.XMLZipForgeOverallProgress(progress, phase, cancel);
    };
    fb.ProcessMessages = [] { QCoreApplication::processEvents(); };
    return fb;
}
