// Where the export windows stand and what holds the focus, as the main window's menu opens them:
// the first control takes the keys at once, a window opens inside the client area, and Window →
// Cascade keeps each window's size.

#include "tests/workbench/ui/WindowTestSupport.h"
#include "workbench/selectors/frDateSelectorUnit.h"
#include "workbench/selectors/frRecordSelectorUnit.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class ExportWindowPlaces : public TKeyboardWindowsFixture {
protected:
    // Opens a window with a click in the main window's menu; null when none opened.
    TForm* Choose(const QString& menu, const QString& entry = {}) {
        // The window count taken before the click lets Choose return the new window only when
        // exactly one was added; a menu that opened nothing, or more than one, gives null.
        const size_t before = main_->MDIChildren().size();
        ChooseFromMenu(main_.get(), menu, entry);
        // A closed menu leaves the main window active on a display; offscreen it must be told.
        main_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(main_.get()));
        auto children = main_->MDIChildren();
        return children.size() == before + 1 ? children.back() : nullptr;
    }
    // The MDI area's viewport rect, in the same coordinates as a sub-window's geometry, which the
    // tests check against it.
    QRect ClientArea() const { return main_->MDIArea()->viewport()->rect(); }
};

template <class T> T& As(TForm* fm) {
    return *dynamic_cast<T*>(fm);
}

TEST_F(ExportWindowPlaces, TheFirstControlTakesTheKeysAsTheWindowOpens) {
    // first names the control that must hold the focus as the window opens, press sends one key to
    // it, and state reads what that key changes. A case passes when state differs after the key,
    // whichever way it went.
    struct TCase {
        const char *menu, *entry;
        std::function<QWidget*(TForm*)> first;
        // A key, and what it changes there.
        std::function<void(QWidget*)> press;
        std::function<bool(TForm*)> state;
    } cases[] = {
        {"&Customer", "Customer &Documents", [](TForm* f) { return As<TfmARAPSLPH>(f).edDocType; },
         [](QWidget* w) { QTest::keyClick(w, Qt::Key_Down, Qt::AltModifier); },
         [](TForm* f) { return As<TfmARAPSLPH>(f).edDocType->view()->isVisible(); }},
        {"&GL", "", [](TForm* f) { return As<TfmGL>(f).edDocType; },
         [](QWidget* w) { QTest::keyClick(w, Qt::Key_Down, Qt::AltModifier); },
         [](TForm* f) { return As<TfmGL>(f).edDocType->view()->isVisible(); }},
        {"&Customer", "Maintain &Customer",
         [](TForm* f) { return As<TfmMaintainARAP>(f).CompanyFrame()->edCode()->Edit(); },
         [](QWidget* w) { QTest::keyClicks(w, "C"); },
         [](TForm* f) { return As<TfmMaintainARAP>(f).CompanyFrame()->edSelect()->isChecked(); }},
        {"St&ock", "&Maintainance Stock Item",
         [](TForm* f) { return As<TfmSTItem>(f).frSTItem->edCode()->Edit(); },
         [](QWidget* w) { QTest::keyClicks(w, "A"); },
         [](TForm* f) { return As<TfmSTItem>(f).frSTItem->edSelect()->isChecked(); }},
        {"St&ock", "Stock &Documents",
         [](TForm* f) { return As<TfmMaintain>(f).frDateSelector->edSelectDate(); },
         [](QWidget* w) { QTest::keyClick(w, Qt::Key_Space); },
         [](TForm* f) { return As<TfmMaintain>(f).frDateSelector->IsDateSelected(); }},
        {"Fast &Export...", "", [](TForm* f) { return As<TfmFastExport>(f).gvGrid->Table(); },
         [](QWidget* w) { QTest::keyClick(w, Qt::Key_Down); },
         [](TForm* f) { return As<TfmFastExport>(f).cdsMain.RecNo() == 2; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.menu) + " " + c.entry);
        TForm* fm = Choose(c.menu, c.entry);
        ASSERT_NE(fm, nullptr);
        QWidget* first = c.first(fm);
        // No click comes before this check, so the window itself must hand the focus to its first
        // control when it opens.
        ASSERT_EQ(QApplication::focusWidget(), first);
        const bool before = c.state(fm);
        c.press(first);
        QCoreApplication::processEvents();
        EXPECT_NE(c.state(fm), before);
        // Alt+Down leaves a combo's list open; closing it keeps the popup from lingering into the
        // next case.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        fm->Close();
        QCoreApplication::processEvents();
    }
}

TEST_F(ExportWindowPlaces, TypingALongKeyMovesNoControlAndTheKeyTypedOrPickedIsTheSelection) {
    struct TCase {
        const char *menu, *entry;
        std::function<TfrRecordSelector*(TForm*)> frame;
    } cases[] = {
        {"&Customer", "Maintain &Customer", [](TForm* f) { return As<TfmMaintainARAP>(f).CompanyFrame(); }},
        {"&Customer", "Customer &Documents", [](TForm* f) { return As<TfmARAPSLPH>(f).frRSARCustomer; }},
    };
    // As wide as the key field takes.
    const QString longKey = "ABCDEFGHIJKLMNOPQRST";
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.menu) + " " + c.entry);
        TForm* fm = Choose(c.menu, c.entry);
        ASSERT_NE(fm, nullptr);
        TfrRecordSelector* frame = c.frame(fm);
        ASSERT_TRUE(frame->isVisible());
        // The frame's tick box, lookup combo and More button; places gives each one's rectangle in
        // form coordinates, and designed holds them before any key is typed.
        const std::vector<QWidget*> controls = {frame->edSelect(), frame->edCode(), frame->btnMore()};
        auto places = [&] {
            std::vector<QRect> rects;
            for (QWidget* w : controls)
                rects.push_back(QRect(w->mapTo(fm, QPoint(0, 0)), w->size()));
            return rects;
        };
        const std::vector<QRect> designed = places();
        QLineEdit* edit = frame->edCode()->Edit();
        QTest::mouseClick(edit, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), edit);
        // The rectangles are checked after every key, and the ASSERT stops at the first one that
        // moved something; the message names what had been typed, e.g. "after ABC".
        for (int i = 0; i < longKey.size(); ++i) {
            // Keys go to whatever holds the focus, so a focus that left the edit shows up in the
            // text check after the loop.
            QTest::keyClick(QApplication::focusWidget(), longKey.at(i).toLatin1());
            ASSERT_EQ(places(), designed) << "after " << longKey.left(i + 1).toStdString();
        }
        EXPECT_EQ(edit->text(), longKey);
        // The text scrolls in the edit: its end, where the cursor stands, is shown as it is drawn.
        edit->repaint();
        EXPECT_TRUE(edit->rect().contains(edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center()))
            << "the cursor is outside the edit";
        std::string keys;
        // GetSelectedKeys ends each key with CR LF, so the one typed key comes back as
        // "ABCDEFGHIJKLMNOPQRST\r\n".
        frame->GetSelectedKeys(keys);
        EXPECT_EQ(keys, longKey.toStdString() + "\r\n");

        // A key picked with a click in the list replaces it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
        TLookupCombo* combo = frame->edCode();
        // F4 must drop the lookup list down before a row can be clicked.
        ASSERT_TRUE(combo->DroppedDown());
        QTableView* table = combo->PopupView()->Table();
        const QModelIndex first = table->model()->index(0, 0);
        // A click at the centre of the first row's first cell picks that row; afterwards the list
        // must be closed, the cell's text must have replaced the typed key, and the controls must
        // stand where they did.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(first).center());
        EXPECT_FALSE(combo->DroppedDown());
        frame->GetSelectedKeys(keys);
        EXPECT_EQ(keys, first.data().toString().toStdString() + "\r\n");
        EXPECT_EQ(places(), designed);
        fm->Close();
        QCoreApplication::processEvents();
    }
}

TEST_F(ExportWindowPlaces, EachWindowOpensWhollyInsideTheClientArea) {
    const std::pair<const char*, const char*> commands[] = {{"&Customer", "Customer &Documents"},
                                                            {"&Sales", ""},
                                                            {"Fast &Export...", ""},
                                                            {"S&upplier", "Supplier &Documents"}};
    for (const auto& [menu, entry] : commands) {
        SCOPED_TRACE(std::string(menu) + " " + entry);
        TForm* fm = Choose(menu, entry);
        ASSERT_NE(fm, nullptr);
        // A form with no sub-window is not inside the MDI area at all, so its place cannot be
        // checked.
        ASSERT_NE(fm->SubWindow(), nullptr);
        // The whole frame of the sub-window, not just its corner, must lie in the viewport; the
        // message gives its position and size against the area's size.
        EXPECT_TRUE(ClientArea().contains(fm->SubWindow()->geometry()))
            << "at " << fm->SubWindow()->x() << "," << fm->SubWindow()->y() << " size "
            << fm->SubWindow()->width() << "x" << fm->SubWindow()->height() << " in " << ClientArea().width()
            << "x" << ClientArea().height();
    }
}

TEST_F(ExportWindowPlaces, CascadeKeepsEachWindowsSize) {
    std::vector<TForm*> opened = {Choose("&Customer", "Customer &Documents"), Choose("Fast &Export..."),
                                  Choose("&GL")};
    std::vector<QSize> sizes;
    for (TForm* fm : opened) {
        ASSERT_NE(fm, nullptr);
        ASSERT_NE(fm->SubWindow(), nullptr);
        sizes.push_back(fm->SubWindow()->size());
    }
    QMdiSubWindow* active = main_->MDIArea()->activeSubWindow();
    // The window opened last must be the active one, which Cascade must then leave on top.
    ASSERT_EQ(active, opened.back()->SubWindow());

    // The program waits for input, and the Window commands enable themselves.
    QEventLoop idle;
    // The 20 ms single-shot quits the loop, so the program sits idle for a moment first and the
    // Window commands can enable themselves before Cascade is chosen.
    QTimer::singleShot(20, &idle, &QEventLoop::quit);
    idle.exec();
    ChooseFromMenu(main_.get(), "&Window", "&Cascade");
    QCoreApplication::processEvents();

    for (size_t i = 0; i < opened.size(); ++i) {
        SCOPED_TRACE(opened[i]->Caption());
        EXPECT_EQ(opened[i]->SubWindow()->size(), sizes[i]);
        // The form must still fill its sub-window's widget exactly after the cascade.
        EXPECT_EQ(opened[i]->size(), opened[i]->SubWindow()->widget()->size());
        EXPECT_TRUE(ClientArea().contains(opened[i]->SubWindow()->geometry()));
    }
    // From the top left, each one lower and further right than the one below it; the active one on
    // top.
    const QList<QMdiSubWindow*> stack = main_->MDIArea()->subWindowList(QMdiArea::StackingOrder);
    // The stacking order runs from the bottom window to the top one: the bottom one stands at the
    // viewport's origin, and each later one has a strictly greater x and y than the one before it.
    ASSERT_EQ(stack.size(), 3);
    EXPECT_EQ(stack.front()->pos(), QPoint(0, 0));
    for (int i = 1; i < stack.size(); ++i) {
        EXPECT_GT(stack[i]->x(), stack[i - 1]->x());
        EXPECT_GT(stack[i]->y(), stack[i - 1]->y());
    }
    // The active window must end last in the stacking order and still be active after Cascade.
    EXPECT_EQ(stack.back(), active);
    EXPECT_EQ(main_->MDIArea()->activeSubWindow(), active);
}

} // namespace
