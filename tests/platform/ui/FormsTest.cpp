/*
 * Exercises TForm and its helpers on a live Qt display: MDI children inside an MDI frame, tab
 * movement through WM_NEXTDLGCTL, system menu commands routed through TApplicationEvents, modal
 * results, default and cancel buttons, and the screen cursor. Windows-style messages are posted,
 * or raised by real clicks, and must reach the form's WndProc or the application's OnMessage
 * handler. The fixture makes a shown frame the application's main form before each test and clears
 * that link before destroying the frame.
 */
#include "platform/ui/Forms.h"
#include "platform/ui/AppEvents.h"
#include "platform/ui/Application.h"
#include "tests/support/MdiTestSupport.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Each test gets a fresh, shown MDI frame that owns the children it creates.
class FormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = std::make_unique<TForm>(nullptr, TFormStyle::fsMDIForm);
        Application().SetMainForm(frame.get());
        frame->show();
    }
    void TearDown() override {
        // The main form is cleared first so the application is not left pointing at the frame
        // being destroyed.
        Application().SetMainForm(nullptr);
        frame.reset();
    }
    std::unique_ptr<TForm> frame;
};

TEST_F(FormsTest, ChildrenLiveInTheFrameAndFreeThemselvesOnClose) {
    // NewComponent makes the frame the child's owner, and that ownership is what ComponentCount
    // counts.
    auto* child = NewComponent<TForm>(frame.get(), TFormStyle::fsMDIChild);
    child->SetCaption("Customer Documents...");
    // caFree asks for the form to be deleted after it closes; without it, a child is only
    // minimised, as the refusal test shows.
    child->OnClose = [](TCloseAction& action) { action = TCloseAction::caFree; };
    child->Show();
    ASSERT_NE(child->SubWindow(), nullptr);
    EXPECT_EQ(child->SubWindow()->windowTitle(), "Customer Documents...");
    EXPECT_EQ(frame->MDIChildren(), std::vector<TForm*>{child});
    EXPECT_EQ(frame->ComponentCount(), 1);

    // A QPointer becomes null when the form is destroyed, which proves the deletion really
    // happened.
    QPointer<TForm> watch(child);
    EXPECT_TRUE(child->Close());
    // The deletion is deferred, so posted DeferredDelete events are delivered here by hand; until
    // then the child still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(frame->ComponentCount(), 0); // gone from its owner too
    EXPECT_TRUE(frame->MDIChildren().empty());
}

TEST_F(FormsTest, AChildKeepsTheSizeItWasGivenWhenItGoesIntoTheFrame) {
    frame->resize(900, 700);
    auto* child = NewComponent<TForm>(frame.get(), TFormStyle::fsMDIChild);
    // The client size is set before Show, and the sub-window must grow around it for its frame and
    // title bar instead of squeezing the form, hence a sub-window wider than 420.
    child->SetClientSize(420, 300);
    child->Show();
    EXPECT_EQ(child->size(), QSize(420, 300));
    EXPECT_GT(child->SubWindow()->width(), 420);
}

TEST_F(FormsTest, AChildMayRefuseToCloseAndIsMinimisedByDefault) {
    auto* child = NewComponent<TForm>(frame.get(), TFormStyle::fsMDIChild);
    bool busy = true;
    // While OnCloseQuery returns false the close is vetoed, so Close reports false and the window
    // stays shown.
    child->OnCloseQuery = [&] { return !busy; };
    child->Show();
    EXPECT_FALSE(child->Close());
    EXPECT_TRUE(child->SubWindow()->isVisible());
    busy = false;
    // With the veto lifted, Close still returns false because the form is only minimised, and it
    // stays among the frame's children.
    EXPECT_FALSE(child->Close()); // the default action minimises, the window stays
    EXPECT_TRUE(child->SubWindow()->isMinimized());
    EXPECT_EQ(frame->MDIChildren().size(), 1u);
}

TEST_F(FormsTest, AChildMaximisedFromItsTitleBarGoesThroughItsMessageHandler) {
    // Counts the maximise requests seen by WndProc. With own set, it places the sub-window itself
    // and skips the base handler, so no Qt maximise follows.
    struct TSizedChild : TForm {
        using TForm::TForm;
        int maximises = 0;
        bool own = false; // sizes itself instead of the default maximise

    protected:
        void WndProc(const TMsg& msg) override {
            // The low four bits of a system command's WParam are reserved by the Windows
            // convention, so they are masked off before comparing with SC_MAXIMIZE.
            if (msg.Message == WM_SYSCOMMAND && (msg.WParam & 0xFFF0) == SC_MAXIMIZE) {
                ++maximises;
                if (own) {
                    SubWindow()->setGeometry(0, 0, 50, 40);
                    return;
                }
            }
            TForm::WndProc(msg);
        }
    };
    for (bool own : {false, true}) {
        SCOPED_TRACE(own ? "own handling" : "default handling");
        auto* child = NewComponent<TSizedChild>(frame.get(), TFormStyle::fsMDIChild);
        child->own = own;
        child->resize(120, 80);
        child->Show();
        QMdiSubWindow& sub = *child->SubWindow();
        // A real click on the title bar button rather than a direct call, so the request must
        // travel through the message handler.
        ClickTitleBarPart(sub, QStyle::SC_TitleBarMaxButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return child->maximises > 0; }, 2000));
        // Events still queued after the count rises are flushed, so a second request would be
        // counted and a pending default maximise would show up.
        QCoreApplication::processEvents();
        EXPECT_EQ(child->maximises, 1);
        EXPECT_EQ(sub.isMaximized(), !own);
        if (own) {
            EXPECT_EQ(sub.geometry(), QRect(0, 0, 50, 40));
        }
        // Deleting the child here keeps the first round's window out of the second round.
        delete child;
    }
}

TEST_F(FormsTest, OwnerDestroysItsOpenChildren) {
    auto* child = NewComponent<TForm>(frame.get(), TFormStyle::fsMDIChild);
    child->Show();
    QPointer<TForm> watch(child);
    // Destroying the frame while a child is still open must destroy the child as well, or the
    // QPointer would stay set.
    frame.reset();
    EXPECT_TRUE(watch.isNull());
}

TEST(FormFocusTest, NextControlMessageWalksTheTabOrderRound) {
    TForm form;
    // Controls are added in the order a, disabled, b, c. The walk must skip the disabled one and
    // wrap round at both ends.
    auto* layout = new QVBoxLayout(form.Client());
    auto* a = new QLineEdit(form.Client());
    auto* disabled = new QLineEdit(form.Client());
    auto* b = new QLineEdit(form.Client());
    auto* c = new QPushButton("OK", form.Client());
    for (QWidget* w : std::initializer_list<QWidget*>{a, disabled, b, c})
        layout->addWidget(w);
    disabled->setEnabled(false);
    // StrongFocus makes the push button a tab stop whatever the style's default is.
    c->setFocusPolicy(Qt::StrongFocus);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    a->setFocus();
    struct {
        bool forward;
        QWidget* expected;
    } steps[] = {{true, b}, {true, c}, {true, a}, {false, c}, {false, b}, {false, a}};
    for (const auto& s : steps) {
        // WParam 0 moves forward and 1 moves backward. The message is posted, so processEvents
        // delivers it before the check.
        ASSERT_TRUE(TApplication::PostMessage(&form, WM_NEXTDLGCTL, s.forward ? 0 : 1, 0));
        QCoreApplication::processEvents();
        EXPECT_EQ(form.ActiveControl(), s.expected);
    }
}

TEST(SystemMenuTest, ItemsSendSystemCommandsThroughTheHandlers) {
    TForm form;
    TSystemMenu& menu = form.SystemMenu();
    std::vector<intptr_t> commands;
    TApplicationEvents events;
    // Records every system command and marks only 20012 as handled, so Choose can be seen to
    // return the handler's verdict.
    events.OnMessage = [&](TMsg& msg, bool& handled) {
        if (msg.Message == WM_SYSCOMMAND) {
            commands.push_back(msg.WParam);
            handled = msg.WParam == 20012;
        }
    };
    EXPECT_FALSE(menu.HasCommand(20012));
    int before = menu.ItemCount();
    menu.AppendSeparator();
    menu.AppendItem(20012, "Auto Run", true);
    EXPECT_EQ(menu.ItemCount(), before + 2);
    EXPECT_TRUE(menu.HasCommand(20012));
    EXPECT_TRUE(menu.IsChecked(20012));
    // Choose sends the command whether or not the menu holds it: 20011 was never added, yet it
    // still reaches the handler and returns false because it is unhandled.
    EXPECT_TRUE(menu.Choose(20012));
    EXPECT_FALSE(menu.Choose(20011));
    EXPECT_EQ(commands, (std::vector<intptr_t>{20012, 20011}));
    // A click sends the command but leaves the check mark to whoever handles it.
    for (QAction* a : menu.Menu()->actions())
        if (a->data().toInt() == 20012)
            a->trigger();
    // The triggered item sent the command, as the third entry shows, but its check mark did not
    // toggle.
    EXPECT_TRUE(menu.IsChecked(20012));
    EXPECT_EQ(commands.size(), 3u);
    menu.SetChecked(20012, false);
    EXPECT_FALSE(menu.IsChecked(20012));
}

TEST(ModalTest, ShowModalReturnsTheResultThatEndsIt) {
    TForm dialog;
    // The timer fires inside the loop ShowModal starts; setting a result ends that loop and hides
    // the form.
    QTimer::singleShot(0, &dialog, [&] { dialog.SetModalResult(mrOk); });
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_FALSE(dialog.isVisible());
    QTimer::singleShot(0, &dialog, [&] { dialog.Close(); });
    // Closing without setting a result ends the modal loop with mrCancel.
    EXPECT_EQ(dialog.ShowModal(), mrCancel); // closing is a cancel
}

TEST(ModalTest, EnterAndEscapePressTheDefaultAndCancelButtonsUnlessAButtonHasTheFocus) {
    TForm dialog;
    auto* layout = new QVBoxLayout(dialog.Client());
    auto* edit = new QLineEdit;
    auto* other = new QPushButton("Other");
    auto* ok = new QPushButton("OK");
    auto* cancel = new QPushButton("Cancel");
    for (QWidget* w : std::initializer_list<QWidget*>{edit, other, ok, cancel})
        layout->addWidget(w);
    dialog.SetDefaultButton(ok);
    dialog.SetCancelButton(cancel);
    std::vector<std::string> pressed;
    // Records the text of each clicked button, so a key that presses two buttons, or one button
    // twice, shows up as extra entries.
    for (QPushButton* b : {other, ok, cancel})
        QObject::connect(b, &QPushButton::clicked,
                         [&pressed, b] { pressed.push_back(b->text().toStdString()); });
    // In the edit, Enter or keypad Enter presses the default button and Escape the cancel button,
    // while Shift+Escape presses nothing. On another button Enter presses nothing; on the default
    // button it presses it once, not a second time as the default.
    struct TCase {
        QWidget* on;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::string> pressed;
    } cases[] = {
        {edit, Qt::Key_Return, Qt::NoModifier, {"OK"}},
        {edit, Qt::Key_Enter, Qt::KeypadModifier, {"OK"}},
        {edit, Qt::Key_Escape, Qt::NoModifier, {"Cancel"}},
        {edit, Qt::Key_Escape, Qt::ShiftModifier, {}},
        {other, Qt::Key_Return, Qt::NoModifier, {}}, // Enter on another button is that button's
        {other, Qt::Key_Escape, Qt::NoModifier, {"Cancel"}},
        {ok, Qt::Key_Return, Qt::NoModifier, {"OK"}}, // once, by the default button itself
    };
    dialog.Show();
    // Key clicks only reach the buttons' key handling while the dialog is the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    for (const TCase& c : cases) {
        pressed.clear();
        c.on->setFocus();
        QTest::keyClick(c.on, c.key, c.modifiers);
        EXPECT_EQ(pressed, c.pressed) << c.on->metaObject()->className() << " key " << c.key;
    }
    // Once the cancel button is hidden, Escape must not press it.
    cancel->hide();
    pressed.clear();
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(pressed.empty()) << "a hidden cancel button";
}

TEST(ScreenTest, CursorChangesStackOnce) {
    // SetCursor sets an application override cursor. Changing to another non-default cursor
    // replaces it rather than pushing a second one, so a single crDefault clears it entirely.
    Screen().SetCursor(crSQLWait);
    EXPECT_EQ(Screen().Cursor(), crSQLWait);
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    Screen().SetCursor(crHourGlass);
    Screen().SetCursor(crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
