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

} // namespace
