// The date edits of the windows whose dates start empty, used as a new user would: with the mouse
// and the keyboard on the shown window, keyboard navigation on as the program has it.

#include "tests/workbench/ui/WindowTestSupport.h"
#include "workbench/selectors/frDateSelectorUnit.h"
#include "workbench/windows/fmMaintainARAPUnit.h"
#include "workbench/windows/fmSTItemUnit.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class WindowDateEdits : public TKeyboardWindowsFixture {
protected:
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        QCoreApplication::processEvents();
    }
    static void Click(QWidget* w, QPoint at) {
        QWidget* under = w->childAt(at);
        if (!under)
            under = w;
        QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier, under->mapFrom(w, at));
        QCoreApplication::processEvents();
    }
};

TEST_F(WindowDateEdits, ADateTypedIntoAnEmptyEditIsKeptAndItsDropDownOpensAtTheWorkingDatesMonth) {
    struct Case {
        const char* name;
        std::function<TfrDateSelector*()> open;
    } cases[] = {
        {"customers",
         [this] {
             auto* fm = Open<TfmMaintainARAP>(&TfmMain::actARMaintainExecute);
             return fm ? fm->frDateSelector : nullptr;
         }},
        {"suppliers",
         [this] {
             auto* fm = Open<TfmMaintainARAP>(&TfmMain::actAPMaintainExecute);
             return fm ? fm->frDateSelector : nullptr;
         }},
        {"stock items",
         [this] {
             auto* fm = Open<TfmSTItem>(&TfmMain::dxbb_STItemClick);
             return fm ? fm->frDS : nullptr;
         }},
    };
    const QDate working = QDate(1899, 12, 30).addDays(static_cast<qint64>(main_->WorkingDate()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrDateSelector* frame = c.open();
        ASSERT_NE(frame, nullptr);
        QDateEdit* from = frame->edDateFrom();
        QDateEdit* to = frame->edDateTo();
        ASSERT_EQ(TfrDateSelector::EditDate(*from), NullDate);
        Click(frame->edSelectDate(), QPoint(frame->edSelectDate()->width() - 6, 10));
        ASSERT_TRUE(frame->IsDateSelected());

        Click(from, QPoint(8, from->height() / 2));
        ASSERT_EQ(QApplication::focusWidget(), from);
        QTest::keyClicks(from, "01/12/2026");
        Press(Qt::Key_Tab);
        EXPECT_EQ(frame->GetDateFrom(), 46357); // 1 December 2026
        ASSERT_EQ(QApplication::focusWidget(), to);
        EXPECT_EQ(frame->GetDateTo(), 46357) << "an empty To takes the From date";

        Press(Qt::Key_Delete);
        EXPECT_EQ(frame->GetDateTo(), 0);
        Press(Qt::Key_F4);
        QCalendarWidget* calendar = to->calendarWidget();
        ASSERT_TRUE(calendar->isVisible());
        EXPECT_EQ(calendar->yearShown(), working.year());
        EXPECT_EQ(calendar->monthShown(), working.month());
        Press(Qt::Key_Escape);
        EXPECT_FALSE(calendar->isVisible());
        ASSERT_EQ(QApplication::focusWidget(), to);
        EXPECT_EQ(frame->GetDateTo(), 0) << "the drop-down neither left nor entered the edit";
        QTest::keyClicks(to, "31/12/2026");
        Press(Qt::Key_Tab);
        EXPECT_EQ(frame->GetDateTo(), 46387);
        EXPECT_EQ(frame->GetDateFrom(), 46357);
    }
}

// A whole date typed over what an edit holds, as a user types one: a click into the edit, Ctrl+A,
// the keys and Tab. The edit's own section-by-section typing checked each day against the month it
// was about to replace.
TEST_F(WindowDateEdits, ADateTypedOverTheWholeEditIsTakenAsTypedAndOneThatDoesNotExistIsRefused) {
    auto* fm = Open<TfmMaintainARAP>(&TfmMain::actARMaintainExecute);
    ASSERT_NE(fm, nullptr);
    TfrDateSelector* frame = fm->frDateSelector;
    Click(frame->edSelectDate(), QPoint(frame->edSelectDate()->width() - 6, 10));
    ASSERT_TRUE(frame->IsDateSelected());
    const QDate working = QDate(1899, 12, 30).addDays(static_cast<qint64>(main_->WorkingDate()));
    const QDate none; // an empty edit
    struct Case {
        QDate held;
        const char* typed;
        QDate expected; // the date the frame gives; none for an empty edit
    } cases[] = {
        {QDate(2019, 9, 15), "31/10/2019", QDate(2019, 10, 31)},
        {QDate(2028, 2, 28), "31/12/2026", QDate(2026, 12, 31)},
        {QDate(2026, 11, 30), "31/12/2026", QDate(2026, 12, 31)},
        {QDate(2026, 1, 31), "29/02/2028", QDate(2028, 2, 29)},
        {QDate(2027, 2, 28), "29/02/2024", QDate(2024, 2, 29)},
        {QDate(2024, 2, 29), "31/01/2025", QDate(2025, 1, 31)},
        {QDate(2026, 3, 5), "1/12/2026", QDate(2026, 12, 1)},
        {QDate(2026, 1, 15), "31/13\b2/2026", QDate(2026, 12, 31)}, // a slip put right with Backspace
        {none, "31/12/2026", QDate(2026, 12, 31)},
        {none, "29/02/2028", QDate(2028, 2, 29)},
        // No such date: the edit keeps what it held, and shows it again.
        {QDate(2026, 1, 15), "31/02/2026", QDate(2026, 1, 15)},
        {QDate(2027, 3, 1), "29/02/2027", QDate(2027, 3, 1)},
        {QDate(2026, 5, 10), "31/04/2026", QDate(2026, 5, 10)},
        {QDate(2026, 1, 15), "15/13/2026", QDate(2026, 1, 15)},
        {QDate(2026, 1, 15), "00/01/2026", QDate(2026, 1, 15)},
        {QDate(2026, 1, 15), "31/10/19", QDate(2026, 1, 15)},
        {none, "31/04/2026", none},
        // A partial date takes the rest from the date held, or from the working date.
        {QDate(2019, 9, 15), "9", QDate(2019, 9, 9)},
        {none, "9", QDate(working.year(), working.month(), 9)},
        {none, "31/12", QDate(working.year(), 12, 31)},
    };
    auto serial = [](QDate d) {
        return d.isValid() ? static_cast<TDateTime>(QDate(1899, 12, 30).daysTo(d)) : 0;
    };
    for (bool to : {false, true}) {
        QDateEdit* edit = to ? frame->edDateTo() : frame->edDateFrom();
        QDateEdit* other = to ? frame->edDateFrom() : frame->edDateTo();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(to ? "To " : "From ") + c.held.toString("dd/MM/yyyy").toStdString() +
                         " typed over with " + c.typed);
            // The other end empty: an empty To entered takes the From date.
            TfrDateSelector::SetEditDate(*other, NullDate);
            TfrDateSelector::SetEditDate(*edit, c.held.isValid() ? serial(c.held) : NullDate);
            Click(edit, QPoint(8, edit->height() / 2));
            ASSERT_EQ(QApplication::focusWidget(), edit);
            Press(Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(QApplication::focusWidget(), c.typed);
            Press(Qt::Key_Tab);
            EXPECT_NE(QApplication::focusWidget(), edit);
            EXPECT_EQ(to ? frame->GetDateTo() : frame->GetDateFrom(), serial(c.expected));
            EXPECT_EQ(edit->text().trimmed().toStdString(), c.expected.toString("dd/MM/yyyy").toStdString());
        }
    }
}

} // namespace
