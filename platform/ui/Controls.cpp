#include "platform/ui/Controls.h"

#include <QFontDatabase>

TCodeMemo::TCodeMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setLineWrapMode(QPlainTextEdit::NoWrap);
}
