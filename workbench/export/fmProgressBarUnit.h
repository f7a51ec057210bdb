#pragma once
// The progress box that counts records while an export writes or marks them. Its Cancel stops an
// export while the records are written (their archive is written meanwhile).

#include "platform/ui/Forms.h"

#include <string>

class QProgressBar;
class QPushButton;

class TfmProgressBar : public TForm {
    QX_CLASS(TfmProgressBar, TForm)
public:
    explicit TfmProgressBar(TComponent* owner = nullptr);

    // Caption, bar maximum and position in one step, as the export loop moves on.
    void ShowProgress(const std::string& caption, int maximum, int position);

    bool Cancelled() const { return cancel_; }
    // Cancel is offered from here on, with the flag cleared; not offered when allow is false.
    void AllowCancel(bool allow);

    QProgressBar* gOverall = nullptr;
    QPushButton* BtnCancel = nullptr;

private:
    bool cancel_ = false;
};
