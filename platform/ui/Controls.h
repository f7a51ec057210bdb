#pragma once
// Controls of our own where a plain Qt widget does not say what the control is.

#include <QPlainTextEdit>

// A plain-text editor for code and scripts: fixed-pitch font, no line wrapping. It keeps Enter and
// the arrow keys for itself.
class TCodeMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TCodeMemo(QWidget* parent = nullptr);
};

// The code editor bound to a dataset field.
class TDBCodeEdit : public TCodeMemo {
    Q_OBJECT
public:
    explicit TDBCodeEdit(QWidget* parent = nullptr) : TCodeMemo(parent) {}
};
