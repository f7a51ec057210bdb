/*
 * Tests for actions, bars, menus, status items and timers built on an MDI main form. The BarsTest
 * fixture creates the frame, makes it the application's main form, and gives it a TActionList and
 * a TBarManager it owns. Its helpers create actions that count their runs and MDI children that
 * free themselves when closed. Tests then put bar manager items on menus and bars and check the Qt
 * widgets and actions that result. The Timer test builds its timers on their own, without the
 * fixture.
 */
#include "platform/ui/Bars.h"
#include "platform/rtl/DateUtils.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Application.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLayout>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class BarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The frame is an MDI form, so the window actions have a client to arrange and children to
        // count.
        frame = std::make_unique<TForm>(nullptr, TFormStyle::fsMDIForm);
        Application().SetMainForm(frame.get());
        frame->show();
        list = NewComponent<TActionList>(frame.get());
        bars = NewComponent<TBarManager>(frame.get());
    }
    void TearDown() override {
        // Clears the main form before the frame is freed, so the application is never left
        // pointing at it.
        Application().SetMainForm(nullptr);
        frame.reset();
    }
    // Creates an action in the shared list. When runs is given, each execution increments the
    // counter it points to.
    TAction* Action(const std::string& caption, const std::string& category, int* runs = nullptr) {
        auto* a = NewComponent<TAction>(frame.get());
        a->SetCaption(caption);
        a->SetCategory(category);
        a->SetActionList(list);
        if (runs)
            a->OnExecute = [runs](TAction&) { ++*runs; };
        return a;
    }
    TForm* Child(const std::string& caption) {
        auto* c = NewComponent<TForm>(frame.get(), TFormStyle::fsMDIChild);
        c->SetCaption(caption);
        // caFree makes Close free the child; the free is deferred, which is why the window test
        // flushes DeferredDelete before checking.
        c->OnClose = [](TCloseAction& a) { a = TCloseAction::caFree; };
        c->Show();
        return c;
    }
    std::unique_ptr<TForm> frame;
    TActionList* list = nullptr;
    TBarManager* bars = nullptr;
};

TEST_F(BarsTest, ActionsRunOnlyWhileEnabledAndUpdateFirst) {
    int runs = 0;
    bool allow = false;
    TAction* a = Action("&Export", "File", &runs);
    a->SetHint("Export the documents");
    a->OnUpdate = [&](TAction& self) { self.SetEnabled(allow); };
    // Execute calls OnUpdate first, so the action is disabled at this point; it reports false and
    // never calls OnExecute.
    EXPECT_FALSE(a->Execute());
    EXPECT_EQ(runs, 0);
    allow = true;
    EXPECT_TRUE(a->Execute());
    EXPECT_EQ(runs, 1);
    // Triggering the QAction, as a menu click does, goes through the same counted path.
    a->QtAction()->trigger(); // a menu click
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(a->QtAction()->text(), "&Export");
    EXPECT_EQ(a->QtAction()->statusTip(), "Export the documents");

    allow = false;
    list->UpdateActions();
    EXPECT_FALSE(a->Enabled());
    EXPECT_EQ(list->FindAction(""), a); // unnamed actions are found by their empty name only
    a->SetName("actExport");
    // Name lookup ignores case.
    EXPECT_EQ(list->FindAction("ACTEXPORT"), a);
    FreeAndNil(a);
    EXPECT_EQ(list->ActionCount(), 0);
    // Freeing the action took it out of the list, so updating runs over no freed entries.
    list->UpdateActions(); // nothing left dangling
}

TEST_F(BarsTest, ActionHoverSetsTheApplicationHint) {
    TAction* a = Action("&Export", "File");
    a->SetHint("Export the documents");
    emit a->QtAction()->hovered();
    EXPECT_EQ(Application().Hint(), "Export the documents");
    // Application is shared by all tests, so the hint is cleared again.
    Application().SetHint("");
}

TEST_F(BarsTest, WindowActionsEnableWhileChildrenExist) {
    std::vector<TWindowAction*> actions;
    for (TWindowCommand c : {TWindowCommand::Arrange, TWindowCommand::Cascade, TWindowCommand::MinimizeAll,
                             TWindowCommand::TileHorizontal, TWindowCommand::TileVertical}) {
        // Each window action is given the frame whose MDI children it works on.
        auto* a = NewComponent<TWindowAction>(frame.get(), c, frame.get());
        a->SetActionList(list);
        actions.push_back(a);
    }
    for (auto* a : actions)
        EXPECT_FALSE(a->Enabled());
    TForm* one = Child("one");
    TForm* two = Child("two");
    list->UpdateActions();
    for (auto* a : actions)
        EXPECT_TRUE(a->Enabled());

    // The indices follow the order of the command list above: 3 is TileHorizontal, 4 TileVertical,
    // 2 MinimizeAll, 1 Cascade.
    ASSERT_TRUE(actions[3]->Execute()); // horizontally: stacked, full width
    EXPECT_EQ(one->SubWindow()->width(), two->SubWindow()->width());
    EXPECT_NE(one->SubWindow()->y(), two->SubWindow()->y());
    ASSERT_TRUE(actions[4]->Execute()); // vertically: side by side
    EXPECT_EQ(one->SubWindow()->y(), two->SubWindow()->y());
    EXPECT_NE(one->SubWindow()->x(), two->SubWindow()->x());
    ASSERT_TRUE(actions[2]->Execute());
    EXPECT_TRUE(one->SubWindow()->isMinimized());
    EXPECT_TRUE(two->SubWindow()->isMinimized());

    one->Close();
    two->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    list->UpdateActions();
    for (auto* a : actions)
        EXPECT_FALSE(a->Enabled());
    // With no children left the action stays disabled and Execute reports false.
    EXPECT_FALSE(actions[1]->Execute());
}

TEST_F(BarsTest, MainMenuFromSubItemsWithSeparatorsAndCommands) {
    int runs = 0;
    TAction* close = Action("&Close All...", "File", &runs);
    TAction* exit = Action("E&xit...", "File");
    TAction* gl = Action("&GL", "GL", &runs);
    TBarSubItem* file = bars->AddSubItem("&File", "Menus");
    file->AddItem(bars->AddButton(close, "File"));
    // The true flag starts a group, which shows as a separator before Exit.
    file->AddItem(bars->AddButton(exit, "File"), true);
    TBar& menu = bars->AddBar("Main Menu", TBarKind::MainMenu, TBarDock::Top, true);
    menu.AddItem(file);
    menu.AddItem(bars->AddButton(gl, "GL"));

    auto* menuBar = qobject_cast<QMenuBar*>(menu.Widget());
    ASSERT_NE(menuBar, nullptr);
    ASSERT_EQ(menuBar->actions().size(), 2);
    EXPECT_EQ(menuBar->actions()[0]->text(), "&File");
    // A button placed straight on the menu bar adds its action's own QAction, not a copy.
    EXPECT_EQ(menuBar->actions()[1], gl->QtAction());
    QMenu* fileMenu = menuBar->actions()[0]->menu();
    ASSERT_NE(fileMenu, nullptr);
    // The submenu's QMenu is filled by Rebuild, so it is called before the entries are counted.
    file->Rebuild();
    ASSERT_EQ(fileMenu->actions().size(), 3);
    EXPECT_EQ(fileMenu->actions()[0], close->QtAction());
    EXPECT_TRUE(fileMenu->actions()[1]->isSeparator());
    EXPECT_EQ(fileMenu->actions()[2], exit->QtAction());
    fileMenu->actions()[0]->trigger();
    EXPECT_EQ(runs, 1);
    // The menu bar stands above the client, in the frame's layout.
    EXPECT_EQ(frame->FrameLayout()->indexOf(menuBar), 0);

    // A command freed before its menu leaves no dangling entry.
    auto items = bars->CategoryItems("File");
    // The category holds the two buttons for Close All and Exit, in the order they were added.
    ASSERT_EQ(items.size(), 2u);
    FreeAndNil(items[1]);
    EXPECT_EQ(file->Links().size(), 1u);
    file->Rebuild();
    // Freeing the Exit button removed its link along with the group separator before it, so the
    // menu goes from three entries to one.
    EXPECT_EQ(fileMenu->actions().size(), 1);
}

TEST_F(BarsTest, CustomizingPutsACategoryCommandOnABar) {
    int runs = 0;
    TAction* bom = Action("Stock &BOM Document", "Stock", &runs);
    TAction* other = Action("St&ock Maintainance", "Stock");
    bars->AddCategory("File");
    bars->AddCategory("Stock");
    TBarButton* bomButton = bars->AddButton(bom, "Stock");
    bars->AddButton(other, "Stock");
    TBar& custom = bars->AddBar("Custom 1", TBarKind::ToolBar, TBarDock::Top, true);
    // This bar is added with false as its last argument; the dialog leaves it out and PlaceOnBar
    // refuses it.
    TBar& status = bars->AddBar("Status", TBarKind::ToolBar, TBarDock::Bottom, false);
    EXPECT_FALSE(bars->IsOnBar(bomButton));
    EXPECT_TRUE(custom.Widget()->isHidden()); // empty bars take no room

    std::unique_ptr<QDialog> dialog = bars->MakeCustomizeDialog();
    auto* categories = dialog->findChild<QListWidget*>("lbCategories");
    auto* commands = dialog->findChild<QListWidget*>("lbCommands");
    auto* barBox = dialog->findChild<QComboBox*>("cbBars");
    auto* add = dialog->findChild<QPushButton*>("btnAdd");
    ASSERT_TRUE(categories && commands && barBox && add);
    ASSERT_EQ(barBox->count(), 1); // the status bar is not offered
    EXPECT_EQ(barBox->itemText(0), "Custom 1");
    categories->setCurrentRow(0);
    EXPECT_EQ(commands->count(), 0);
    categories->setCurrentRow(1);
    ASSERT_EQ(commands->count(), 2);
    // The accelerator ampersand is dropped from the caption shown in the list.
    EXPECT_EQ(commands->item(0)->text(), "Stock BOM Document");
    commands->setCurrentRow(0);
    add->click();
    add->click(); // a second press leaves the bar as it is

    EXPECT_TRUE(bars->IsOnBar(bomButton));
    // Only one link despite two presses of Add.
    ASSERT_EQ(custom.Links().size(), 1u);
    EXPECT_FALSE(custom.Widget()->isHidden());
    auto* toolBar = qobject_cast<QToolBar*>(custom.Widget());
    ASSERT_NE(toolBar, nullptr);
    ASSERT_EQ(toolBar->actions().size(), 1);
    toolBar->actions()[0]->trigger();
    EXPECT_EQ(runs, 1);

    EXPECT_THROW(bars->PlaceOnBar(bomButton, status), EBarError);
    // Placing a button that is already on the bar throws, as does adding a second bar with a name
    // already in use.
    EXPECT_THROW(bars->PlaceOnBar(bomButton, custom), EBarError);
    EXPECT_THROW(bars->AddBar("Custom 1", TBarKind::ToolBar, TBarDock::Top, true), EBarError);
}

TEST_F(BarsTest, WindowListAsksForItsDataAndReportsTheChoice) {
    TBarSubItem* window = bars->AddSubItem("&Window", "Menus");
    TBarListItem* windows = bars->AddListItem("List of Windows", "Window");
    window->AddItem(windows, true);
    int getData = 0;
    std::vector<int> chosen;
    windows->OnGetData = [&](TBarListItem& self) {
        ++getData;
        // OnGetData runs on each Rebuild, so the index it sets decides which entry is checked.
        self.SetItemIndex(1);
    };
    windows->OnClick = [&](TBarListItem& self) { chosen.push_back(self.ItemIndex()); };
    windows->Items().Add("Customer Documents...");
    windows->Items().Add("Sales Documents...");
    window->Rebuild();
    EXPECT_GE(getData, 1);
    QList<QAction*> entries = window->Menu()->actions();
    ASSERT_EQ(entries.size(), 3); // separator, two windows
    EXPECT_TRUE(entries[0]->isSeparator());
    EXPECT_EQ(entries[1]->text(), "Customer Documents...");
    EXPECT_FALSE(entries[1]->isChecked());
    EXPECT_TRUE(entries[2]->isChecked());
    entries[1]->trigger();
    // The first window entry reports index 0, overriding the 1 that OnGetData set.
    EXPECT_EQ(chosen, std::vector<int>{0});
    windows->SetItemIndex(7);
    // An index outside the two items reads back as -1.
    EXPECT_EQ(windows->ItemIndex(), -1);
    windows->Choose(5); // out of range: no click
    EXPECT_EQ(chosen.size(), 1u);
}

TEST_F(BarsTest, StatusItemsTextWidthAlignmentAndGreying) {
    TBar& status = bars->AddBar("Status", TBarKind::ToolBar, TBarDock::Bottom, false);
    TBarStatic* message =
        bars->AddStatic("Quorvel Export V5", "StatusBar", 250, TTextAlignment::taLeftJustify);
    TBarStatic* caps = bars->AddStatic("CAPS", "StatusBar", 0, TTextAlignment::taCenter);
    TBarDateCombo* date = bars->AddDateCombo("Working Date :", "StatusBar");
    status.AddItem(message, true);
    status.AddItem(date, true);
    status.AddItem(caps, true);
    // A given width is fixed on the label; the caps item was added with 0.
    EXPECT_EQ(message->Label()->width(), 250);
    EXPECT_TRUE(message->Label()->alignment() & Qt::AlignLeft);
    EXPECT_TRUE(caps->Label()->alignment() & Qt::AlignHCenter);
    caps->SetEnabled(false);
    EXPECT_FALSE(caps->Label()->isEnabled());
    // A disabled label is drawn greyed through its palette, not only flagged as disabled.
    EXPECT_NE(caps->Label()->palette().color(QPalette::Disabled, QPalette::WindowText),
              caps->Label()->palette().color(QPalette::Active, QPalette::WindowText));
    // The bottom-docked bar is the last widget in the frame's layout, below the client.
    EXPECT_EQ(frame->FrameLayout()->indexOf(status.Widget()), frame->FrameLayout()->count() - 1);

    EXPECT_EQ(date->Caption(), "Working Date :");
    int changes = 0;
    date->OnChange = [&](TBarDateCombo&) { ++changes; };
    date->SetDate(EncodeDate(2026, 12, 16));
    // Dates are shown as day/month/year with two-digit day and month.
    EXPECT_EQ(date->Text(), "16/12/2026");
    EXPECT_EQ(changes, 0); // setting is no user change
    date->PickDate(2019, 3, 1);
    EXPECT_EQ(date->Text(), "01/03/2019");
    EXPECT_EQ(changes, 1);
    date->Edit()->setFocus();
    date->Edit()->setText("02/03/2019");
    emit date->Edit()->editingFinished();
    // Editing the text and finishing the edit counts as a user change, like PickDate.
    EXPECT_EQ(changes, 2);
}

TEST(Timer, TicksWhileEnabledAndStopsWhenDisabled) {
    auto timer = MakeComponent<TTimer>();
    int ticks = 0;
    // A 5 ms interval; the handler stops the timer itself on the third tick.
    timer->SetInterval(5);
    timer->OnTimer = [&](TTimer& self) {
        ++ticks;
        self.Tag = ticks;
        if (ticks == 3)
            self.SetEnabled(false);
    };
    EXPECT_TRUE(timer->Enabled());
    // Waits up to 5000 ms for three ticks, so a slow machine does not fail the test.
    QTRY_COMPARE_WITH_TIMEOUT(ticks, 3, 5000);
    EXPECT_FALSE(timer->Running());
    EXPECT_EQ(timer->Tag, 3);
    // A further 30 ms, six intervals, with no more ticks shows the timer stays stopped.
    QTest::qWait(30);
    EXPECT_EQ(ticks, 3);

    auto idle = MakeComponent<TTimer>();
    idle->SetEnabled(false);
    idle->SetInterval(5);
    EXPECT_FALSE(idle->Running());
    idle->SetEnabled(true);
    EXPECT_TRUE(idle->Running());
    // An interval of 0 stops the timer even though it is enabled.
    idle->SetInterval(0); // no interval: no timer
    EXPECT_FALSE(idle->Running());
}

} // namespace
