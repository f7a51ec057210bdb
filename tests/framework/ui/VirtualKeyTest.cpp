/*
 * Tests the virtual-key handling that makes Enter and the Up and Down arrows move the focus
 * between a form's controls, while controls that use those keys keep them. The fixture puts one
 * control on each grid row, enables virtual keys and shows the form. Press focuses a control,
 * clicks a key and returns where the focus went. The cases cover line edits, buttons, memos, combo
 * boxes, date edits and their calendar, grid-cell editors and a dialog. They also cover controller
 * registration in the application events catalog and the per-controller handler catalogs keyed by
 * widget class name.
 */
#include "framework/VirtualKey.h"
#include "platform/ui/AppEvents.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "tests/support/KeyboardNavigation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QSpinBox>
#include <QToolButton>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A memo of another class name, derived from a handled one: it gets no handler.
class TNotesMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;
};

class VirtualKeyTest : public ::testing::Test {
protected:
    // Virtual keys are on for every test; TheMovedFromFieldNeverSeesEnter switches them off
    // itself.
    void SetUp() override {
        InitializeKeyboardNavigation();
        SetVirtualKeysEnabled(true);

        // Controls are added one per row, and the expected moves follow that order: Down goes to
        // the next control, Up to the one before, and the two ends wrap round.
        auto* grid = new QGridLayout(form.Client());
        first = Add(grid, new QLineEdit);
        button = Add(grid, new QPushButton("Export"));
        // Lets the button hold the focus that Press gives it through setFocus.
        button->setFocusPolicy(Qt::StrongFocus);
        memo = Add(grid, new QPlainTextEdit);
        combo = Add(grid, new QComboBox);
        static_cast<QComboBox*>(combo)->addItems({"IV", "DN", "CN"});
        check = Add(grid, new QCheckBox("With Export Status"));
        notes = Add(grid, new TNotesMemo);
        code = Add(grid, new TCodeMemo);
        // Kept as a QTableWidget for the cell-editor tests and also as tableField, the control
        // that Up from the date edit goes back to.
        table = new QTableWidget(2, 2);
        Add(grid, table);
        dateEdit = new QDateEdit(QDate(2026, 3, 10));
        dateEdit->setDisplayFormat("dd/MM/yyyy");
        // The calendar popup is what the Enter-in-calendar test opens.
        dateEdit->setCalendarPopup(true);
        dateField = Add(grid, dateEdit);
        tableField = table;
        last = Add(grid, new QLineEdit);
        form.Show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    void TearDown() override { FinalizeKeyboardNavigation(); }
    QWidget* Add(QGridLayout* grid, QWidget* w) {
        // grid->count() before the add is the next free row, so the first widget lands on row 0,
        // the second on row 1, and so on.
        grid->addWidget(w, grid->count(), 0);
        return w;
    }
    // Presses key on the focused control and lets the posted message through.
    QWidget* Press(QWidget* on, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The first processEvents lets the focus change land before the key; the second lets the
        // posted key message run before the focus is read.
        on->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClick(on, key, modifiers);
        QCoreApplication::processEvents();
        return QApplication::focusWidget();
    }

    TForm form;
    // Set in SetUp; the case table below holds pointers to these members and reads them at run
    // time.
    QWidget *first, *button, *memo, *combo, *check, *notes, *code, *last;
    QTableWidget* table;
    QDateEdit* dateEdit;
    QWidget *dateField, *tableField;
};

TEST_F(VirtualKeyTest, EnterAndArrowsMoveTheFocusUnlessTheControlKeepsThem) {
    struct Case {
        QWidget** on;
        Qt::Key key;
        QWidget** focusAfter;
    } cases[] = {
        {&first, Qt::Key_Return, &button}, // a text field passes Enter on
        {&first, Qt::Key_Down, &button},
        {&button, Qt::Key_Up, &first},     // arrows on a button move
        {&button, Qt::Key_Return, &button}, // Enter is the button's
        {&memo, Qt::Key_Return, &memo},
        {&memo, Qt::Key_Down, &memo},
        {&combo, Qt::Key_Down, &check},    // the list is closed
        {&check, Qt::Key_Return, &notes},
        {&notes, Qt::Key_Return, &notes},  // derived from a memo class: a memo too
        {&dateField, Qt::Key_Down, &last}, // a date edit on the form passes the arrows on
        {&dateField, Qt::Key_Up, &tableField},
        {&code, Qt::Key_Up, &code},
        {&last, Qt::Key_Return, &first},   // round from the last to the first
        {&first, Qt::Key_Up, &last},
    };
    // Each case focuses its own start control first, so one case's move does not carry into the
    // next.
    for (const auto& c : cases)
        EXPECT_EQ(Press(*c.on, c.key), *c.focusAfter)
            << (*c.on)->metaObject()->className() << " key " << c.key;
}

TEST_F(VirtualKeyTest, AltWithoutCtrlIsLeftToTheControl) {
    auto* box = static_cast<QComboBox*>(combo);
    // Alt+Down belongs to the combo, which opens its list instead of passing the focus on.
    EXPECT_NE(Press(combo, Qt::Key_Down, Qt::AltModifier), check);
    EXPECT_TRUE(box->view()->isVisible()) << "Alt+Down opens the list";
    box->hidePopup();
    QCoreApplication::processEvents();
    // With Alt and without Ctrl, Enter and Shift+Up are left to the line edit, so the focus stays.
    EXPECT_EQ(Press(first, Qt::Key_Return, Qt::AltModifier), first);
    EXPECT_EQ(Press(first, Qt::Key_Up, Qt::AltModifier | Qt::ShiftModifier), first);
    // With Ctrl as well the key is looked at: nothing is registered under it.
    EXPECT_EQ(Press(first, Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier), first);
}

TEST_F(VirtualKeyTest, EnterPressesAFocusedButtonOnce) {
    int clicks = 0;
    // Counting clicks shows that Enter presses the button exactly once and leaves the focus on it.
    QObject::connect(static_cast<QPushButton*>(button), &QPushButton::clicked, [&] { ++clicks; });
    EXPECT_EQ(Press(button, Qt::Key_Return), button);
    EXPECT_EQ(clicks, 1);
    // Down still moves on from a button and does not press it.
    EXPECT_EQ(Press(button, Qt::Key_Down), memo); // the arrows still move on
    EXPECT_EQ(clicks, 1);

    // A tool button is pressed as well.
    TForm tools;
    // A tool button on a second form, given strong focus so it can hold the focus for Press.
    auto* tool = new QToolButton(tools.Client());
    tool->setFocusPolicy(Qt::StrongFocus);
    int toolClicks = 0;
    QObject::connect(tool, &QToolButton::clicked, [&] { ++toolClicks; });
    tools.SetClientSize(100, 50);
    tools.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tools));
    EXPECT_EQ(Press(tool, Qt::Key_Return), tool);
    EXPECT_EQ(toolClicks, 1);

    // A dialog's button presses itself on Enter: not a second time.
    QDialog dialog;
    // A push button in a QDialog is auto-default, so the dialog answers Enter itself; one click
    // shows the handler did not press it as well.
    auto* ok = new QPushButton("OK", &dialog);
    int okClicks = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++okClicks; });
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    Press(ok, Qt::Key_Return);
    EXPECT_EQ(okClicks, 1);
}

TEST_F(VirtualKeyTest, EnterInTheCalendarTakesTheDateAndClosesItBeforeMovingOn) {
    dateEdit->setFocus();
    QCoreApplication::processEvents();
    // The drop-down button stands at the right end of the edit.
    QTest::mouseClick(dateEdit, Qt::LeftButton, {}, QPoint(dateEdit->width() - 8, dateEdit->height() / 2));
    QCoreApplication::processEvents();
    QWidget* inCalendar = QApplication::focusWidget();
    ASSERT_NE(inCalendar, nullptr);
    // The calendar sits in a popup window of its own, so a window other than the form proves it
    // dropped down.
    QWidget* popup = inCalendar->window();
    ASSERT_NE(popup, &form) << "the calendar did not drop down";
    ASSERT_TRUE(popup->isVisible());
    QTest::keyClick(inCalendar, Qt::Key_Right); // the arrows are the calendar's: the next day
    QTest::keyClick(inCalendar, Qt::Key_Down);  // a week on
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), inCalendar);
    // Right added one day and Down seven. Enter must therefore take the date eight days after the
    // start, close the popup and move the focus to the field after the date edit.
    QTest::keyClick(inCalendar, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(dateEdit->date(), QDate(2026, 3, 18));
    EXPECT_EQ(QApplication::focusWidget(), last);
}

// The editors of the program's grid cells: a spin box for numbers, a date edit for dates.
class TCellEditorDelegate : public QStyledItemDelegate {
public:
    // Column 0 gets a spin box, and any other column a date edit with the calendar popup.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        if (index.column() == 0)
            return new QSpinBox(parent);
        auto* edit = new QDateEdit(parent);
        edit->setDisplayFormat("dd/MM/yyyy");
        edit->setCalendarPopup(true);
        return edit;
    }
};

TEST_F(VirtualKeyTest, SpinAndDateEditorsInAGridCellKeepUpDownAndEnter) {
    TCellEditorDelegate delegate;
    table->setItemDelegate(&delegate);
    table->setItem(0, 0, new QTableWidgetItem);
    table->item(0, 0)->setData(Qt::EditRole, 5);
    table->setItem(0, 1, new QTableWidgetItem);
    table->item(0, 1)->setData(Qt::EditRole, QDate(2026, 3, 10));
    // Focuses the table, opens the cell's editor through the delegate and returns the focused
    // widget, which is that editor.
    auto edit = [&](int column) {
        table->setFocus();
        table->setCurrentCell(0, column);
        table->editItem(table->item(0, column));
        QCoreApplication::processEvents();
        return QApplication::focusWidget();
    };
    auto key = [](QWidget* on, Qt::Key k) {
        QTest::keyClick(on, k);
        QCoreApplication::processEvents();
    };

    QWidget* spin = edit(0);
    ASSERT_NE(qobject_cast<QSpinBox*>(spin), nullptr) << (spin ? spin->metaObject()->className() : "none");
    // From 5, Up gives 6 and two Downs give 4; after each key the editor must still have the
    // focus.
    key(spin, Qt::Key_Up);
    ASSERT_EQ(QApplication::focusWidget(), spin) << "Up closed the editor";
    EXPECT_EQ(static_cast<QSpinBox*>(spin)->value(), 6);
    key(spin, Qt::Key_Down);
    key(spin, Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), spin);
    EXPECT_EQ(static_cast<QSpinBox*>(spin)->value(), 4);
    // Enter ends the edit, writes 4 into the cell and returns the focus to the table.
    key(spin, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), table) << "Enter ends the edit in the grid";
    EXPECT_EQ(table->item(0, 0)->data(Qt::EditRole).toInt(), 4);

    QWidget* date = edit(1);
    ASSERT_NE(qobject_cast<QDateEdit*>(date), nullptr) << (date ? date->metaObject()->className() : "none");
    auto* dateCell = static_cast<QDateEdit*>(date);
    // Selecting the day section makes Up and Down step by one day, so one Up and two Downs leave
    // the date one day before the start.
    dateCell->setCurrentSection(QDateTimeEdit::DaySection);
    key(date, Qt::Key_Up);
    ASSERT_EQ(QApplication::focusWidget(), date) << "Up closed the editor";
    EXPECT_EQ(dateCell->date(), QDate(2026, 3, 11));
    key(date, Qt::Key_Down);
    key(date, Qt::Key_Down);
    EXPECT_EQ(dateCell->date(), QDate(2026, 3, 9));
    key(date, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), table);
    EXPECT_EQ(table->item(0, 1)->data(Qt::EditRole).toDate(), QDate(2026, 3, 9));
    // The delegate is a local, so it is detached from the table before it is destroyed.
    table->setItemDelegate(nullptr);
}

TEST_F(VirtualKeyTest, TheMovedFromFieldNeverSeesEnter) {
    int returns = 0;
    QObject::connect(static_cast<QLineEdit*>(first), &QLineEdit::returnPressed, [&] { ++returns; });
    // With virtual keys on, Enter moves the focus away before the line edit can emit
    // returnPressed.
    Press(first, Qt::Key_Return);
    EXPECT_EQ(returns, 0);
    // With virtual keys off, the line edit gets Enter itself: returnPressed fires once and the
    // focus stays.
    SetVirtualKeysEnabled(false);
    Press(first, Qt::Key_Return);
    EXPECT_EQ(returns, 1);
    EXPECT_EQ(QApplication::focusWidget(), first);
}

// Cell editors of the program's grids are plain line edits.
class TLineEditDelegate : public QStyledItemDelegate {
public:
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        return new QLineEdit(parent);
    }
};

TEST_F(VirtualKeyTest, AnEditorInAGridCellKeepsItsKeys) {
    TLineEditDelegate delegate;
    table->setItemDelegate(&delegate);
    table->setItem(0, 0, new QTableWidgetItem("x"));
    table->setFocus();
    table->setCurrentCell(0, 0);
    table->editItem(table->item(0, 0));
    QCoreApplication::processEvents();
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    // IsInplaceEditor must recognize the cell's editor, while the form's own line edit, checked
    // below, is not one.
    ASSERT_TRUE(IsInplaceEditor(editor)) << editor->metaObject()->className();
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    // The grid took Enter (it ended the edit); the focus did not go on to the next field.
    QWidget* now = QApplication::focusWidget();
    // Once the edit ends, the focus may be on the table or on one of its children.
    EXPECT_TRUE(now == table || table->isAncestorOf(now)) << (now ? now->metaObject()->className() : "none");
    EXPECT_FALSE(IsInplaceEditor(first));
    table->setItemDelegate(nullptr);
}

TEST_F(VirtualKeyTest, AnOpenComboListKeepsTheArrows) {
    auto* box = static_cast<QComboBox*>(combo);
    box->setFocus();
    box->showPopup();
    QCoreApplication::processEvents();
    // After showPopup the list view holds the focus, so the key is clicked on it.
    ASSERT_TRUE(box->view()->isVisible());
    QWidget* inList = QApplication::focusWidget();
    ASSERT_NE(inList, nullptr);
    QTest::keyClick(inList, Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_NE(QApplication::focusWidget(), check);
    // Down moved the list's current row from 0 to 1 rather than moving the form's focus.
    EXPECT_EQ(box->view()->currentIndex().row(), 1);
    box->hidePopup();
}

TEST_F(VirtualKeyTest, SwitchRegistersTheControllersOnce) {
    auto catalog = TAppEvents::Instance()->GetCatalog();
    EXPECT_TRUE(catalog->Find("OnMessage.256.13"));
    // Enabling while already on registers nothing more, so a single disable removes all three keys
    // checked below.
    SetVirtualKeysEnabled(true); // already on: nothing registered twice
    SetVirtualKeysEnabled(false);
    for (const char* key : {"OnMessage.256.13", "OnMessage.256.40", "OnMessage.256.38"})
        EXPECT_FALSE(catalog->Find(key)) << key;
    SetVirtualKeysEnabled(true);
    // Enabling again after a disable registers the controllers anew.
    EXPECT_TRUE(catalog->Find("OnMessage.256.38"));
}

TEST_F(VirtualKeyTest, HandlerRegistrationRefusesASecondHandlerForOneClass) {
    // Each controller has its own catalog. The Enter catalog has a handler for QPushButton and the
    // arrow catalog has none, which matches the arrows moving on from a button.
    EXPECT_EQ(TVK_RETURN_Controller::HandlerCatalog()->Find("QPushButton"), &TVK_Handler_TButton::StaticClass());
    EXPECT_EQ(TVK_Arrow_Controller::HandlerCatalog()->Find("QPushButton"), nullptr);
    // QCalendarView has a different handler in each catalog.
    EXPECT_EQ(TVK_Arrow_Controller::HandlerCatalog()->Find("QCalendarView"),
              &TVK_Handler_TcxInnerDateNavigator::StaticClass());
    EXPECT_EQ(TVK_RETURN_Controller::HandlerCatalog()->Find("QCalendarView"),
              &TVK_Handler_TcxPopupEditPopupWindow::StaticClass());
    // Registering the same handler class twice fails with Exception; registering a class that is
    // not a handler fails with EInvalidCast.
    EXPECT_THROW(TVK_RETURN_Controller::RegisterHandler(&TVK_Handler_TButton::StaticClass()), Exception);
    EXPECT_THROW(TVK_RETURN_Controller::RegisterHandler(&TForm::StaticClass()), EInvalidCast);
}

TEST_F(VirtualKeyTest, NothingHappensWithoutAFocusedControl) {
    QWidget* had = QApplication::focusWidget();
    if (had)
        had->clearFocus();
    // With no focused control, this key-down message must come back unhandled.
    TMsg enter{nullptr, WM_KEYDOWN, 13, 0, 0};
    EXPECT_FALSE(TApplicationEvents::DispatchMessage(enter));
}

} // namespace

#include "VirtualKeyTest.moc"
