/*
 * Tests the Auto Run system-menu item and the system commands registered with the application
 * events. TAutoRun::AddSystemMenuItem puts a separator and an Auto Run item on a form's system
 * menu, checked when the registry holds a "Run" value under the given ID. Sending SC_AUTORUN
 * toggles both that value and the check. The item also appears when an activated form owns a
 * TIDComponent named "AutoRun", and it follows the form onto an MDI sub-window's menu and back.
 * Other commands either resize the main window to TScreenResolution::BoundsFor or reach the
 * installed command dispatcher.
 */
#include "framework/App.Commands.h"
#include "framework/App.Registry.h"
#include "framework/AutoRun.h"
#include "framework/ClassesEx.h"
#include "framework/Form.Visitor.h"
#include "platform/ui/Application.h"
#include "platform/ui/AppEvents.h"
#include "platform/ui/Forms.h"
#include "tests/support/TempFolder.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// The registry store in a folder of the test's own.
class TTempConfig {
    // Members are built in declaration order, so the folder exists before config_ points
    // XDG_CONFIG_HOME at its path; on destruction config_ goes before the folder.
    TTempFolder folder_{"qx-autorun"};
    TEnvGuard config_{"XDG_CONFIG_HOME", folder_.Path()};
};

class AutoRunTest : public ::testing::Test {
protected:
    // Auto Run is initialized before the app commands, and TearDown finalizes them in the opposite
    // order, then the application events.
    void SetUp() override {
        InitializeAutoRun();
        InitializeAppCommands();
    }
    void TearDown() override {
        FinalizeAppCommands();
        FinalizeAutoRun();
        FinalizeAppEvents();
    }
    // Builds a system-command message carrying the command number and returns whether a registered
    // handler took it; false means nothing answered.
    static bool SendCommand(int command) {
        TMsg msg{nullptr, WM_SYSCOMMAND, command, 0, 0};
        return TApplicationEvents::DispatchMessage(msg);
    }
    // CheckActiveForm makes the screen take up the newly active form, and the tests below rely on
    // this being when the Auto Run item is added.
    void Activate(TForm& form) {
        form.SetClientSize(200, 100); // an empty window is never activated
        form.Show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        Screen().CheckActiveForm();
    }
    // Constructed with the fixture, before SetUp runs, so the temporary config folder is in place
    // for everything SetUp initializes.
    TTempConfig config;
};

TEST_F(AutoRunTest, AFormWithoutMarkerGetsNothing) {
    TForm form;
    Activate(form);
    EXPECT_FALSE(form.SystemMenu().HasCommand(SC_AUTORUN));
    EXPECT_FALSE(SendCommand(SC_AUTORUN));
}

TEST_F(AutoRunTest, MarkedFormGetsTheItemOnceAndTogglesTheFlag) {
    TForm form;
    // Called twice with the same ID, the second call must not add a second item, and the count
    // taken here must not change on activation.
    TAutoRun::AddSystemMenuItem(&form, "Quorvel.Export.Main");
    TAutoRun::AddSystemMenuItem(&form, "Quorvel.Export.Main");
    int items = form.SystemMenu().ItemCount();
    Activate(form); // the watcher finds the item there already
    EXPECT_EQ(form.SystemMenu().ItemCount(), items);
    ASSERT_TRUE(form.SystemMenu().HasCommand(SC_AUTORUN));
    // The fresh registry folder holds no Run value, so the item starts unchecked.
    EXPECT_FALSE(form.SystemMenu().IsChecked(SC_AUTORUN));

    auto registry = TAppRegistry::GetRegistry();
    // The first command writes the Run value and checks the item; the second removes the value and
    // clears the check.
    EXPECT_TRUE(SendCommand(SC_AUTORUN));
    EXPECT_TRUE(registry->ValueExists("Quorvel.Export.Main", "Run"));
    EXPECT_TRUE(form.SystemMenu().IsChecked(SC_AUTORUN));
    EXPECT_TRUE(SendCommand(SC_AUTORUN));
    EXPECT_FALSE(registry->ValueExists("Quorvel.Export.Main", "Run"));
    EXPECT_FALSE(form.SystemMenu().IsChecked(SC_AUTORUN));
}

TEST_F(AutoRunTest, ActivationAddsTheItemForAMarkerOfTheRightClassOnly) {
    // Writes an empty string as the Run value under "Reports"; its presence alone turns the flag
    // on, as the check below shows.
    TAppRegistry::GetRegistry()->WriteString("Reports", "", "Run");
    TForm marked;
    auto* marker = NewComponent<TIDComponent>(&marked);
    marker->SetName("AutoRun");
    marker->SetID("Reports");
    Activate(marked);
    EXPECT_TRUE(marked.SystemMenu().HasCommand(SC_AUTORUN));
    EXPECT_TRUE(marked.SystemMenu().IsChecked(SC_AUTORUN)); // the flag was on

    TForm wrong;
    NewComponent<TComponent>(&wrong)->SetName("AutoRun");
    // With an empty ID the marker is read for it, and a marker that is not a TIDComponent fails
    // with EInvalidCast.
    EXPECT_THROW(TAutoRun::AddSystemMenuItem(&wrong, ""), EInvalidCast);
    // Given an ID, only the name is looked at.
    EXPECT_NO_THROW(TAutoRun::AddSystemMenuItem(&wrong, "Other"));
}

// Records each command name it is asked to execute, in call order.
class TRecordingDispatcher : public TInterfacedObject, public ICommandDispatcher {
    QX_CLASS(TRecordingDispatcher, TInterfacedObject, ICommandDispatcher)
public:
    void ExecuteCommand(const std::string& name) override { names.push_back(name); }
    std::vector<std::string> names;
};

TEST_F(AutoRunTest, SystemCommandsAreRegisteredUnderTheirKeys) {
    auto catalog = TAppEvents::Instance()->GetCatalog();
    // The catalog keys end in the numbers the tests send as commands, as 20011 below shows.
    for (const char* key : {"OnMessage.274.20001", "OnMessage.274.20002", "OnMessage.274.20003",
                            "OnMessage.274.20004", "OnMessage.274.20011", "OnMessage.274.20012"})
        EXPECT_TRUE(catalog->Find(key)) << key;
    // 20011 is registered but needs a dispatcher: with none installed the message is reported
    // unhandled, and with the recorder in place it runs "Help.About".
    EXPECT_FALSE(SendCommand(20011)); // no dispatcher: not handled
    auto* recorder = new TRecordingDispatcher();
    // The global slot's IPtr keeps the recorder alive, so the raw pointer can still be read after
    // the command.
    CommandDispatcher() = IPtr<ICommandDispatcher>(recorder);
    EXPECT_TRUE(SendCommand(20011));
    EXPECT_EQ(recorder->names, std::vector<std::string>{"Help.About"});
}

TEST_F(AutoRunTest, ScreenSizeCommandsSetTheMainWindowsOuterBounds) {
    TForm main;
    main.SetClientSize(300, 200);
    Application().SetMainForm(&main);
    main.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // The check needs a frame round the window; without one inner and outer bounds are one.
    ASSERT_NE(main.frameGeometry().size(), main.geometry().size());
    const struct {
        int command, width, height;
    } cases[] = {{20001, 640, 480}, {20002, 800, 600}, {20003, 1024, 768}, {20004, 1280, 1024}};
    for (const auto& c : cases) {
        // The message is posted, not sent, so processEvents must run before the bounds are read.
        ASSERT_TRUE(TApplication::PostMessage(&main, WM_SYSCOMMAND, c.command, 0));
        QCoreApplication::processEvents();
        // The expected rectangle comes from the monitor and work area the window is actually on,
        // so the check holds on any screen.
        const TRect want =
            TScreenResolution::BoundsFor(Screen().MonitorBounds(&main), Screen().WorkArea(&main), c.width, c.height);
        const QRect outer = main.frameGeometry();
        EXPECT_EQ((TRect{outer.x(), outer.y(), outer.width(), outer.height()}), want) << c.command;
    }
    // Cleared so the application does not keep pointing at main once it is destroyed at the end of
    // the scope.
    Application().SetMainForm(nullptr);
}

// Chooses the Auto Run item of an open menu with the keyboard: Up from the top comes round to it,
// the last item.
void ChooseLastItem(QMenu* menu) {
    QTest::keyClick(menu, Qt::Key_Up);
    QTest::keyClick(menu, Qt::Key_Return);
    QCoreApplication::processEvents();
}

// A form's Auto Run item while it goes into the MDI frame and out again: the MDI child has it on
// its sub-window's own menu, and back out of the frame the form's own menu works as before.
TEST_F(AutoRunTest, TheItemFollowsTheFormIntoAndOutOfTheFrame) {
    TForm frame(nullptr, TFormStyle::fsMDIForm);
    frame.resize(600, 400);
    Application().SetMainForm(&frame);
    frame.Show();
    // Owned by the frame but still a normal window with its own system menu at this point.
    TForm* form = NewComponent<TForm>(&frame);
    TAutoRun::AddSystemMenuItem(form, "Quorvel.Export.Docs");
    Activate(*form);
    QMenu* own = form->SystemMenu().Menu();
    ASSERT_TRUE(form->SystemMenu().HasCommand(SC_AUTORUN));
    auto registry = TAppRegistry::GetRegistry();

    // The MDI-child visitor hosts the form in a sub-window; events are processed so the
    // sub-window's menu exists before it is read.
    MakeAs<IFormVisitor, TVisitor_FormSetMDIChild>()->Visit(form);
    ASSERT_NE(form->SubWindow(), nullptr);
    QCoreApplication::processEvents();
    QMenu* sub = form->SubWindow()->systemMenu();
    ASSERT_EQ(form->SystemMenu().Menu(), sub);
    EXPECT_TRUE(form->SystemMenu().HasCommand(SC_AUTORUN));
    EXPECT_EQ(sub->actions().back()->text(), "Auto Run");
    EXPECT_TRUE(own->actions().isEmpty()) << "the item stayed behind on a menu nobody sees";
    form->SubWindow()->showSystemMenu();
    ChooseLastItem(sub);
    EXPECT_TRUE(registry->ValueExists("Quorvel.Export.Docs", "Run"));
    EXPECT_TRUE(form->SystemMenu().IsChecked(SC_AUTORUN));

    // Back in normal style, the form's own menu becomes its system menu again and keeps the check
    // set through the sub-window.
    form->SetFormStyle(TFormStyle::fsNormal);
    Activate(*form);
    EXPECT_EQ(form->SystemMenu().Menu(), own);
    EXPECT_TRUE(form->SystemMenu().IsChecked(SC_AUTORUN));
    QTest::keyClick(form, Qt::Key_Space, Qt::AltModifier); // the own menu drops down
    ASSERT_TRUE(own->isVisible());
    ChooseLastItem(own);
    EXPECT_FALSE(registry->ValueExists("Quorvel.Export.Docs", "Run"));
    EXPECT_FALSE(form->SystemMenu().IsChecked(SC_AUTORUN));
    // Two items after the round trip show that the separator and the item were moved, not added
    // again.
    EXPECT_EQ(form->SystemMenu().ItemCount(), 2); // the separator and the item, once
    Application().SetMainForm(nullptr);
}

TEST(ScreenResolutionTest, DockedBarsComeOffTheSize) {
    struct {
        TRect monitor, work;
        int width, height;
        TRect want;
    } cases[] = {
        {{0, 0, 1280, 1024}, {0, 0, 1280, 984}, 800, 600, {0, 0, 800, 560}},  // task bar at the bottom
        {{0, 0, 1920, 1080}, {60, 0, 1860, 1080}, 1024, 768, {60, 0, 964, 768}}, // at the left
        {{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}, 640, 480, {1920, 0, 640, 480}}, // second monitor
    };
    // Rectangles are x, y, width, height. A 40-pixel bar at the bottom (1024 minus 984) takes 40
    // off the requested 600, giving 560. A 60-pixel bar at the left moves x to 60 and takes 60 off
    // 1024, giving 964. With no bar, the monitor's origin and the requested size are kept.
    for (const auto& c : cases)
        EXPECT_EQ(TScreenResolution::BoundsFor(c.monitor, c.work, c.width, c.height), c.want);
}

} // namespace
