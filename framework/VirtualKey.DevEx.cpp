/*
 * Decides, for each editor, grid, tree, button and calendar control, whether the focused control
 * keeps Enter or the arrows. InitializeVirtualKeyDevEx puts the handlers into the Enter and arrow
 * catalogs. The button and drop-down window handlers are registered for Enter only, and the
 * month-grid handler for the arrows only.
 */
#include <initializer_list>

#include "framework/VirtualKey.DevEx.h"

#include "platform/ui/DateEdit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>

void TVK_Handler_TcxButton::ControlWantsKey(QWidget* control, bool& skip) {
    // IsControlOf is false for a null control, so skip stays false and the focus moves on. When
    // skip is true, a tool button is never a QPushButton, so PressButtonOnEnter clicks it if it is
    // enabled.
    skip = IsControlOf(control, "QToolButton");
    if (skip)
        PressButtonOnEnter(control);
}

void TVK_Handler_TcxCheckBox::ControlWantsKey(QWidget* control, bool& skip) { skip = IsInplaceEditor(control); }

void TVK_Handler_TcxCustomComboBoxInnerEdit::ControlWantsKey(QWidget* control, bool& skip) {
    auto* combo = qobject_cast<QComboBox*>(control);
    // Any control that is not a QComboBox leaves skip false. MoveFocus has already turned a
    // focused open list into its combo box, so here the visible view means that list is open.
    skip = combo && (IsInplaceEditor(combo) || (combo->view() && combo->view()->isVisible()));
}

void TVK_Handler_TcxCustomDropDownInnerEdit::ControlWantsKey(QWidget* control, bool& skip) {
    skip = IsInplaceEditor(control);
}

void TVK_Handler_TcxCustomInnerTextEdit::ControlWantsKey(QWidget* control, bool& skip) {
    // The inner edit of a spin or date box belongs to that box.
    QWidget* owner = control;
    // FindHandler hands the spin box's inner line edit here when the box has no handler of its
    // own.
    if (auto* box = qobject_cast<QAbstractSpinBox*>(control->parentWidget()))
        owner = box;
    skip = IsInplaceEditor(owner);
}

void TVK_Handler_TcxPopupEditPopupWindow::ControlWantsKey(QWidget* control, bool& skip) {
    // The calendar stands in a popup window whose parent is the edit that dropped it down.
    QWidget* popup = control->window();
    QWidget* edit = popup ? popup->parentWidget() : nullptr;
    // Any other window parent returns with skip untouched (false), so Enter moves the focus as
    // usual.
    if (!qobject_cast<QDateTimeEdit*>(edit) && !qobject_cast<TDateEdit*>(edit))
        return;
    // Skip is decided before the date is taken. Inside a grid cell, Enter stays with the cell
    // editor.
    skip = IsInplaceEditor(edit);
    // The calendar's activation is what a click on the day does: the edit takes the date and the
    // pop-up closes, before the focus moves on.
    if (auto* calendar = popup->findChild<QCalendarWidget*>())
        emit calendar->activated(calendar->selectedDate());
    // Closing comes after the activation, so the edit has taken the date before its pop-up goes
    // away.
    if (popup->isVisible())
        popup->close();
    // Both edits have the slot.
    QMetaObject::invokeMethod(edit, "selectAll");
    // Runs the pending close and date updates before the controller, when skip is false, posts the
    // next-control message.
    QCoreApplication::processEvents();
}

void InitializeVirtualKeyDevEx() {
    // Enter catalog: ten handlers, including the button and the drop-down window.
    for (TClass h : std::initializer_list<TClass>{&TVK_Handler_TcxButton::StaticClass(), &TVK_Handler_TcxGridSite::StaticClass(),
                     &TVK_Handler_TcxTreeList::StaticClass(), &TVK_Handler_TcxCheckBox::StaticClass(),
                     &TVK_Handler_TcxRichInnerEdit::StaticClass(), &TVK_Handler_TcxCustomInnerMemo::StaticClass(),
                     &TVK_Handler_TcxCustomInnerTextEdit::StaticClass(),
                     &TVK_Handler_TcxPopupEditPopupWindow::StaticClass(),
                     &TVK_Handler_TcxCustomComboBoxInnerEdit::StaticClass(),
                     &TVK_Handler_TcxCustomDropDownInnerEdit::StaticClass()})
        TVK_RETURN_Controller::RegisterHandler(h);
    // Arrow catalog: nine handlers, without the button and drop-down window handlers. The month
    // grid shares the "QCalendarView" key with the drop-down window handler, but the two sit in
    // different catalogs.
    for (TClass h : std::initializer_list<TClass>{&TVK_Handler_TcxGridSite::StaticClass(), &TVK_Handler_TcxTreeList::StaticClass(),
                     &TVK_Handler_TcxCheckBox::StaticClass(), &TVK_Handler_TcxRichInnerEdit::StaticClass(),
                     &TVK_Handler_TcxCustomInnerMemo::StaticClass(), &TVK_Handler_TcxCustomInnerTextEdit::StaticClass(),
                     &TVK_Handler_TcxCustomComboBoxInnerEdit::StaticClass(),
                     &TVK_Handler_TcxCustomDropDownInnerEdit::StaticClass(),
                     &TVK_Handler_TcxInnerDateNavigator::StaticClass()})
        TVK_Arrow_Controller::RegisterHandler(h);
}
