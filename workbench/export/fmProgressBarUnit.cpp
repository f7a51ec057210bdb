/*
 * Builds the stay-on-top record-count box and keeps its caption, maximum and position as state
 * that the paced drawer puts on screen. Cancel starts disabled; only AllowCancel turns it on, and
 * that call also clears the flag.
 */
#include "workbench/export/fmProgressBarUnit.h"

#include <QProgressBar>
#include <QPushButton>

TfmProgressBar::TfmProgressBar(TComponent* owner) : TForm(owner, TFormStyle::fsStayOnTop) {
    setObjectName("fmProgressBar");
    // A dialog border without border icons: the export decides when the box goes away.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    SetCaption("Compressing Files...");
    SetClientSize(300, 80);
    SetDialogBorder();
    gOverall = new QProgressBar(Client());
    gOverall->setObjectName("gOverall");
    gOverall->setGeometry(10, 13, 280, 20);
    gOverall->setTextVisible(false);
    gOverall->setRange(0, 100);
    gOverall->setValue(0);
    BtnCancel = new QPushButton("&Cancel", Client());
    BtnCancel->setObjectName("BtnCancel");
    BtnCancel->setGeometry(112, 45, 75, 25);
    BtnCancel->setEnabled(false);
    // A stray Enter or Space must not end a long export: only a click or Escape cancels.
    BtnCancel->setFocusPolicy(Qt::NoFocus);
    SetCancelButton(BtnCancel);
    QObject::connect(BtnCancel, &QPushButton::clicked, [this] { cancel_ = true; });
}

void TfmProgressBar::AllowCancel(bool allow) {
    cancel_ = false;
    BtnCancel->setEnabled(allow);
}

void TfmProgressBar::ShowProgress(const std::string& caption, int maximum, int position) {
    caption_ = caption;
    maximum_ = maximum < 0 ? 0 : maximum;
    // The maximum is clamped first so the position can be bounded by it: a maximum of -5 becomes
    // 0, and a position of 150 against 100 becomes 100.
    position_ = position < 0 ? 0 : (position > maximum_ ? maximum_ : position);
    if (isVisible()) {
        draw_.Changed();
        return;
    }
    draw_.DrawNow();
    CentreOnMainForm(*this);
    Show();
}

void TfmProgressBar::Draw() {
    SetCaption(caption_);
    // The maximum must be set before the value because Qt ignores a value outside the current
    // range: 500 of 1000, set while the range is still 0 to 100, would be dropped.
    gOverall->setMaximum(maximum_);
    gOverall->setValue(position_);
}
