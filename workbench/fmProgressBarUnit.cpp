/*
 * Builds a stay-on-top box with a single progress bar that starts at 0 out of 100. ShowProgress
 * updates its caption and bar, and shows the box the first time it is called.
 */
#include "workbench/fmProgressBarUnit.h"

#include "workbench/Workbench.Popups.h"

#include <QProgressBar>

TfmProgressBar::TfmProgressBar(TComponent* owner) : TForm(owner, TFormStyle::fsStayOnTop) {
    setObjectName("fmProgressBar");
    // A dialog border without border icons: the export decides when the box goes away.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    SetCaption("Compressing Files...");
    SetClientSize(300, 50);
    gOverall = new QProgressBar(Client());
    gOverall->setObjectName("gOverall");
    gOverall->setGeometry(10, 13, 280, 20);
    gOverall->setTextVisible(false);
    gOverall->setRange(0, 100);
    gOverall->setValue(0);
}

// Negative values become 0 and a position beyond the maximum is held at it; maximum 100 with
// position 120 shows 100. The box is centred and shown only when hidden, so later calls do not
// move it.
void TfmProgressBar::ShowProgress(const std::string& caption, int maximum, int position) {
    SetCaption(caption);
    gOverall->setMaximum(maximum < 0 ? 0 : maximum);
    gOverall->setValue(position < 0 ? 0 : (position > gOverall->maximum() ? gOverall->maximum() : position));
    if (!isVisible()) {
        CentreOnMainForm(*this);
        Show();
    }
}
