/*
 * Exercises the main window through GoogleTest against a seeded demo company database. The suite
 * builds the company once, and each test works on a private copy of it. SetUp points the host
 * settings at that copy, registers the host server and clears the diagnostics. TearDown undoes
 * each of these, so registrations and settings never carry into the next test. Tests call the
 * window's action, timer and event handlers directly. They then check captions, enabled state, the
 * host calls logged by diagnostics, and the dialogs captured by the scripted modal service.
 */
#include "workbench/windows/fmMainUnit.h"

#include "host/Host.BizApp.h"
#include "host/Host.DemoCompany.h"
#include "host/Host.Diagnostics.h"
#include "host/Host.Settings.h"
#include "platform/rtl/DateUtils.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Application.h"
#include "platform/ui/Bars.h"
#include "platform/ui/ExtCtrls.h"
#include "tests/support/KeyboardNavigation.h"
#include "tests/support/ScriptedModalService.h"
#include "tests/support/TempCompany.h"
#include "workbench/Workbench.Definitions.h"

#include <QCalendarWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    // Built once for the whole suite with a fixed seed. SetUp hands every test its own copy
    // through FreshCopy, so rows changed by Sql never reach another test.
    static void SetUpTestSuite() {
        company_ = std::make_unique<TTempCompany>(
            TDemoCompanyOptions{.seed = 3, .documents = 37, .year = 2026}, "qxmain");
    }
    // Releases the shared template company only after every test in the suite has run.
    static void TearDownTestSuite() { company_.reset(); }

    // Settings must name the fresh copy before any window is built, because the window reads the
    // profile while it is constructed. Diagnostics are cleared so that CallsOf counts start from
    // zero. The title is set because every expected caption starts with it.
    void SetUp() override {
        db_ = company_->FreshCopy();
        settings_.companyDatabase = db_;
        SetHostSettings(settings_);
        RegisterBizAppServer();
        THostDiagnostics::Instance().Reset();
        Application().SetTitle("Quorvel Export V5");
    }
    // Both export window kinds are unregistered here because tests register factories that capture
    // their own locals. A registration left behind would enable commands in the next test.
    void TearDown() override {
        for (TExportWindowKind k : {TExportWindowKind::GL, TExportWindowKind::Documents})
            UnregisterExportWindow(k);
        THostDiagnostics::Instance().Reset();
        ResetHostSettings();
        UnregisterProgID(HostProgID);
    }

    // Opens the test's own database file on a separate connection and runs every statement in one
    // sqlite3_exec. It reports sqlite's error text on failure. If the open fails, ASSERT_EQ
    // returns before exec. Call it before MakeMain so the window reads the changed rows.
    void Sql(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(db_.c_str(), &db), SQLITE_OK);
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
    }
    // Re-sends the whole settings struct, so the database path set in SetUp is kept while only the
    // build number and logged-out flag change. Call it before MakeMain, because the window reads
    // these while it is built.
    void UseSettings(int buildNo, bool loggedOut = false) {
        settings_.buildNo = buildNo;
        settings_.loggedOut = loggedOut;
        SetHostSettings(settings_);
    }
    // Makes the window the application's main form and shows it. The caller owns it. When the
    // returned pointer is destroyed, fmMain() reads null again, which the first test checks after
    // its loop.
    std::unique_ptr<TfmMain> MakeMain(const std::string& edition = EditionV5) {
        auto fm = std::make_unique<TfmMain>(nullptr, edition);
        Application().SetMainForm(fm.get());
        fm->show();
        return fm;
    }
    static inline std::unique_ptr<TTempCompany> company_;
    std::string db_;
    THostSettings settings_;
    // The fixture is rebuilt for every test, so each test starts with an empty record of dialogs.
    TScopedModalScript script_;
};

// A plain MDI child standing in for an export window.
TForm* MakeChild(TComponent* owner, const std::string& caption, std::vector<std::string>* closed) {
    // Owned by the given owner as an MDI child. On close it appends its caption to closed when a
    // list is given and answers caFree, so the form frees itself. The close-order test reads that
    // list.
    auto* child = NewComponent<TForm>(owner, TFormStyle::fsMDIChild);
    child->SetCaption(caption);
    child->OnClose = [child, closed](TCloseAction& action) {
        if (closed)
            closed->push_back(child->Caption());
        action = TCloseAction::caFree;
    };
    return child;
}

// Both profile tables hold different values, so the caption shows which one the edition read. V5
// reads SY_PROFILE; SE and the bare executable name read PROFILE. For example, name ACME TRADING
// and remark HQ give the caption suffix "ACME TRADING [Remark: HQ]" and the profile line "\"ACME
// TRADING\";HQ".
TEST_F(MainWindowTest, CaptionProfileLineAndBuildNumberFromTheHost) {
    Sql("UPDATE SY_PROFILE SET CompanyName = 'ACME TRADING', Remark = 'HQ';"
        "UPDATE PROFILE SET CompanyName = 'OLD CO', Remark = 'legacy';");
    UseSettings(776);
    struct TCase {
        std::string edition;
        std::string query;
        std::string caption;
        std::string line;
    } cases[] = {
        {EditionV5, "SELECT * FROM SY_PROFILE", "Quorvel Export V5 - ACME TRADING [Remark: HQ]",
         "\"ACME TRADING\";HQ"},
        {EditionSE, "SELECT * FROM PROFILE", "Quorvel Export V5 - OLD CO [Remark: legacy]",
         "\"OLD CO\";legacy"},
        {"QuorvelExport.exe", "SELECT * FROM PROFILE", "Quorvel Export V5 - OLD CO [Remark: legacy]",
         "\"OLD CO\";legacy"},
    };
    for (const auto& c : cases) {
        // Cleared and logged afresh for each case, so CallsOf sees only the single profile query
        // made by this case's window. The window is destroyed at the end of each iteration.
        THostDiagnostics::Instance().Reset();
        THostDiagnostics::Instance().SetLogging(true);
        auto fm = MakeMain(c.edition);
        EXPECT_EQ(fm->Caption(), c.caption) << c.edition;
        EXPECT_EQ(fm->ProfileLine(), c.line) << c.edition;
        EXPECT_EQ(fm->BuildNo(), Variant(int32_t(776)));
        EXPECT_EQ(fm->Edition(), c.edition);
        auto calls = THostDiagnostics::Instance().CallsOf("DBManager.Execute");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].args.at(0), c.query);
        EXPECT_EQ(fmMain(), fm.get());
        EXPECT_EQ(fm->edApplicationMessage->Caption(), "Quorvel Export V5");
        EXPECT_EQ(fm->actAbout->Caption(), "&About Quorvel Export V5...");
    }
    // After every window has been destroyed, no dialog was shown and the main-form pointer has
    // been cleared.
    EXPECT_TRUE(script_->Shown().empty());
    EXPECT_EQ(fmMain(), nullptr);
}

TEST_F(MainWindowTest, NullCompanyNameAndRemarkStillReachTheBuildNumber) {
    // NULL name and remark become empty text. The caption keeps both spaces around the empty name,
    // and the profile line is the separator alone. The build number is still read afterwards.
    Sql("UPDATE SY_PROFILE SET CompanyName = NULL, Remark = NULL;");
    UseSettings(448);
    auto fm = MakeMain();
    EXPECT_EQ(fm->Caption(), "Quorvel Export V5 -  [Remark: ]");
    EXPECT_EQ(fm->ProfileLine(), ";");
    EXPECT_EQ(fm->BuildNo(), Variant(int32_t(448)));
    EXPECT_TRUE(script_->Shown().empty());
}

TEST_F(MainWindowTest, AFailingProfileQueryIsShownAndTheWindowStays) {
    UseSettings(776);
    // The first DBManager.Execute call fails, so the profile query raises the error. The test
    // expects one error dialog carrying the failure text, while construction goes on. The caption
    // is not rebuilt from the profile, BuildNo stays empty and the warning timer still runs.
    THostDiagnostics::Instance().FailOn("DBManager.Execute", 1, "Table SY_PROFILE is locked");
    auto fm = MakeMain();
    ASSERT_EQ(script_->Shown().size(), 1u);
    EXPECT_EQ(script_->Shown()[0].Type, TMsgDlgType::mtError);
    EXPECT_NE(script_->Shown()[0].Text.find("Table SY_PROFILE is locked"), std::string::npos);
    EXPECT_EQ(fm->Caption(), "Quorvel Export V2 - ");
    EXPECT_TRUE(fm->BuildNo().IsEmpty());
    EXPECT_TRUE(fm->Timer->Enabled());
}

TEST_F(MainWindowTest, GatedCommandsAtBuild439And440) {
    bool opened = false;
    // Each factory sets opened, so a case can tell whether the command reached window creation or
    // was refused before it.
    RegisterExportWindow(TExportWindowKind::GL, [&](TComponent* owner) {
        opened = true;
        return MakeChild(owner, "GL", nullptr);
    });
    RegisterExportWindow(TExportWindowKind::Documents, [&](TComponent* owner) {
        opened = true;
        return MakeChild(owner, "Docs", nullptr);
    });
    struct TCase {
        int buildNo;
        void (TfmMain::*action)();
        std::string caption;
        std::string moduleCode; // after the action
        bool opens;
    } cases[] = {
        {439, &TfmMain::actGLExecute, "GL Documents...", "", false},
        {439, &TfmMain::actPHExecute, "Purchase Documents...", "PH", false},
        {440, &TfmMain::actGLExecute, "GL Documents...", "", true},
        {440, &TfmMain::actPHExecute, "Purchase Documents...", "PH", true},
        {439, &TfmMain::actSLExecute, "Sales Documents...", "SL", true}, // not gated
    };
    // Settings are applied and a new window is built in each case, and the captured dialogs are
    // cleared so that only this case's refusal is counted.
    for (const auto& c : cases) {
        UseSettings(c.buildNo);
        script_->Clear();
        opened = false;
        auto fm = MakeMain();
        (fm.get()->*c.action)();
        // Caption and module code are set even when the command is refused. PH records its module
        // at 439, while GL never has one.
        EXPECT_EQ(fm->ChildCaption(), c.caption) << c.buildNo;
        EXPECT_EQ(fm->ModuleCode(), c.moduleCode) << c.buildNo;
        EXPECT_EQ(opened, c.opens) << c.buildNo << " " << c.caption;
        EXPECT_EQ(fm->MDIChildren().size(), c.opens ? 1u : 0u);
        if (c.opens) {
            EXPECT_TRUE(script_->Shown().empty());
        } else {
            ASSERT_EQ(script_->Shown().size(), 1u);
            EXPECT_EQ(script_->Shown()[0].Type, TMsgDlgType::mtInformation);
            // The refusal text is compared exactly, including its carriage returns and tab.
            EXPECT_EQ(script_->Shown()[0].Text, "       Your Quorvel Version is 439.\r\t  This function only "
                                                "available in \rQuorvel Version 3.5.88(440) and Above.");
        }
    }
}

TEST_F(MainWindowTest, CommandsOfWindowsNotInTheProgramStayDisabled) {
    UseSettings(776);
    auto fm = MakeMain();
    // UpdateActions runs the update handlers. Without it, Enabled would still hold its design-time
    // value rather than reflect which export windows are registered.
    fm->ActionList1->UpdateActions();
    for (TAction* a :
         {fm->actGL, fm->actARDoc, fm->actSL, fm->actPH, fm->actSTBOM, fm->actFastExport, fm->actOptions})
        EXPECT_FALSE(a->Enabled()) << a->Name();
    EXPECT_TRUE(fm->actAbout->Enabled());
    EXPECT_TRUE(fm->actCloseAll->Enabled());
    // Registering only the Documents kind enables the four document commands, while GL stays off
    // because its own kind is still unregistered.
    RegisterExportWindow(TExportWindowKind::Documents,
                         [](TComponent* owner) { return MakeChild(owner, "D", nullptr); });
    fm->ActionList1->UpdateActions();
    for (TAction* a : {fm->actARDoc, fm->actAPDoc, fm->actSL, fm->actPH})
        EXPECT_TRUE(a->Enabled()) << a->Name();
    EXPECT_FALSE(fm->actGL->Enabled());
    // A module code survives an action that has none of its own.
    fm->actARDocExecute();
    fm->actFastExportExecute();
    EXPECT_EQ(fm->ChildCaption(), "Fast Export...");
    EXPECT_EQ(fm->ModuleCode(), "AR");
}

TEST_F(MainWindowTest, LoginRefusedShowsTheMessageAndEndsTheProgram) {
    // A logged-out host is refused during construction. Exactly one information message appears
    // and the application is marked terminated. The window still exists but has no profile line,
    // gate message or build number.
    UseSettings(776, true);
    auto fm = MakeMain();
    EXPECT_EQ(script_->Texts(), std::vector<std::string>{"Please Login the Quorvel First"});
    EXPECT_EQ(script_->Shown()[0].Type, TMsgDlgType::mtInformation);
    EXPECT_TRUE(Application().Terminated());
    EXPECT_EQ(fm->Caption(), "Quorvel Export V2 - ");
    EXPECT_TRUE(fm->ProfileLine().empty());
    EXPECT_TRUE(fm->GateMessage().empty());
    EXPECT_TRUE(fm->BuildNo().IsEmpty());
}

TEST_F(MainWindowTest, NoHostObjectEndsTheProgramWithTheError) {
    // With the host class unregistered, creating the host object fails during construction. The
    // error is shown as it is and the application terminates.
    UnregisterProgID(HostProgID);
    auto fm = MakeMain();
    ASSERT_EQ(script_->Shown().size(), 1u);
    EXPECT_EQ(script_->Shown()[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(script_->Shown()[0].Text, "Invalid class string");
    EXPECT_TRUE(Application().Terminated());
    EXPECT_TRUE(fm->GateMessage().empty());
}

TEST_F(MainWindowTest, WarningTimerEndsShownAfterTick61) {
    UseSettings(776);
    auto fm = MakeMain();
    // Tag counts the ticks. It starts at 0 so the first tick makes it 1.
    EXPECT_EQ(fm->Timer->Interval(), 500);
    EXPECT_TRUE(fm->Timer->Enabled());
    EXPECT_EQ(fm->Timer->Tag, 0);
    for (int tick = 1; tick <= 60; ++tick) {
        fm->TimerTimer();
        // Odd ticks hide the warning and even ticks show it, so after tick 60 it is visible.
        ASSERT_EQ(fm->lbWarning->isHidden(), tick % 2 == 1) << tick;
    }
    EXPECT_TRUE(fm->Timer->Enabled());
    // The label is hidden by hand before tick 61, so the test proves that the last tick shows the
    // warning whatever state the blinking left. The same tick disables and stops the timer.
    fm->lbWarning->hide();
    fm->TimerTimer();
    EXPECT_EQ(fm->Timer->Tag, 61);
    EXPECT_FALSE(fm->Timer->Enabled());
    EXPECT_FALSE(fm->Timer->Running());
    EXPECT_FALSE(fm->lbWarning->isHidden());
    EXPECT_FALSE(fm->Label1->isHidden());
}

TEST_F(MainWindowTest, WorkingDateFollowsTheComboOnlyForDatesThatParse) {
    UseSettings(776);
    auto fm = MakeMain();
    // The working date starts as today, and the combo shows it in the same text form that
    // DateToStr gives.
    EXPECT_EQ(fm->WorkingDate(), Date());
    EXPECT_EQ(fm->dxbdcWoringDate->Text(), DateToStr(Date()));
    struct TCase {
        const char* text;
        TDateTime expected;
    } cases[] = {
        {"05/01/2019", EncodeDate(2019, 1, 5)},  {"31/02/2019", EncodeDate(2019, 1, 5)},
        {"abc", EncodeDate(2019, 1, 5)},         {"", EncodeDate(2019, 1, 5)},
        {"29/02/2024", EncodeDate(2024, 2, 29)},
    };
    for (const auto& c : cases) {
        fm->dxbdcWoringDate->Edit()->setText(c.text);
        // The text is applied only on editingFinished, so setting it alone would not change the
        // working date.
        emit fm->dxbdcWoringDate->Edit()->editingFinished();
        EXPECT_EQ(fm->WorkingDate(), c.expected) << c.text;
    }
    fm->dxbdcWoringDate->PickDate(2026, 7, 4);
    EXPECT_EQ(fm->WorkingDate(), EncodeDate(2026, 7, 4));
}

TEST_F(MainWindowTest, EnterInTheWorkingDateCalendarPicksTheHighlightedDayAndClosesIt) {
    // Keyboard navigation is switched on, which makes Enter able to move focus between fields. The
    // last check shows that the calendar's Enter did not reach the child window.
    TKeyboardNavigationOn navigation;
    auto fm = MakeMain();
    // An export window behind, its focus in its first field.
    TForm* child = MakeChild(fm.get(), "Child", nullptr);
    auto* layout = new QVBoxLayout(child->Client());
    auto* first = new QLineEdit(child->Client());
    layout->addWidget(first);
    layout->addWidget(new QLineEdit(child->Client()));
    child->Show();
    first->setFocus();
    QApplication::setActiveWindow(fm.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(fm.get()));

    // The user types a date; the calendar opens on it.
    QLineEdit* edit = fm->dxbdcWoringDate->Edit();
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    QTest::keyClicks(edit, "05/01/2026");
    auto* drop = fm->findChild<QToolButton*>("DateDropDown");
    ASSERT_NE(drop, nullptr);
    bool shown = false, closedByEnter = false;
    // The poll starts before the click so that it keeps running inside any event loop the pop-up
    // opens. It stops after 5 s if no calendar appears.
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (popup && popup->isVisible() && popup->findChild<QCalendarWidget*>()) {
            poll.stop();
            shown = true;
            // The keys go to the pop-up, as the system delivers them.
            QTest::keyClick(popup->windowHandle(), Qt::Key_Right); // the next day
            QTest::keyClick(popup->windowHandle(), Qt::Key_Return);
            // Visibility is read before close() is called, so the test shows that Return alone
            // closed the pop-up.
            closedByEnter = !popup->isVisible();
            popup->close();
        } else if (clock.elapsed() > 5000) {
            poll.stop();
        }
    });
    poll.start(10);
    QTest::mouseClick(drop, Qt::LeftButton);
    QCoreApplication::processEvents();

    EXPECT_TRUE(shown);
    EXPECT_TRUE(closedByEnter);
    EXPECT_EQ(fm->WorkingDate(), EncodeDate(2026, 1, 6));
    EXPECT_EQ(fm->dxbdcWoringDate->Text(), "06/01/2026");
    EXPECT_EQ(child->ActiveControl(), first) << "Enter moved the focus in the window behind";
}

TEST_F(MainWindowTest, CloseAllAsksTheLastChildFirst) {
    UseSettings(776);
    auto fm = MakeMain();
    // With no children open, the command does nothing and raises nothing.
    fm->actCloseAllExecute(); // nothing open: nothing happens
    std::vector<std::string> closed;
    for (const char* caption : {"first", "second", "third"})
        MakeChild(fm.get(), caption, &closed)->Show();
    ASSERT_EQ(fm->MDIChildren().size(), 3u);
    fm->actCloseAllExecute();
    // Children are asked in reverse order of creation, from the last one back to the first.
    EXPECT_EQ(closed, (std::vector<std::string>{"third", "second", "first"}));
    // caFree deletes each child later. Posted deferred deletes must run before MDIChildren reports
    // the list empty.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(fm->MDIChildren().empty());
}

TEST_F(MainWindowTest, WindowListChecksTheActiveChildAndShowsTheChosenOne) {
    UseSettings(776);
    auto fm = MakeMain();
    TForm* a = MakeChild(fm.get(), "A", nullptr);
    TForm* b = MakeChild(fm.get(), "B", nullptr);
    a->Show();
    b->Show();
    fm->dxBarListWindows->Items().AddObject("A", a);
    fm->dxBarListWindows->Items().AddObject("B", b);
    fm->dxBarListWindowsGetData();
    // B was shown last and so is the active child. GetData checks its index, 1.
    EXPECT_EQ(fm->dxBarListWindows->ItemIndex(), 1);
    // Choosing an entry activates the child stored as its object. Once the list is empty, the
    // index becomes -1.
    fm->dxBarListWindows->Choose(0);
    EXPECT_EQ(fm->ActiveMDIChild(), a);
    fm->dxBarListWindowsGetData();
    EXPECT_EQ(fm->dxBarListWindows->ItemIndex(), 0);
    fm->dxBarListWindows->Items().Clear();
    fm->dxBarListWindowsGetData();
    EXPECT_EQ(fm->dxBarListWindows->ItemIndex(), -1);
}

TEST_F(MainWindowTest, HintAndLockIndicators) {
    UseSettings(776);
    auto fm = MakeMain();
    Application().SetHint("Export the selected documents");
    // A non-empty hint replaces the status message, and an empty hint restores the application
    // title.
    EXPECT_EQ(fm->edApplicationMessage->Caption(), "Export the selected documents");
    Application().SetHint("");
    EXPECT_EQ(fm->edApplicationMessage->Caption(), "Quorvel Export V5");
    // Offscreen there is no keyboard to ask: both locks read as off and their indicators grey.
    fm->dxbs_NumLock->SetEnabled(true);
    fm->dxbs_CapsLock->SetEnabled(true);
    fm->AppEventIdle();
    EXPECT_EQ(fm->dxbs_NumLock->Enabled(), IsKeyToggled(VK_NUMLOCK));
    EXPECT_EQ(fm->dxbs_CapsLock->Enabled(), IsKeyToggled(VK_CAPITAL));
}

TEST_F(MainWindowTest, SqlWaitCursorIsPutBackOnlyWhenItStillStands) {
    UseSettings(776);
    auto fm = MakeMain();
    Screen().SetCursor(crDefault);
    TCursor during = crDefault;
    // The callback runs under crSQLWait. Afterwards the cursor is put back to what it was.
    fm->RunWithSQLWaitCursor([&] { during = Screen().Cursor(); });
    EXPECT_EQ(during, crSQLWait);
    EXPECT_EQ(Screen().Cursor(), crDefault);

    // The exception passes through to the caller, and the cursor is still restored.
    EXPECT_THROW(fm->RunWithSQLWaitCursor([] { throw Exception("boom"); }), Exception);
    EXPECT_EQ(Screen().Cursor(), crDefault);

    // The wait cursor is put back only when crSQLWait is still showing and the cursor before was
    // crDefault. Otherwise the cursor is left as the callback or the previous state set it.
    fm->RunWithSQLWaitCursor([] { Screen().SetCursor(crHourGlass); });
    EXPECT_EQ(Screen().Cursor(), crHourGlass); // someone else's cursor stays
    Screen().SetCursor(crHourGlass);
    fm->RunWithSQLWaitCursor([] {});
    EXPECT_EQ(Screen().Cursor(), crSQLWait); // not the default before: left as it is
    // Screen is shared across tests, so the default cursor is restored for the tests that follow.
    Screen().SetCursor(crDefault);
}

TEST_F(MainWindowTest, MenuBarEntriesAndTheBomCommandOnNoMenu) {
    UseSettings(776);
    auto fm = MakeMain();
    TBar* menu = fm->dxBarManager1->FindBar("Main Menu");
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> entries;
    // Top-level entries, in order. Fast Export appears both here and as the third Tools entry,
    // where it starts a new group.
    for (const auto& link : menu->Links())
        entries.push_back(link.Item->Caption());
    EXPECT_EQ(entries,
              (std::vector<std::string>{"&File", "&GL", "&Customer", "S&upplier", "&Sales", "&Purchase",
                                        "St&ock", "&Tools", "Fast &Export...", "&Window", "&Help"}));
    auto* tools = dynamic_cast<TBarSubItem*>(menu->Links()[7].Item);
    ASSERT_NE(tools, nullptr);
    ASSERT_EQ(tools->Links().size(), 3u);
    EXPECT_EQ(tools->Links()[2].Item->Caption(), "Fast &Export...");
    EXPECT_TRUE(tools->Links()[2].BeginGroup);

    TBarItem* bom = nullptr;
    // The BOM command exists in the Stock category but sits on no bar.
    for (TBarItem* item : fm->dxBarManager1->CategoryItems("Stock"))
        if (item->Caption() == "Stock &BOM Document")
            bom = item;
    ASSERT_NE(bom, nullptr);
    EXPECT_FALSE(fm->dxBarManager1->IsOnBar(bom));
    TBar* custom = fm->dxBarManager1->FindBar("Custom 1");
    ASSERT_NE(custom, nullptr);
    // It can be placed on the custom bar, while placing it on the Status bar throws EBarError.
    fm->dxBarManager1->PlaceOnBar(bom, *custom);
    EXPECT_TRUE(fm->dxBarManager1->IsOnBar(bom));
    EXPECT_THROW(fm->dxBarManager1->PlaceOnBar(bom, *fm->dxBarManager1->FindBar("Status")), EBarError);
}

} // namespace
