/*
 * Matches the combo-box keys that drop a list or calendar down or close it, and sets the code
 * editor's fixed-pitch, unwrapped look.
 */
#include "platform/ui/Controls.h"

#include <QFontDatabase>
#include <QKeyEvent>

bool IsDropDownKey(const QKeyEvent& event) {
    // The keypad flag is masked off so that keypad arrows still match; any other added modifier
    // makes the key not match.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
    return (event.key() == Qt::Key_Down && modifiers == Qt::AltModifier) ||
           (event.key() == Qt::Key_F4 && modifiers == Qt::NoModifier);
}

bool IsCloseUpKey(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
    return IsDropDownKey(event) || (event.key() == Qt::Key_Up && modifiers == Qt::AltModifier) ||
           (event.key() == Qt::Key_Escape && modifiers == Qt::NoModifier);
}

TCodeMemo::TCodeMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setLineWrapMode(QPlainTextEdit::NoWrap);
}
