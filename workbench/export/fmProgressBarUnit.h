#pragma once
// The progress box that counts records while an export writes or marks them. Its Cancel stops an
// export while the records are written (their archive is written meanwhile).

#include "platform/ui/Forms.h"
#include "workbench/export/Workbench.Popups.h"

#include <string>

class QProgressBar;
class QPushButton;

class TfmProgressBar : public TForm {
    QX_CLASS(TfmProgressBar, TForm)
public:
    explicit TfmProgressBar(TComponent* owner = nullptr);

    // Caption, bar maximum and position in one step, as the export loop moves on. A hidden box is
    // shown with them at once; a shown one follows at the progress pace, so that an export of many
    // thousand records does not flood the window system.
    void ShowProgress(const std::string& caption, int maximum, int position);

    bool Cancelled() const { return cancel_; }
    // Cancel is offered from here on, with the flag cleared; not offered when allow is false.
    void AllowCancel(bool allow);

    QProgressBar* gOverall = nullptr;
    QPushButton* BtnCancel = nullptr;

private:
    void Draw();

    bool cancel_ = false;
    std::string caption_;
    int maximum_ = 0, position_ = 0;
    TPacedDraw draw_{[this] { Draw(); }};
};
