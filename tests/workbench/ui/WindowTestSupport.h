#pragma once
// The ground the export window tests stand on: a demo company with the host over it, the framework
// started, the window's command registered, and the real main window answered by a modal script.

#include "framework/FWCommon.h"
#include "framework/FileCtrlEx.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/Application.h"
#include "tests/host/HostTestSupport.h"
#include "tests/support/ArchiveReader.h"
#include "tests/support/KeyboardNavigation.h"
#include "tests/support/ScriptedModalService.h"
#include "workbench/Workbench.Definitions.h"
#include "workbench/export/Export.Pipeline.h"
#include "workbench/lookups/dmSQLUnit.h"
#include "workbench/windows/fmARAPSLPHUnit.h"
#include "workbench/windows/fmFastExportUnit.h"
#include "workbench/windows/fmGLUnit.h"
#include "workbench/windows/fmMainUnit.h"
#include "workbench/windows/fmMaintainARAPUnit.h"
#include "workbench/windows/fmMaintainUnit.h"
#include "workbench/windows/fmSTItemUnit.h"
#include "workbench/windows/fmStockUnit.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWheelEvent>
#include <qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The options store the windows read, beside the test program.
inline std::filesystem::path StorePath() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Common" / "QuorvelExportOptions";
}

// An options store with no default path and the export status on or off.
inline std::string OptionsStore(bool withStatus) {
    return std::string(R"(<?xml version="1.0" standalone="yes"?>
<DATAPACKET Version="2.0"><METADATA><FIELDS>
<FIELD attrname="SEQ" fieldtype="i4"/><FIELD attrname="TYPE" fieldtype="string" WIDTH="10"/>
<FIELD attrname="DESCRIPTION" fieldtype="string" WIDTH="200"/>
<FIELD attrname="CONTENT" fieldtype="bin.hex" SUBTYPE="Binary"/>
</FIELDS><PARAMS/></METADATA><ROWDATA>
<ROW SEQ="1" TYPE="String" DESCRIPTION="DefaultPath" CONTENT=""/>
<ROW SEQ="2" TYPE="String" DESCRIPTION="WithStatus" CONTENT=")") +
           (withStatus ? "VHJ1ZQ==" : "RmFsc2U=") + R"("/>
</ROWDATA></DATAPACKET>
)";
}

// Writes the options store for one test and puts back whatever stood there before.
class TOptionsStoreGuard {
public:
    TOptionsStoreGuard() {
        if (std::filesystem::exists(StorePath()))
            old_ = ReadFileBytes(StorePath());
    }
    ~TOptionsStoreGuard() {
        if (old_)
            WriteFileBytes(StorePath(), *old_);
        else
            std::filesystem::remove(StorePath());
    }
    TOptionsStoreGuard(const TOptionsStoreGuard&) = delete;
    TOptionsStoreGuard& operator=(const TOptionsStoreGuard&) = delete;

    void Write(const std::string& text) {
        std::filesystem::create_directories(StorePath().parent_path());
        WriteFileBytes(StorePath(), text);
    }

private:
    std::optional<std::string> old_;
};

// What a window fixture starts: the window's command, and the main window it opens from.
struct TWindowSetup {
    TExportWindowKind Kind{};
    std::function<void()> RegisterWindow{}; // empty: no command registered
    const char* Edition = EditionV5;        // nullptr: each test makes the main window itself
    bool Lookups = true;                    // a lookup data module beside the main window
    bool Keyboard = false;                  // keyboard navigation's controllers, as the program has them
};

class TWindowFixture : public THostFixture {
protected:
    explicit TWindowFixture(TWindowSetup setup) : setup_(std::move(setup)) {}

    void SetUp() override {
        THostFixture::SetUp();
        // Windows write the store as they go: whatever stood there is put back after the test.
        store_.emplace();
        PrepareCompany();
        InitializeFWCommon();
        if (setup_.Keyboard)
            InitializeKeyboardNavigation();
        if (setup_.RegisterWindow)
            setup_.RegisterWindow();
        if (setup_.Edition)
            MakeMain(setup_.Edition);
    }
    void TearDown() override {
        // The folders of the test's exports go before the test's own folder does.
        WaitForFolderRemovals();
        Application().SetMainForm(nullptr); // no later test may find a freed main form
        main_.reset();
        dm_.reset();
        store_.reset();
        if (setup_.RegisterWindow)
            UnregisterExportWindow(setup_.Kind);
        if (setup_.Keyboard)
            FinalizeKeyboardNavigation();
        FinalizeFWCommon();
        THostFixture::TearDown();
    }
    // Changes to the company file before the program starts over it.
    virtual void PrepareCompany() {}

    // A fresh main window of the edition, with its lookup data module when the fixture has one.
    void MakeMain(const char* edition) {
        Application().SetMainForm(nullptr);
        main_.reset();
        dm_.reset();
        main_ = std::make_unique<TfmMain>(nullptr, edition);
        Application().SetMainForm(main_.get());
        main_->show();
        if (setup_.Lookups) {
            dm_ = std::make_unique<TdmSQL>();
            dm_->HostBuildNumber = [this] { return main_->BuildNo().AsInteger(); };
        }
    }

    // Opens a window through one of the main window's commands.
    template <class TWindow> TWindow* OpenBy(void (TfmMain::*command)()) {
        size_t before = main_->MDIChildren().size();
        (main_.get()->*command)();
        auto children = main_->MDIChildren();
        EXPECT_EQ(children.size(), before + 1);
        return children.size() > before ? dynamic_cast<TWindow*>(children.back()) : nullptr;
    }

    void WriteStore(const std::string& text = OptionsStore(true)) { store_->Write(text); }

    // The archive an export of the records the query names gives: Profile.txt and each name cleaned.
    std::set<std::string> ArchiveOf(const std::string& sql) {
        std::set<std::string> names = {"Profile.txt"};
        for (const std::string& name : Column(sql))
            names.insert(RemoveInvalidFileNameChars(name));
        return names;
    }

    TScopedModalScript script_;
    std::unique_ptr<TfmMain> main_;
    std::unique_ptr<TdmSQL> dm_;

private:
    TWindowSetup setup_;
    std::optional<TOptionsStoreGuard> store_;
};

// Clicks an entry of the main window's menu bar: a command standing on the bar itself when entry is
// empty, else the entry of the menu that a click on the bar opens.
inline void ChooseFromMenu(QWidget* main, const QString& menu, const QString& entry = {}) {
    auto* bar = main->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QAction* top = nullptr;
    for (QAction* a : bar->actions())
        if (a->text() == menu)
            top = a;
    ASSERT_NE(top, nullptr) << menu.toStdString();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
    if (entry.isEmpty())
        return;
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    for (QAction* a : popup->actions())
        if (a->text() == entry) {
            QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(a).center());
            return;
        }
    FAIL() << "no entry " << entry.toStdString();
}

// Notches of the mouse wheel (up when positive) over the middle of a widget, delivered to what
// stands there as the system delivers it: spontaneous, through the application's message hook.
inline void WheelOver(QWidget* widget, int notches) {
    const QPoint at = widget->rect().center();
    QWidget* under = widget->childAt(at) ? widget->childAt(at) : widget;
    const QPointF local = under->mapFrom(widget, at);
    for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent wheel(local, under->mapToGlobal(local), QPoint(), QPoint(0, notches > 0 ? 120 : -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(under, &wheel);
        QCoreApplication::processEvents();
    }
}

// Ticks only these Fast Export jobs.
inline void TickOnlyJobs(TfmFastExport& fm, const std::set<std::string>& bizObjects) {
    fm.ClearAll1Click();
    for (const std::string& b : bizObjects) {
        ASSERT_TRUE(fm.cdsMain.Locate("BIZOBJECT", b)) << b;
        fm.cdsMain.Edit();
        fm.cdsMain.FieldByName("CHECKED")->SetAsString("T");
        fm.cdsMain.Post();
    }
}

// The folder a failed export kept its files in, as its error names it; empty when it names none.
inline std::string KeptFolder(const std::string& error) {
    const std::string kept = "kept in ";
    const size_t at = error.find(kept);
    return at == std::string::npos ? std::string() : error.substr(at + kept.size());
}

// Runs an action with the host's call log on.
inline void WithHostLog(const std::function<void()>& action) {
    THostDiagnostics::Instance().SetLogging(true);
    action();
    THostDiagnostics::Instance().SetLogging(false);
}

// The parameters the report got, by name, in the order they were found.
inline std::vector<std::string> ReportParamNames() {
    std::vector<std::string> names;
    for (const THostCall& call : THostDiagnostics::Instance().Calls()) {
        if (call.member == "RptObject.CalculateReport")
            break;
        if (call.member == "Params.Find" && !call.args.empty())
            names.push_back(call.args[0]);
    }
    return names;
}

// The value the report's parameter was given: the write that follows its Params.Find.
inline std::string SentValue(const std::string& name) {
    auto calls = THostDiagnostics::Instance().Calls();
    for (size_t i = 0; i + 1 < calls.size(); ++i)
        if (calls[i].member == "Params.Find" && !calls[i].args.empty() && calls[i].args[0] == name &&
            calls[i + 1].member.rfind("Param.", 0) == 0 && !calls[i + 1].args.empty())
            return calls[i + 1].args.back();
    return "<not sent>";
}

// Every export window's command, with keyboard navigation as the program starts it (the documents
// window's registration switches it on).
inline void RegisterExportWindows() {
    RegisterDocumentsWindow();
    RegisterGLWindow();
    RegisterStockBOMWindow();
    RegisterStockItemWindow();
    RegisterMasterFilesWindow();
    RegisterCustomerSupplierMastersWindow();
    RegisterFastExportWindow();
}

// A window fixture with every export window's command registered.
class TAllWindowsFixture : public TWindowFixture {
protected:
    // keyboard: keyboard navigation's controllers as the program has them.
    explicit TAllWindowsFixture(bool keyboard = false)
        : TWindowFixture({.Kind = TExportWindowKind::Documents,
                          .RegisterWindow = RegisterExportWindows,
                          .Keyboard = keyboard}) {}
    void TearDown() override {
        // The documents window's command goes with the fixture's own kind.
        for (TExportWindowKind kind :
             {TExportWindowKind::GL, TExportWindowKind::StockBOM, TExportWindowKind::StockItemMasters,
              TExportWindowKind::MasterFiles, TExportWindowKind::CustomerSupplierMasters,
              TExportWindowKind::FastExport})
            UnregisterExportWindow(kind);
        TWindowFixture::TearDown();
    }
};

// Every export window's command over keyboard navigation made as the program's start-up makes it,
// before the registrations switch it on, with the main window active for the keys.
class TKeyboardWindowsFixture : public TAllWindowsFixture {
protected:
    void SetUp() override {
        InitializeKeyboardNavigation();
        TAllWindowsFixture::SetUp();
        WriteStore();
        main_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
    }
    void TearDown() override {
        TAllWindowsFixture::TearDown();
        FinalizeKeyboardNavigation();
    }
    // Opens the window by the main window's command and brings it to the front.
    template <typename TWindow> TWindow* Open(void (TfmMain::*command)()) {
        auto* fm = OpenBy<TWindow>(command);
        if (fm) {
            fm->BringToFront();
            QCoreApplication::processEvents();
        }
        return fm;
    }
};
