#pragma once
// The progress box that counts records while an export writes or marks them.

#include "platform/ui/Forms.h"

#include <string>

class QProgressBar;

class TfmProgressBar : public TForm {
    QX_CLASS(TfmProgressBar, TForm)
public:
    explicit TfmProgressBar(TComponent* owner = nullptr);

    // Caption, bar maximum and position in one step, as the export loop moves on.
    void ShowProgress(const std::string& caption, int maximum, int position);

    QProgressBar* gOverall = nullptr;
};
