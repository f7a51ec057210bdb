#pragma once
// Controls of our own where a plain Qt widget does not say what the control is.

#include <QPlainTextEdit>

class QKeyEvent;

// Alt+Down and F4: the keys that drop a list or a calendar down, and close it again, as in a combo
// box.
bool IsDropDownKey(const QKeyEvent& event);
// The keys that close a list or a calendar that is down: those, Alt+Up and Escape.
bool IsCloseUpKey(const QKeyEvent& event);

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
