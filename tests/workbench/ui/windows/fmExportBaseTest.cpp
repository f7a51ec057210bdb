// The frame every export window shares, on the real main window over a small demo company.

#include "workbench/windows/fmExportBaseUnit.h"

#include "framework/App.Events.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Bars.h"
#include "tests/support/KeyboardNavigation.h"
#include "tests/support/MdiTestSupport.h"
#include "tests/workbench/ui/WindowTestSupport.h"
#include "workbench/export/fmProgressBarStatusUnit.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// An export window with nothing of its own but a run that can be held open.
class TfmTestExport : public TfmExportBase {
public:
    explicit TfmTestExport(TComponent* owner, bool fail = false) : TfmExportBase(owner), fail_(fail) {
        FormCreate();
    }
    int lookups = 0;

protected:
    void DoSetupLookups() override {
        ++lookups;
        if (fail_)
            throw Exception("lookups failed");
    }

private:
    bool fail_;
};

class TInnerRun : public TExportRun {
public:
    std::function<void()> during;

protected:
    void DoExportRecords() override {
        if (during)
            during();
        WriteRecordFile("one.xml", "<a/>");
    }
};

// A dispatcher command that takes its key.
class TTakeKey : public TInterfacedObject, public IAppCommand {
    QX_CLASS(TTakeKey, TInterfacedObject, IAppCommand)
public:
    explicit TTakeKey(int* taken) : taken_(taken) {}
    bool Execute() override {
        ++*taken_;
        return true;
    }

private:
    int* taken_;
};

// No window's command is registered: the frame stands on its own.
class ExportFrame : public TWindowFixture {
protected:
    ExportFrame() : TWindowFixture({.Lookups = false}) {}
    void SetUp() override {
        TWindowFixture::SetUp();
        main_->actSLExecute();
    }
};

TEST_F(ExportFrame, CreationTakesMainWindowStateAndListsTheWindow) {
    TStringList& list = main_->dxBarListWindows->Items();
    const int before = list.Count();
    QPointer<TfmTestExport> fm = NewComponent<TfmTestExport>(main_.get());
    EXPECT_EQ(fm->lookups, 1);
    EXPECT_EQ(fm->Caption(), main_->ChildCaption());
    EXPECT_EQ(fm->ModuleCode(), "SL");
    EXPECT_EQ(fm->WorkingDate(), main_->WorkingDate());
    EXPECT_TRUE(fm->BizApp().IsObject());
    ASSERT_EQ(list.Count(), before + 1);
    EXPECT_EQ(list.IndexOfObject(fm.data()), before);
    fm->Show();
    EXPECT_TRUE(fm->Close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(fm.isNull());
    EXPECT_EQ(list.Count(), before);
    EXPECT_TRUE(script_->Shown().empty());
}

TEST_F(ExportFrame, FailedCreationStepIsShownAndWindowStays) {
    TStringList& list = main_->dxBarListWindows->Items();
    const int before = list.Count();
    std::unique_ptr<TfmTestExport> fm = std::make_unique<TfmTestExport>(nullptr, true);
    ASSERT_EQ(script_->Shown().size(), 1u);
    EXPECT_EQ(script_->Shown()[0].Text, "lookups failed");
    EXPECT_EQ(script_->Shown()[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(list.Count(), before); // the later steps were skipped
    EXPECT_FALSE(fm->BizApp().IsObject());
}

TEST_F(ExportFrame, WindowCannotCloseWhileItsExportRuns) {
    std::unique_ptr<TfmTestExport> fm = std::make_unique<TfmTestExport>(nullptr);
    std::unique_ptr<TfmTestExport> other = std::make_unique<TfmTestExport>(nullptr);
    fm->Show();
    script_->AnswerFileDialog(dir_ + "/a.zip");
    bool closedDuring = true;
    std::optional<TExportResult> nested;
    auto result = fm->RunExport([&] {
        auto run = std::make_unique<TInnerRun>();
        run->during = [&] {
            closedDuring = fm->Close();
            nested = fm->RunExport([] { return std::make_unique<TInnerRun>(); });
            script_->AnswerFileDialog(dir_ + "/b.zip");
            other->RunExport([] { return std::make_unique<TInnerRun>(); });
        };
        return run;
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Outcome, TExportOutcome::Completed) << result->Message;
    EXPECT_FALSE(closedDuring);
    EXPECT_FALSE(nested);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/b.zip"));
    // The window's own Export is told as the other window's is.
    EXPECT_EQ(script_->Texts(), (std::vector<std::string>{SExportRunning, SExportRunning, SExportSucceeded}));
    EXPECT_FALSE(fm->ExportRunning());
    EXPECT_FALSE(SharedZipProgress().isVisible());
}

// The main window's close comes through the window system, as a click on its close button: while
// an export runs, in its report step as in its records, the main window and the export window
// stay and the export completes; afterwards the main window closes.
TEST_F(ExportFrame, MainWindowRefusesToCloseWhileAnExportRunsAndClosesAfterwards) {
    QPointer<TfmTestExport> fm = NewComponent<TfmTestExport>(main_.get());
    fm->Show();
    ASSERT_NE(main_->windowHandle(), nullptr);
    std::vector<std::string> stayed;
    auto closeMain = [&](const char* step) {
        main_->windowHandle()->close();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (main_->isVisible() && fm && fm->isVisible() && fm->SubWindow()->isVisible())
            stayed.push_back(step);
    };
    const std::string archive = dir_ + "/a.zip";
    script_->AnswerFileDialog(archive);
    auto result = fm->RunExport([&] {
        closeMain("report");
        auto run = std::make_unique<TInnerRun>();
        run->during = [&] { closeMain("records"); };
        return run;
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Outcome, TExportOutcome::Completed) << result->Message;
    EXPECT_EQ(stayed, (std::vector<std::string>{"report", "records"}));
    EXPECT_TRUE(std::filesystem::exists(archive));
    const std::string why = "An export is running. Please wait until it has finished.";
    EXPECT_EQ(script_->Texts(), (std::vector<std::string>{why, why, SExportSucceeded}));

    main_->windowHandle()->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(main_->isVisible());
    EXPECT_EQ(script_->Texts().size(), 3u);
}

// Ctrl+F6 activates the next window, Ctrl+F4 closes the active one as its close button does,
// refused while its export runs; a command registered for Ctrl+F4 with the dispatcher comes first.
TEST_F(ExportFrame, CtrlF4ClosesTheActiveWindowAndCtrlF6ActivatesTheNext) {
    TKeyboardNavigationOn keys;
    QPointer<TfmTestExport> a = NewComponent<TfmTestExport>(main_.get());
    QPointer<TfmTestExport> b = NewComponent<TfmTestExport>(main_.get());
    QPointer<TfmTestExport> c = NewComponent<TfmTestExport>(main_.get());
    for (TfmTestExport* fm : {a.data(), b.data(), c.data()})
        fm->Show();
    // The keys reach the window the user works in.
    auto press = [&](Qt::Key key) {
        QWidget* active = main_->ActiveMDIChild();
        ASSERT_NE(active, nullptr);
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && active->isAncestorOf(focus) ? focus : active, key, Qt::ControlModifier);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    ASSERT_EQ(main_->ActiveMDIChild(), c.data());
    press(Qt::Key_F6);
    EXPECT_EQ(main_->ActiveMDIChild(), a.data());
    press(Qt::Key_F6);
    EXPECT_EQ(main_->ActiveMDIChild(), b.data());
    press(Qt::Key_F4);
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(main_->MDIChildren().size(), 2u);

    int taken = 0;
    IPtr<IAppCommand> command = MakeAs<IAppCommand, TTakeKey>(&taken);
    TAppEvents::Register(command, "OnMessage.%d.Ctrl.%d", 256, 115);
    TForm* before = main_->ActiveMDIChild();
    press(Qt::Key_F4);
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(main_->MDIChildren().size(), 2u);
    EXPECT_EQ(main_->ActiveMDIChild(), before);
    TAppEvents::Unregister(command);

    a->BringToFront();
    script_->AnswerFileDialog(dir_ + "/a.zip");
    bool stayed = false;
    auto result = a->RunExport([&] {
        auto run = std::make_unique<TInnerRun>();
        run->during = [&] {
            a->BringToFront();
            press(Qt::Key_F4);
            stayed = !a.isNull() && a->isVisible();
        };
        return run;
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Outcome, TExportOutcome::Completed) << result->Message;
    EXPECT_TRUE(stayed);
    ASSERT_FALSE(a.isNull());
    a->BringToFront();
    press(Qt::Key_F4);
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(main_->MDIChildren().size(), 1u);
}

// Window -> Arrange with more minimised windows than one row of an 800-pixel client area holds.
TEST_F(ExportFrame, ArrangeLinesMinimisedWindowsUpInRowsInsideTheClientArea) {
    QWidget* area = main_->MDIArea()->viewport();
    main_->showNormal();
    // The frame's width follows its contents' sizes: a step or two until the area is 800 wide.
    for (int i = 0; i < 3 && area->width() != 800; ++i) {
        main_->resize(main_->width() + 800 - area->width(), 600);
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(area->width(), 800);
    std::vector<TfmTestExport*> windows;
    for (int i = 0; i < 12; ++i) {
        windows.push_back(NewComponent<TfmTestExport>(main_.get()));
        windows.back()->Show();
    }
    main_->ActionList1->UpdateActions(); // as the idle time does
    ChooseFromMenu(main_.get(), "&Window", "&Minimize All");
    for (TfmTestExport* fm : windows)
        ASSERT_TRUE(fm->SubWindow()->isMinimized());
    ChooseFromMenu(main_.get(), "&Window", "&Arrange");
    ASSERT_GT(windows[0]->SubWindow()->width() * 12, 800) << "one row would hold them all";
    std::vector<QRect> placed;
    for (TfmTestExport* fm : windows) {
        const QRect r = fm->SubWindow()->geometry();
        EXPECT_TRUE(area->rect().contains(r))
            << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        for (const QRect& other : placed)
            EXPECT_FALSE(r.intersects(other)) << r.x() << "," << r.y();
        placed.push_back(r);
    }
    // The first stands in the bottom left corner.
    EXPECT_EQ(placed[0].bottomLeft(), area->rect().bottomLeft());

    // The last one picked from the window list shows where Arrange put it.
    QAction* windowMenu = nullptr;
    auto* bar = main_->findChild<QMenuBar*>();
    for (QAction* a : bar->actions())
        if (a->text() == "&Window")
            windowMenu = a;
    ASSERT_NE(windowMenu, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(windowMenu).center());
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    QAction* last = popup->actions().back();
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(last).center());
    EXPECT_EQ(main_->ActiveMDIChild(), windows.back());
    EXPECT_TRUE(area->rect().contains(windows.back()->SubWindow()->geometry()));
    EXPECT_EQ(windows.back()->SubWindow()->geometry(), placed.back());
}

TEST_F(ExportFrame, MaximiseFillsTheClientArea) {
    TfmTestExport* fm = NewComponent<TfmTestExport>(main_.get());
    fm->Show();
    ASSERT_NE(fm->SubWindow(), nullptr);
    const QRect area = main_->MDIArea()->viewport()->rect();
    struct {
        intptr_t command;
        bool handled;
    } cases[] = {{0xF020, false}, {0xF120, false}, {0xF030, true}, {0xF032, true}};
    for (const auto& c : cases) {
        TMsg msg;
        msg.Message = WM_SYSCOMMAND;
        msg.WParam = c.command;
        EXPECT_EQ(fm->MaximiseToClientArea(msg), c.handled) << c.command;
        EXPECT_EQ(fm->SubWindow()->geometry() == area, c.handled) << c.command;
        EXPECT_FALSE(fm->SubWindow()->isMaximized());
    }
    // Once the bounds match the re-posted command stops and the counter stays.
    EXPECT_EQ(fm->MaximiseCounter(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(fm->MaximiseCounter(), 1);
}

TEST_F(ExportFrame, MaximisingFromTheTitleBarOrTheSystemMenuFillsTheClientAreaThroughTheHandler) {
    struct TCase {
        const char* name;
        std::function<void(QMdiSubWindow&)> maximise;
    } cases[] = {
        {"title-bar button",
         [](QMdiSubWindow& sub) { ClickTitleBarPart(sub, QStyle::SC_TitleBarMaxButton); }},
        {"system menu",
         [](QMdiSubWindow& sub) {
             // The menu opens from the title bar's icon; its Maximize item is chosen by its key.
             QTimer::singleShot(0, sub.systemMenu(),
                                [&sub] { QTest::keyClick(sub.systemMenu(), Qt::Key_X); });
             ClickTitleBarPart(sub, QStyle::SC_TitleBarSysMenu);
         }},
    };
    QWidget* area = main_->MDIArea()->viewport();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<TfmTestExport> fm = NewComponent<TfmTestExport>(main_.get());
        fm->Show();
        fm->SubWindow()->setGeometry(10, 10, 300, 200);
        c.maximise(*fm->SubWindow());
        EXPECT_TRUE(QTest::qWaitFor([&] { return fm->SubWindow()->geometry() == area->rect(); }, 2000));
        QCoreApplication::processEvents();
        EXPECT_FALSE(fm->SubWindow()->isMaximized());
        EXPECT_EQ(fm->MaximiseCounter(), 1);
        delete fm.data();
    }
}

} // namespace
