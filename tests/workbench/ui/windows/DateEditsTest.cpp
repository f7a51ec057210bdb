// The date edits of the windows whose dates start empty, used as a new user would: with the mouse
// and the keyboard on the shown window, keyboard navigation on as the program has it.

#include "tests/workbench/ui/WindowTestSupport.h"
#include "workbench/selectors/frDateSelectorUnit.h"
#include "workbench/windows/fmMaintainARAPUnit.h"
#include "workbench/windows/fmSTItemUnit.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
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
        TDateEdit* from = frame->edDateFrom();
        TDateEdit* to = frame->edDateTo();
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
        QCalendarWidget* calendar = to->Calendar();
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

// What a user does in a date edit, from a click into its year to leaving it, and the date it then
// gives and shows. Every key edits the text as in any text box; the text is read when the edit is
// left: a text that is no date leaves the date held, shown again.
TEST_F(WindowDateEdits, KeysEditTheTextAndLeavingTheEditReadsItAsADate) {
    auto* fm = Open<TfmMaintainARAP>(&TfmMain::actARMaintainExecute);
    ASSERT_NE(fm, nullptr);
    TfrDateSelector* frame = fm->frDateSelector;
    Click(frame->edSelectDate(), QPoint(frame->edSelectDate()->width() - 6, 10));
    ASSERT_TRUE(frame->IsDateSelected());
    const QDate working = QDate(1899, 12, 30).addDays(static_cast<qint64>(main_->WorkingDate()));
    QApplication::clipboard()->setText("31.12.2027");
    const QDate none; // an empty edit
    const QDate jan15(2026, 1, 15);
    const std::string tenBackspaces = "<Back><Back><Back><Back><Back><Back><Back><Back><Back><Back>";
    struct Case {
        QDate held;
        std::string keys; // after a click into the year; <Name> is a key, the rest is typed
        QDate given;      // none for an empty edit
    } cases[] = {
        // Editing the text where it stands.
        {jan15, "<End><Back>7<Tab>", QDate(2027, 1, 15)},
        {jan15, "<End><Back><Back><Back><Back>2027<Tab>", QDate(2027, 1, 15)},
        {jan15, "<End>" + tenBackspaces + "31/12/2027<Tab>", QDate(2027, 12, 31)},
        {jan15, "<Home><Right><Right><Right><Del><Del>12<Tab>", QDate(2026, 12, 15)},
        {jan15, "<Home><Del><Tab>", QDate(2026, 1, 5)},
        {jan15, "<Home><ShiftRight><ShiftRight>28<Tab>", QDate(2026, 1, 28)},
        {jan15, "<CtrlA><Paste><Tab>", QDate(2027, 12, 31)},
        {jan15, "<CtrlA>31/12/2026<Enter>", QDate(2026, 12, 31)},
        // Separators and years.
        {jan15, "<CtrlA>31-12-2026<Tab>", QDate(2026, 12, 31)},
        {jan15, "<CtrlA>31.12.2026<Tab>", QDate(2026, 12, 31)},
        {jan15, "<CtrlA>31/12/26<Tab>", QDate(2026, 12, 31)},
        {jan15, "<CtrlA>1/1/80<Tab>", QDate(1980, 1, 1)},
        {QDate(2026, 1, 15), "<CtrlA>31/10/19<Tab>", QDate(2019, 10, 31)},
        // Whole dates typed over the date held.
        {QDate(2019, 9, 15), "<CtrlA>31/10/2019<Tab>", QDate(2019, 10, 31)},
        {QDate(2028, 2, 28), "<CtrlA>31/12/2026<Tab>", QDate(2026, 12, 31)},
        {QDate(2026, 11, 30), "<CtrlA>31/12/2026<Tab>", QDate(2026, 12, 31)},
        {QDate(2026, 1, 31), "<CtrlA>29/02/2028<Tab>", QDate(2028, 2, 29)},
        {QDate(2027, 2, 28), "<CtrlA>29/02/2024<Tab>", QDate(2024, 2, 29)},
        {QDate(2024, 2, 29), "<CtrlA>31/01/2025<Tab>", QDate(2025, 1, 31)},
        {QDate(2026, 3, 5), "<CtrlA>1/12/2026<Tab>", QDate(2026, 12, 1)},
        {jan15, "<CtrlA>31/13<Back>2/2026<Tab>", QDate(2026, 12, 31)}, // a slip put right
        {none, "31/12/2026<Tab>", QDate(2026, 12, 31)},
        {none, "29/02/2028<Tab>", QDate(2028, 2, 29)},
        // A partial date is completed as the working date.
        {QDate(2019, 9, 15), "<CtrlA>9<Tab>", QDate(working.year(), working.month(), 9)},
        {none, "9<Tab>", QDate(working.year(), working.month(), 9)},
        {none, "31/12<Tab>", QDate(working.year(), 12, 31)},
        // No date: the edit keeps what it held.
        {jan15, "<End><Back><Tab>", jan15},
        {jan15, "<CtrlA>31/02/2026<Tab>", jan15},
        {jan15, "<CtrlA>00/01/2026<Tab>", jan15},
        {jan15, "<CtrlA>15/13/2026<Tab>", jan15},
        {jan15, "<CtrlA>31122026<Tab>", jan15},
        {QDate(2027, 3, 1), "<CtrlA>29/02/2027<Tab>", QDate(2027, 3, 1)},
        {QDate(2026, 5, 10), "<CtrlA>31/04/2026<Tab>", QDate(2026, 5, 10)},
        {none, "31/04/2026<Tab>", none},
        // Emptied.
        {jan15, "<CtrlA><Del><Tab>", none},
        {jan15, "<CtrlA><Back><Tab>", none},
        // The calendar opens and closes on its keys; Enter in it picks the day.
        {jan15, "<F4><Esc><Tab>", jan15},
        {jan15, "<F4><F4><Tab>", jan15},
        {jan15, "<AltDown><AltDown><Tab>", jan15},
        {jan15, "<AltDown><AltUp><Tab>", jan15},
        {jan15, "<F4><AltUp><Tab>", jan15},
        {jan15, "<F4><Right><Enter>", QDate(2026, 1, 16)},
        {jan15, "<CtrlA>20/02/2026<F4><Enter>", QDate(2026, 2, 20)},
    };
    const std::map<std::string, std::pair<Qt::Key, Qt::KeyboardModifiers>> keys = {
        {"Tab", {Qt::Key_Tab, Qt::NoModifier}},        {"Enter", {Qt::Key_Return, Qt::NoModifier}},
        {"End", {Qt::Key_End, Qt::NoModifier}},        {"Home", {Qt::Key_Home, Qt::NoModifier}},
        {"Back", {Qt::Key_Backspace, Qt::NoModifier}}, {"Del", {Qt::Key_Delete, Qt::NoModifier}},
        {"Right", {Qt::Key_Right, Qt::NoModifier}},    {"ShiftRight", {Qt::Key_Right, Qt::ShiftModifier}},
        {"CtrlA", {Qt::Key_A, Qt::ControlModifier}},   {"Paste", {Qt::Key_V, Qt::ControlModifier}},
        {"F4", {Qt::Key_F4, Qt::NoModifier}},          {"Esc", {Qt::Key_Escape, Qt::NoModifier}},
        {"AltDown", {Qt::Key_Down, Qt::AltModifier}},  {"AltUp", {Qt::Key_Up, Qt::AltModifier}},
    };
    auto serial = [](QDate d) {
        return d.isValid() ? static_cast<TDateTime>(QDate(1899, 12, 30).daysTo(d)) : 0;
    };
    for (bool to : {false, true}) {
        TDateEdit* edit = to ? frame->edDateTo() : frame->edDateFrom();
        TDateEdit* other = to ? frame->edDateFrom() : frame->edDateTo();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(to ? "To " : "From ") + c.held.toString("dd/MM/yyyy").toStdString() +
                         ", " + c.keys);
            // The other end empty: an empty To entered takes the From date.
            TfrDateSelector::SetEditDate(*other, NullDate);
            TfrDateSelector::SetEditDate(*edit, c.held.isValid() ? serial(c.held) : NullDate);
            // Into the year: past the day, the month and their separators.
            const int year = edit->textMargins().left() + edit->fontMetrics().horizontalAdvance("15/01/20");
            Click(edit, QPoint(std::min(year, edit->width() / 2), edit->height() / 2));
            ASSERT_EQ(QApplication::focusWidget(), edit);
            for (size_t at = 0; at < c.keys.size();) {
                if (c.keys[at] != '<') {
                    QTest::keyClick(QApplication::focusWidget(), c.keys[at++]);
                    continue;
                }
                const size_t close = c.keys.find('>', at);
                const auto key = keys.find(c.keys.substr(at + 1, close - at - 1));
                ASSERT_NE(key, keys.end()) << c.keys.substr(at);
                Press(key->second.first, key->second.second);
                at = close + 1;
            }
            QCoreApplication::processEvents();
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the calendar is still down";
            EXPECT_NE(QApplication::focusWidget(), edit);
            EXPECT_EQ(to ? frame->GetDateTo() : frame->GetDateFrom(), serial(c.given));
            EXPECT_EQ(edit->text().toStdString(), c.given.toString("dd/MM/yyyy").toStdString());
        }
    }
}

} // namespace
