/*
 * Tests for the application layer: the key and message hook feeding TApplicationEvents::OnMessage,
 * posted messages, the error box for exceptions thrown from event handlers, main form and hint
 * tracking, and the filter, extension and key helpers. Each hook test builds real Qt widgets,
 * registers handlers through one or two TApplicationEvents objects, drives keys with QTest and
 * checks the recorded TMsg values. Handlers take the message by reference along with a handled
 * flag; setting the flag keeps the key from reaching the control.
 */
#include "platform/ui/AppEvents.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/ScriptedModalService.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include <stdexcept>
#include <vector>

namespace {

// One row of the key table: the Qt key and modifiers to press, and the virtual-key code and lParam
// expected in the last message heard. The message defaults to WM_KEYDOWN; only the system-key rows
// set WM_SYSKEYDOWN.
struct TKeyCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    intptr_t vk;
    intptr_t lParam;
    TMsgNumber message = WM_KEYDOWN;
};

TEST(MessageHookTest, KeyPressesReachHandlersOnceAsKeyDownMessages) {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    window.show();
    edit->setFocus();
    // The edit must have focus in an exposed window before any key is sent.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    std::vector<TMsg> seen;
    TApplicationEvents events;
    events.OnMessage = [&](TMsg& msg, bool&) { seen.push_back(msg); };

    // Every row that holds Alt expects KF_ALTCONTEXT in lParam, whether or not Ctrl is also held.
    const TKeyCase cases[] = {
        {Qt::Key_Return, Qt::NoModifier, 13, 0},
        {Qt::Key_Down, Qt::NoModifier, 40, 0},
        {Qt::Key_A, Qt::ControlModifier, 65, 0},
        {Qt::Key_F, Qt::ControlModifier | Qt::AltModifier, 70, KF_ALTCONTEXT},
        {Qt::Key_NumLock, Qt::NoModifier, 144, 0},
        {Qt::Key_Slash, Qt::NoModifier, 191, 0},
        // Alt without Ctrl, and F10, are the system's keys.
        {Qt::Key_Down, Qt::AltModifier, 40, KF_ALTCONTEXT, WM_SYSKEYDOWN},
        {Qt::Key_Return, Qt::AltModifier, 13, KF_ALTCONTEXT, WM_SYSKEYDOWN},
        {Qt::Key_F10, Qt::NoModifier, 121, 0, WM_SYSKEYDOWN},
    };
    for (const auto& c : cases) {
        seen.clear();
        QTest::keyClick(edit, c.key, c.modifiers);
        // The modifiers go down first, as keys of their own; the key itself comes once, although
        // the event propagates from the edit to the window.
        size_t modifiers = c.modifiers.testFlag(Qt::ControlModifier) + c.modifiers.testFlag(Qt::AltModifier);
        ASSERT_EQ(seen.size(), 1u + modifiers) << c.key;
        const TMsg& last = seen.back();
        EXPECT_EQ(last.Message, c.message) << c.key;
        EXPECT_EQ(last.WParam, c.vk);
        EXPECT_EQ(last.LParam, c.lParam);
        // The message names the top-level window, not the edit that had focus.
        EXPECT_EQ(last.Window, &window);
    }
}

TEST(MessageHookTest, HandledKeyNeverReachesTheControl) {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    window.show();
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    TApplicationEvents events;
    // The hook compares WParam with the virtual-key code, which is the upper-case letter, so the
    // lower-case x typed in "axb" matches 'X' and is swallowed, leaving "ab".
    events.OnMessage = [](TMsg& msg, bool& handled) { handled = msg.WParam == 'X'; };
    QTest::keyClicks(edit, "axb");
    EXPECT_EQ(edit->text(), "ab");
}

TEST(MessageHookTest, WindowsWithALoopOfTheirOwnKeepTheirKeysAndSoDoThoseTheyOpen) {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    QWidget dialog;
    // Marks the dialog so its keys, and keys in windows it parents, bypass OnMessage. The table
    // below checks the pop-ups too.
    SetOwnMessageLoop(&dialog);
    auto* name = new QLineEdit(&dialog);
    auto* question = new QWidget(&dialog, Qt::Dialog);
    auto* answer = new QLineEdit(question);
    // Completion lists: pop-ups without a parent that stand for their edits.
    QListWidget dialogList, windowList;
    dialogList.setWindowFlag(Qt::Popup);
    dialogList.setFocusProxy(name);
    windowList.setWindowFlag(Qt::Popup);
    windowList.setFocusProxy(edit);
    QMenu menu;
    auto* inMenu = new QLineEdit(&menu);
    auto* fromMenu = new QWidget(inMenu, Qt::Popup);
    // A window whose focus goes to a control of its own.
    QWidget proxied;
    auto* inner = new QLineEdit(&proxied);
    // The focus proxy is a child of the proxied window, so its keys still count as an ordinary
    // window's.
    proxied.setFocusProxy(inner);

    std::vector<TMsg> seen;
    TApplicationEvents events;
    events.OnMessage = [&](TMsg& msg, bool&) { seen.push_back(msg); };
    struct TCase {
        const char* name;
        QWidget* target;
        bool dispatched;
    } cases[] = {
        {"a window's edit", edit, true},
        {"the window's completion list", &windowList, true},
        {"the marked dialog's edit", name, false},
        {"the dialog's completion list", &dialogList, false},
        {"a question the dialog opened", answer, false},
        {"a menu", &menu, false},
        {"an edit in a menu", inMenu, false},
        {"a pop-up opened from the menu", fromMenu, false},
        {"a window that is its own focus proxy's", inner, true},
    };
    for (const TCase& c : cases) {
        seen.clear();
        QTest::keyClick(c.target, Qt::Key_Return);
        // A key is counted as dispatched when at least one message was recorded for it, modifiers
        // included.
        EXPECT_EQ(!seen.empty(), c.dispatched) << c.name;
    }
}

TEST(MessageHookTest, EnterThatClosedAComboListIsTheLists) {
    QWidget window;
    auto* combo = new QComboBox(&window);
    combo->addItems({"Invoice", "Credit Note", "Debit Note"});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    std::vector<intptr_t> seen;
    TApplicationEvents events;
    events.OnMessage = [&](TMsg& msg, bool&) { seen.push_back(msg.WParam); };
    // The list opens on the first entry, so the Down below moves the current index to 1.
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(list->isVisible());
    // Keys in the open list are the window's to hear, and so is Enter on the combo afterwards; the
    // Enter on which the list closed and picked its entry is not.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_FALSE(list->isVisible());
    EXPECT_EQ(combo->currentIndex(), 1);
    QTest::keyClick(combo, Qt::Key_Return);
    // Only two values are heard: the Down in the list and the Enter on the closed combo.
    EXPECT_EQ(seen, (std::vector<intptr_t>{VK_DOWN, VK_RETURN}));
}

TEST(MessageHookTest, ComponentsHearMessagesNewestFirstWhateverAnEarlierOneDecided) {
    std::vector<int> order;
    TApplicationEvents older, newer;
    older.OnMessage = [&](TMsg&, bool& handled) {
        order.push_back(1);
        // The older handler runs after the newer one and sees the flag that handler already set,
        // so a true flag does not stop later handlers.
        EXPECT_TRUE(handled);
    };
    newer.OnMessage = [&](TMsg&, bool& handled) {
        order.push_back(2);
        handled = true;
    };
    TMsg msg{nullptr, WM_SYSCOMMAND, 20011, 0};
    // Dispatched directly, without a window or the event loop; the result is the final handled
    // flag.
    EXPECT_TRUE(TApplicationEvents::DispatchMessage(msg));
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

TEST(MessageHookTest, PostedMessagesArriveThroughTheLoop) {
    QWidget window;
    std::vector<TMsg> seen;
    TApplicationEvents events;
    events.OnMessage = [&](TMsg& msg, bool&) {
        // Other messages may pass through the loop, so only this test's message number is
        // recorded.
        if (msg.Message == WM_USER + 7)
            seen.push_back(msg);
    };
    ASSERT_TRUE(TApplication::PostMessage(&window, WM_USER + 7, 3, 4));
    EXPECT_TRUE(seen.empty()); // not before the loop runs
    QCoreApplication::processEvents();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].WParam, 3);
    EXPECT_EQ(seen[0].LParam, 4);
    // Posting with no window is refused and reports false.
    EXPECT_FALSE(TApplication::PostMessage(nullptr, WM_USER, 0, 0));
}

class TThrowingWidget : public QWidget {
protected:
    void keyPressEvent(QKeyEvent*) override { throw std::runtime_error("Could not write file X: disk full"); }
};

// TScopedModalScript records the dialogs that would be shown, so the error box does not block the
// test.
TEST(ApplicationTest, ExceptionFromAHandlerShowsTheErrorBoxAndTheProgramGoesOn) {
    TScopedModalScript script;
    TThrowingWidget w;
    w.show();
    w.setFocus();
    QTest::keyClick(&w, Qt::Key_Q);
    ASSERT_EQ(script->Shown().size(), 1u);
    EXPECT_EQ(script->Shown()[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(script->Shown()[0].Text, "Could not write file X: disk full");
    // The second key shows a second box, so the first exception left the widget and the loop
    // working.
    QTest::keyClick(&w, Qt::Key_Q);
    EXPECT_EQ(script->Shown().size(), 2u);
}

TEST(ApplicationTest, AFreedMainFormIsNoLongerHandedOut) {
    auto form = std::make_unique<QWidget>();
    Application().SetMainForm(form.get());
    EXPECT_EQ(Application().MainForm(), form.get());
    form.reset();
    // After the form is destroyed the application hands out null, not a dangling pointer.
    EXPECT_EQ(Application().MainForm(), nullptr);
}

TEST(ApplicationTest, HintChangesAreTold) {
    int told = 0;
    TApplicationEvents events;
    events.OnHint = [&] { ++told; };
    Application().SetHint("Export the chosen documents");
    Application().SetHint("Export the chosen documents");
    Application().SetHint("");
    // Setting the same hint twice notifies once, so three calls give two notifications.
    EXPECT_EQ(told, 2);
    EXPECT_EQ(Application().Hint(), "");
}

TEST(DialogsTest, FiltersAndDefaultExtensions) {
    // "*.*" becomes "*", and patterns joined by ";" become a space-separated list inside the
    // parentheses.
    EXPECT_EQ(ToQtFilter("Zip files (*.zip)|*.zip|All files (*.*)|*.*"), "Zip files (*.zip);;All files (*)");
    EXPECT_EQ(ToQtFilter("XML|*.xml;*.txt"), "XML (*.xml *.txt)");
    EXPECT_EQ(ToQtFilter(""), "");
    struct {
        const char *name, *ext, *want;
    } cases[] = {
        {"/tmp/out", "zip", "/tmp/out.zip"},     {"/tmp/out.zip", "zip", "/tmp/out.zip"},
        {"/tmp/a.b/out", ".zip", "/tmp/a.b/out.zip"}, {"/tmp/out", "", "/tmp/out"},
        {"", "zip", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ApplyDefaultExt(c.name, c.ext), c.want) << c.name;
}

TEST(KeysTest, CharacterMappingLeavesControlKeysWithoutPrintableCharacter) {
    EXPECT_EQ(MapVirtualKeyToChar('A'), 'A');
    EXPECT_EQ(MapVirtualKeyToChar(VK_SPACE), 32u);
    EXPECT_EQ(MapVirtualKeyToChar(VK_OEM_2), '/');
    // Return keeps its control character, 13; only keys with no character at all map to 0.
    EXPECT_EQ(MapVirtualKeyToChar(VK_RETURN), 13u);
    for (uint32_t vk : {VK_UP, VK_DOWN, VK_NUMLOCK, VK_CAPITAL, VK_F1, VK_DELETE})
        EXPECT_EQ(MapVirtualKeyToChar(vk), 0u) << vk;
    // Offscreen there is no X server to ask: the locks read as off.
    EXPECT_FALSE(IsKeyToggled(VK_NUMLOCK));
}

} // namespace
