#pragma once
// Key handlers for the editors, grid and tree: each leaves Enter and the arrows to its control when
// that control needs them (always, for a grid; for an editor, when it edits a grid cell; for a
// combo box, also while its list is open).

#include "framework/VirtualKey.h"

// Enter presses the tool button, as it does a push button.
class TVK_Handler_TcxButton : public TVK_Handler {
    QX_CLASS(TVK_Handler_TcxButton, TVK_Handler)
public:
    static const char* ControlClass() { return "QToolButton"; }
    static void ControlWantsKey(QWidget* control, bool& skip);
};

QX_VK_ALWAYS_HANDLER(TVK_Handler_TcxCustomInnerMemo, "QPlainTextEdit")
QX_VK_ALWAYS_HANDLER(TVK_Handler_TcxGridSite, "QTableView")
QX_VK_ALWAYS_HANDLER(TVK_Handler_TcxRichInnerEdit, "QTextEdit")
QX_VK_ALWAYS_HANDLER(TVK_Handler_TcxTreeList, "QTreeView")
// The month grid of a calendar.
QX_VK_ALWAYS_HANDLER(TVK_Handler_TcxInnerDateNavigator, "QCalendarView")

class TVK_Handler_TcxCheckBox : public TVK_Handler {
    QX_CLASS(TVK_Handler_TcxCheckBox, TVK_Handler)
public:
    static const char* ControlClass() { return "QCheckBox"; }
    static void ControlWantsKey(QWidget* control, bool& skip);
};

class TVK_Handler_TcxCustomComboBoxInnerEdit : public TVK_Handler {
    QX_CLASS(TVK_Handler_TcxCustomComboBoxInnerEdit, TVK_Handler)
public:
    static const char* ControlClass() { return "QComboBox"; }
    static void ControlWantsKey(QWidget* control, bool& skip);
};

// A date-time box with its drop-down calendar (the program's own date edit is a line edit).
class TVK_Handler_TcxCustomDropDownInnerEdit : public TVK_Handler {
    QX_CLASS(TVK_Handler_TcxCustomDropDownInnerEdit, TVK_Handler)
public:
    static const char* ControlClass() { return "QDateTimeEdit"; }
    static void ControlWantsKey(QWidget* control, bool& skip);
};

class TVK_Handler_TcxCustomInnerTextEdit : public TVK_Handler {
    QX_CLASS(TVK_Handler_TcxCustomInnerTextEdit, TVK_Handler)
public:
    static const char* ControlClass() { return "QLineEdit"; }
    static void ControlWantsKey(QWidget* control, bool& skip);
};

// Enter in a drop-down window: selects the edit's text and closes the window.
class TVK_Handler_TcxPopupEditPopupWindow : public TVK_Handler {
    QX_CLASS(TVK_Handler_TcxPopupEditPopupWindow, TVK_Handler)
public:
    static const char* ControlClass() { return "QCalendarView"; }
    static void ControlWantsKey(QWidget* control, bool& skip);
};

void InitializeVirtualKeyDevEx();
