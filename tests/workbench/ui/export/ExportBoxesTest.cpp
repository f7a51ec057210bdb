// The shared export boxes, the wait pop-ups and the Export button's road.

#include "workbench/export/Export.Road.h"
#include "workbench/export/Workbench.Popups.h"
#include "workbench/export/fmProgressBarStatusUnit.h"
#include "workbench/export/fmProgressBarUnit.h"
#include "workbench/windows/fmARAPSLPHState.h"

#include "framework/FWCommon.h"
#include "platform/ui/Application.h"
#include "tests/host/HostTestSupport.h"
#include "tests/support/KeyboardNavigation.h"
#include "tests/support/ScriptedModalService.h"
#include "tests/support/TempFolder.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <utility>

namespace {

TEST(ZipProgressBox, ShowsProgressAndAnswersCancel) {
    TfrmProgress box;
    EXPECT_FALSE(box.Cancelled());
    EXPECT_EQ(box.BtnOk->text(), "&Cancel");
    struct {
        double progress;
        TZipProgressPhase phase;
        bool pressCancel;
        int value;
        bool visible;
        bool cancel;
    } steps[] = {
        {0, TZipProgressPhase::Start, false, 0, true, false},
        {42.6, TZipProgressPhase::Process, false, 43, true, false},
        {150, TZipProgressPhase::Process, true, 100, true, true},
        {100, TZipProgressPhase::End, false, 100, false, true},
    };
    for (const auto& s : steps) {
        if (s.pressCancel)
            box.BtnOk->click();
        bool cancel = false;
        box.XMLZipForgeOverallProgress(s.progress, s.phase, cancel);
        // The shown bar follows at the progress pace, in 100 ms at the latest.
        EXPECT_TRUE(QTest::qWaitFor([&] { return box.gOverall->value() == s.value; }, 1000)) << s.progress;
        EXPECT_EQ(box.isVisible(), s.visible) << s.progress;
        EXPECT_EQ(cancel, s.cancel) << s.progress;
    }
    box.ResetCancel();
    bool cancel = true;
    box.XMLZipForgeOverallProgress(10, TZipProgressPhase::Start, cancel);
    EXPECT_FALSE(cancel);
}

TEST(RecordProgressBox, FollowsTheLoop) {
    TfmProgressBar box;
    EXPECT_EQ(box.Caption(), "Compressing Files...");
    EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
    box.ShowProgress("Export Invoice No : IV-1", 7, 3);
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.Caption(), "Export Invoice No : IV-1");
    EXPECT_EQ(box.gOverall->maximum(), 7);
    EXPECT_EQ(box.gOverall->value(), 3);
    EXPECT_EQ(box.gOverall->width(), 280);
}

TEST(WaitPopups, MadeOnFirstUseKeptUntilFreed) {
    ShowWaitMessage("Please wait...", "Getting Information...");
    QWidget* wait = WaitMessageBox();
    ASSERT_NE(wait, nullptr);
    ShowWaitMessage("Still", "More");
    EXPECT_EQ(WaitMessageBox(), wait);
    // The last call's caption and text, at the progress pace.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return wait->windowTitle() == "Still" && WaitMessageText() == "More"; }, 1000));
    EXPECT_EQ(wait->size(), QSize(300, 80));
    EXPECT_TRUE(wait->windowFlags() & Qt::WindowStaysOnTopHint);
    FreeWaitMessage();
    EXPECT_EQ(WaitMessageBox(), nullptr);

    for (int i = 1; i <= 5; ++i)
        ShowProgressPopup("Loading", 5, i);
    ASSERT_NE(ProgressPopupBox(), nullptr);
    EXPECT_EQ(ProgressPopupBox()->findChildren<QProgressBar*>().size(), 1);
    // The last call's position, at the progress pace.
    EXPECT_TRUE(QTest::qWaitFor([] { return ProgressPopupBar()->value() == 5; }, 1000));
    EXPECT_EQ(ProgressPopupBox()->size(), QSize(300, 80));
    FreeProgressPopup();
    EXPECT_EQ(ProgressPopupBox(), nullptr);
    EXPECT_EQ(ProgressPopupBar(), nullptr);
}

TEST(ExportBoxes, ShownInTheMiddleOfTheMainWindow) {
    QWidget main;
    main.setGeometry(310, 170, 820, 610);
    main.show();
    Application().SetMainForm(&main);
    TfmProgressBar records;
    TfrmProgress zip;
    auto expectCentred = [&main](QWidget* box, const char* name) {
        ASSERT_NE(box, nullptr) << name;
        EXPECT_TRUE(box->isVisible()) << name;
        const QPoint offset = box->frameGeometry().center() - main.frameGeometry().center();
        EXPECT_LE(offset.manhattanLength(), 2) << name << " is off by " << offset.x() << "," << offset.y();
    };
    // Each box in turn, and again once the main window has moved.
    for (const QPoint& at : {QPoint(310, 170), QPoint(40, 420)}) {
        SCOPED_TRACE(at.x());
        main.move(at);
        ShowWaitMessage("Please wait...", "Getting Information...");
        expectCentred(WaitMessageBox(), "wait box");
        FreeWaitMessage();
        ShowProgressPopup("Loading", 5, 1);
        expectCentred(ProgressPopupBox(), "progress pop-up");
        FreeProgressPopup();
        records.ShowProgress("Export Invoice No : IV-1", 7, 3);
        expectCentred(&records, "record progress box");
        records.hide();
        bool cancel = false;
        zip.XMLZipForgeOverallProgress(0, TZipProgressPhase::Start, cancel);
        expectCentred(&zip, "zip-progress box");
        zip.XMLZipForgeOverallProgress(100, TZipProgressPhase::End, cancel);
    }
    Application().SetMainForm(nullptr);
}

class ExportRoad : public THostFixture {
protected:
    void SetUp() override {
        THostFixture::SetUp();
        InitializeFWCommon();
        app_ = App();
        archive_ = dir_ + "/road.zip";
    }
    void TearDown() override {
        FreeWaitMessage();
        WaitForFolderRemovals();
        FinalizeFWCommon();
        THostFixture::TearDown();
    }
    std::unique_ptr<TExportRun> Prepare() {
        EXPECT_NE(WaitMessageBox(), nullptr); // the wait box stands while the report runs
        TDocReportInput in;
        in.ModuleCode = "AR";
        in.BuildNo = TariffBuildNo;
        std::string listing = CalculateReportListing(app_, "Customer.IV.RO", BuildDocReportParams(in));
        TListingExport::TOptions o;
        o.BizObject = "AR_IV";
        o.DocTypeText = "Customer Invoice";
        o.Edition = "QuorvelExportV5.exe";
        o.WithStatus = true;
        return std::make_unique<TListingExport>(app_, std::move(listing), o);
    }
    // The road with the save dialog as the script answers it and Prepare as its report step;
    // prepared tells whether the road went as far as the report.
    std::optional<TExportResult> RunRoad(const TAutoObject& host, bool& prepared) {
        return RunExportRoad(
            [&] {
                prepared = true;
                return Prepare();
            },
            MakeExportFeedback(records_, zip_), "Demo", {}, host);
    }
    int64_t Marked() { return Count("SELECT COUNT(*) FROM AR_IV WHERE UDF_Exported='T'"); }
    // The same straight from another company's file.
    int64_t Marked(const std::string& company) {
        const std::string kept = std::exchange(db_, company);
        const int64_t marked = Marked();
        db_ = kept;
        return marked;
    }

    TAutoObject app_;
    std::string archive_;
    TfmProgressBar records_;
    TfrmProgress zip_;
};

TEST_F(ExportRoad, DialogCancelDoesNothing) {
    TScopedModalScript script;
    script->AnswerFileDialog(std::nullopt);
    bool prepared = false;
    auto result = RunRoad(TAutoObject(), prepared);
    EXPECT_FALSE(result);
    EXPECT_FALSE(prepared);
    EXPECT_TRUE(script->Shown().empty());
    ASSERT_EQ(script->FileDialogs().size(), 1u);
    EXPECT_EQ(script->FileDialogs()[0].Filter, "Zip files (*.zip)|*.ZIP");
    EXPECT_EQ(script->FileDialogs()[0].DefaultExt, "zip");
}

TEST_F(ExportRoad, CancelThenExportAgain) {
    TScopedModalScript script;
    const int64_t marked = Marked();
    // Cancel pressed while the archive is written: no archive, nothing marked, the user told.
    script->AnswerFileDialog(archive_);
    TExportFeedback fb = MakeExportFeedback(records_, zip_);
    TZipOverallProgressEvent boxHandler = fb.ZipProgress;
    fb.ZipProgress = [&](double p, TZipProgressPhase phase, bool& cancel) {
        if (phase == TZipProgressPhase::Process)
            zip_.BtnOk->click();
        boxHandler(p, phase, cancel);
    };
    auto first = RunExportRoad([&] { return Prepare(); }, fb, "Demo");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Outcome, TExportOutcome::Cancelled);
    EXPECT_FALSE(std::filesystem::exists(archive_));
    EXPECT_EQ(Marked(), marked);
    EXPECT_EQ(script->Texts(), std::vector<std::string>{SExportCancelled});
    EXPECT_FALSE(zip_.isVisible());
    EXPECT_FALSE(records_.isVisible());

    // The next archive starts with the flag cleared.
    script->Clear();
    script->AnswerFileDialog(archive_);
    auto second = RunExportRoad([&] { return Prepare(); }, MakeExportFeedback(records_, zip_), "Demo");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Outcome, TExportOutcome::Completed) << second->Message;
    EXPECT_TRUE(std::filesystem::exists(archive_));
    EXPECT_GT(Marked(), marked);
    EXPECT_EQ(script->Texts(), std::vector<std::string>{SExportSucceeded});
    EXPECT_EQ(WaitMessageBox(), nullptr);
}

TEST_F(ExportRoad, ReportFailureShowsErrorAndFreesWaitBox) {
    TScopedModalScript script;
    script->AnswerFileDialog(archive_);
    auto result = RunExportRoad([]() -> std::unique_ptr<TExportRun> { throw Exception("report broke"); },
                                MakeExportFeedback(records_, zip_), "Demo");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Outcome, TExportOutcome::Failed);
    ASSERT_EQ(script->Shown().size(), 1u);
    EXPECT_EQ(script->Shown()[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(script->Shown()[0].Text, "report broke");
    EXPECT_EQ(WaitMessageBox(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(archive_));
}

// A folder at the chosen name, or a link to one, can take no archive, and neither can a folder in
// which no file can be created: the road says so, naming the archive and the cause, before the
// report runs, so nothing but the company's file is asked of the host, and nothing is written or
// marked.
TEST_F(ExportRoad, AFolderAtTheChosenNameIsRefusedBeforeTheReport) {
    namespace fs = std::filesystem;
    const std::string temp = dir_ + "/tmp";
    fs::create_directories(temp);
    TEnvGuard tmp("TMPDIR", temp);
    fs::create_directories(dir_ + "/taken.zip");
    WriteFileBytes(dir_ + "/taken.zip/theirs.txt", "theirs");
    fs::create_directory_symlink(dir_ + "/taken.zip", dir_ + "/link.zip");
    WriteFileBytes(dir_ + "/file", "a file");
    TReadOnlyFolder readOnly(dir_ + "/ro");
    const auto listing = [](const std::string& folder) {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.insert(e.path().filename().string());
        return names;
    };
    const std::set<std::string> before = listing(dir_);
    const int64_t marked = Marked();
    THostDiagnostics& host = THostDiagnostics::Instance();
    host.SetLogging(true);
    struct {
        std::string chosen;
        std::string message;
    } cases[] = {
        {dir_ + "/taken.zip", "Could not write archive \"" + dir_ + "/taken.zip\": Is a directory"},
        {dir_ + "/link.zip", "Could not write archive \"" + dir_ + "/link.zip\": Is a directory"},
        {dir_ + "/ro/a.zip", "Could not create archive \"" + dir_ + "/ro/a.zip\": " + readOnly.Cause()},
        {dir_ + "/file/a.zip", "Could not create archive \"" + dir_ + "/file/a.zip\": Not a directory"},
        {dir_ + "/gone/a.zip",
         "Could not create archive \"" + dir_ + "/gone/a.zip\": No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        if (c.chosen == dir_ + "/ro/a.zip" && !readOnly.Ready()) {
            std::printf("Skipped the read-only folder: %s.\n", readOnly.Why().c_str());
            continue;
        }
        TScopedModalScript script;
        script->AnswerFileDialog(c.chosen);
        host.ClearCalls();
        bool prepared = false;
        auto result = RunRoad(app_, prepared);
        EXPECT_FALSE(result);
        EXPECT_FALSE(prepared);
        // Only the company's file is asked for, by its name and by the name its database opened.
        ASSERT_EQ(host.Calls().size(), 2u);
        EXPECT_EQ(host.Calls()[0].member, "BizApp.CompanyFile");
        EXPECT_EQ(host.Calls()[1].member, "BizApp.CompanyRealFile");
        ASSERT_EQ(script->Shown().size(), 1u);
        EXPECT_EQ(script->Shown()[0].Type, TMsgDlgType::mtError);
        EXPECT_EQ(script->Shown()[0].Text, c.message);
        EXPECT_EQ(WaitMessageBox(), nullptr);
        EXPECT_TRUE(fs::is_empty(temp)) << "no export folder, no note";
        EXPECT_EQ(listing(dir_), before) << "no partial archive";
        EXPECT_EQ(listing(dir_ + "/taken.zip"), std::set<std::string>{"theirs.txt"});
        EXPECT_EQ(Marked(), marked);
    }
}

// The open company's file is never the archive, whatever name leads to it: the export is refused
// before the report, saying so, and the company stays as it was and keeps answering. A copy of it
// is just a file the user agreed to replace.
TEST_F(ExportRoad, TheOpenCompanysFileIsRefusedBeforeTheReport) {
    namespace fs = std::filesystem;
    const std::string out = dir_ + "/out";
    fs::create_directories(out);
    const std::string file = out + "/company.zip";
    fs::copy_file(db_, file);
    THostSettings settings;
    settings.companyDatabase = file;
    SetHostSettings(settings);
    const TAutoObject company = App();
    const std::string bytes = ReadFileBytes(file);
    fs::create_symlink("company.zip", out + "/other.zip");
    fs::create_hard_link(file, out + "/hard.zip");
    fs::copy_file(file, out + "/copy.zip");
    const std::string refusal = "Could not write archive \"%s\": it is the open company's own file%s. Choose "
                                "another name; the company is left as it is.";
    const std::string alsoNamed = " \"" + file + "\"";
    struct {
        std::string chosen;
        bool refused;
    } cases[] = {
        {file, true},
        {out + "/other.zip", true},
        {out + "/hard.zip", true},
        {out + "/../out/company.zip", true},
        {out + "/copy.zip", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        TScopedModalScript script;
        script->AnswerFileDialog(c.chosen);
        bool prepared = false;
        auto result = RunRoad(company, prepared);
        EXPECT_EQ(ReadFileBytes(file), bytes);
        EXPECT_NE(company.Get("DBManager")
                      .Call("Execute", {"SELECT CompanyName FROM SY_PROFILE"})
                      .AsString()
                      .find("Demo"),
                  std::string::npos);
        if (!c.refused) {
            ASSERT_TRUE(result);
            EXPECT_EQ(result->Outcome, TExportOutcome::Completed) << result->Message;
            EXPECT_EQ(ReadFileBytes(c.chosen).substr(0, 2), "PK");
            continue;
        }
        EXPECT_FALSE(result);
        EXPECT_FALSE(prepared);
        ASSERT_EQ(script->Shown().size(), 1u);
        EXPECT_EQ(script->Shown()[0].Type, TMsgDlgType::mtError);
        EXPECT_EQ(script->Shown()[0].Text,
                  Format(refusal, c.chosen, c.chosen == file ? std::string() : alsoNamed));
        EXPECT_EQ(fs::read_symlink(out + "/other.zip"), "company.zip");
        EXPECT_EQ(ReadFileBytes(out + "/hard.zip"), bytes);
    }
}

// The files the company's database keeps beside it are no archive either, whatever name leads to
// them: the log and shared memory the open company has, and the rollback journal it has not. The
// export is refused before the report, and the company keeps them and its marks.
TEST_F(ExportRoad, TheOpenCompanysJournalFilesAreRefusedBeforeTheReport) {
    namespace fs = std::filesystem;
    const std::string out = dir_ + "/out";
    fs::create_directories(out);
    const std::string company = out + "/c.db";
    fs::copy_file(db_, company);
    THostSettings settings;
    settings.companyDatabase = company;
    SetHostSettings(settings);
    const TAutoObject host = App();
    const auto marked = [&] {
        return host.Get("DBManager")
            .Call("Execute", {"SELECT COUNT(*) AS N FROM AR_IV WHERE UDF_Exported='T'"})
            .AsString();
    };
    ASSERT_TRUE(fs::exists(company + "-wal"));
    ASSERT_TRUE(fs::exists(company + "-shm"));
    ASSERT_FALSE(fs::exists(company + "-journal"));
    fs::create_symlink("c.db-wal", out + "/log.zip");
    fs::create_symlink("c.db-journal", out + "/journal.zip"); // leads to no file yet
    fs::create_hard_link(company + "-shm", out + "/shared.zip");
    const std::string before = marked();
    struct {
        std::string chosen;
        std::string journal; // empty: not refused
    } cases[] = {
        {company + "-wal", company + "-wal"},
        {company + "-shm", company + "-shm"},
        {company + "-journal", company + "-journal"},
        {out + "/log.zip", company + "-wal"},
        {out + "/journal.zip", company + "-journal"},
        {out + "/shared.zip", company + "-shm"},
        {out + "/../out/c.db-journal", company + "-journal"},
        {out + "/c.db-wal.zip", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        TScopedModalScript script;
        script->AnswerFileDialog(c.chosen);
        bool prepared = false;
        auto result = RunRoad(host, prepared);
        if (c.journal.empty()) {
            ASSERT_TRUE(result);
            EXPECT_EQ(result->Outcome, TExportOutcome::Completed) << result->Message;
            continue;
        }
        EXPECT_FALSE(result);
        EXPECT_FALSE(prepared);
        ASSERT_EQ(script->Shown().size(), 1u);
        EXPECT_EQ(script->Shown()[0].Type, TMsgDlgType::mtError);
        EXPECT_EQ(script->Shown()[0].Text, "Could not write archive \"" + c.chosen +
                                               "\": it is the open company's journal file \"" + c.journal +
                                               "\". Choose another name; the company is left as it is.");
        EXPECT_FALSE(fs::exists(company + "-journal"));
        EXPECT_EQ(marked(), before);
    }
    EXPECT_EQ(fs::read_symlink(out + "/log.zip"), "c.db-wal");
    EXPECT_EQ(fs::read_symlink(out + "/journal.zip"), "c.db-journal");
}

// A company reached through a link keeps its journal files beside the file the link leads to, and
// those are refused by every name that leads to them: the company's name given through a link, a
// linked folder or "..", the archive's typed through a linked folder or "..", a hard link to the log,
// a rollback journal not there yet; so are the names beside the name given. Nothing is written or
// marked, and the log stands. A name beside them is an archive like any other.
TEST_F(ExportRoad, TheJournalFilesBesideTheFileALinkLeadsToAreRefused) {
    namespace fs = std::filesystem;
    const std::string temp = dir_ + "/tmp";
    fs::create_directories(temp);
    TEnvGuard tmp("TMPDIR", temp);
    const std::string out = fs::canonical(dir_).string() + "/out", real = out + "/real";
    fs::create_directories(real);
    const std::string company = real + "/co.db";
    fs::copy_file(db_, company);
    fs::create_symlink("real/co.db", out + "/link.db");
    fs::create_directory_symlink("real", out + "/alias");
    const auto listing = [&] {
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(out))
            names.insert(e.path().string());
        return names;
    };
    struct {
        std::string opened; // the company's name the host is given
        std::string chosen;
        std::string journal; // empty: not refused
    } cases[] = {
        {out + "/link.db", company + "-wal", company + "-wal"},
        {out + "/link.db", company + "-shm", company + "-shm"},
        {out + "/link.db", company + "-journal", company + "-journal"},
        {out + "/link.db", out + "/hard.zip", company + "-wal"},
        {out + "/link.db", out + "/link.db-wal", out + "/link.db-wal"},
        {out + "/real/../link.db", out + "/real/../real/co.db-journal", company + "-journal"},
        {out + "/alias/co.db", company + "-wal", company + "-wal"},
        {out + "/alias/co.db", out + "/alias/co.db-journal", company + "-journal"},
        {company, out + "/alias/co.db-shm", company + "-shm"},
        {company, out + "/alias/../real/co.db-journal", company + "-journal"},
        {out + "/link.db", company + "-wal.zip", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opened + " as " + c.chosen);
        THostSettings settings;
        settings.companyDatabase = c.opened;
        SetHostSettings(settings);
        // The report runs over the company the road was given, so an archive let through would
        // take the log's place and mark its records.
        app_ = App();
        ASSERT_TRUE(fs::exists(company + "-wal"));
        ASSERT_TRUE(fs::exists(company + "-shm"));
        ASSERT_FALSE(fs::exists(company + "-journal"));
        fs::create_hard_link(company + "-wal", out + "/hard.zip");
        const int64_t before = Marked(company);
        const std::set<std::string> files = listing();
        TScopedModalScript script;
        script->AnswerFileDialog(c.chosen);
        bool prepared = false;
        auto result = RunRoad(app_, prepared);
        if (c.journal.empty()) {
            ASSERT_TRUE(result);
            EXPECT_EQ(result->Outcome, TExportOutcome::Completed) << result->Message;
            EXPECT_EQ(ReadFileBytes(c.chosen).substr(0, 2), "PK");
            EXPECT_GT(Marked(company), before);
        } else {
            EXPECT_FALSE(result);
            EXPECT_FALSE(prepared);
            ASSERT_EQ(script->Shown().size(), 1u);
            EXPECT_EQ(script->Shown()[0].Type, TMsgDlgType::mtError);
            EXPECT_EQ(script->Shown()[0].Text, "Could not write archive \"" + c.chosen +
                                                   "\": it is the open company's journal file \"" +
                                                   c.journal +
                                                   "\". Choose another name; the company is left as it is.");
            EXPECT_EQ(listing(), files) << "nothing written";
            EXPECT_TRUE(fs::is_empty(temp)) << "no export folder";
            EXPECT_EQ(Marked(company), before);
        }
        EXPECT_NE(ReadFileBytes(company + "-wal").substr(0, 2), "PK");
        EXPECT_FALSE(fs::exists(company + "-journal"));
        fs::remove(out + "/hard.zip");
        app_ = {}; // the company closes, so the next name opens it anew
    }
}

// A link at the chosen name, also one that leads nowhere, is what the user agreed to replace: the
// archive takes its place under that name, the end message says nothing of a file that appeared,
// and the file a link points to stays.
TEST_F(ExportRoad, ALinkAtTheChosenNameIsReplacedByTheArchive) {
    namespace fs = std::filesystem;
    WriteFileBytes(dir_ + "/real.zip", "the real one");
    for (const char* pointsTo : {"nowhere.zip", "real.zip"}) {
        SCOPED_TRACE(pointsTo);
        fs::remove(archive_);
        fs::create_symlink(pointsTo, archive_);
        Exec("UPDATE AR_IV SET UDF_Exported='F'");
        TScopedModalScript script;
        script->AnswerFileDialog(archive_);
        auto result =
            RunExportRoad([&] { return Prepare(); }, MakeExportFeedback(records_, zip_), "Demo", {}, app_);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->Outcome, TExportOutcome::Completed) << result->Message;
        EXPECT_EQ(result->Archive, archive_);
        EXPECT_EQ(script->Texts(), std::vector<std::string>{SExportSucceeded});
        EXPECT_FALSE(fs::is_symlink(archive_));
        EXPECT_EQ(ReadFileBytes(archive_).substr(0, 2), "PK");
        EXPECT_FALSE(fs::exists(dir_ + "/road~2.zip"));
        EXPECT_FALSE(fs::exists(dir_ + "/nowhere.zip"));
        EXPECT_EQ(ReadFileBytes(dir_ + "/real.zip"), "the real one");
        EXPECT_GT(Marked(), 0);
    }
}

// A failed export that wrote a record's file keeps its folder under a name that says so, and the
// error names it where the start of the program will leave it. One that failed at its first record
// keeps no folder and speaks of no files.
TEST_F(ExportRoad, AFailedExportNamesTheFolderItKeeps) {
    namespace fs = std::filesystem;
    const std::string temp = dir_ + "/tmp";
    fs::create_directories(temp);
    TEnvGuard tmp("TMPDIR", temp);
    Exec("UPDATE AR_IV SET UDF_Exported='F'");
    for (const int failingOpen : {1, 2}) {
        SCOPED_TRACE(failingOpen);
        TScopedModalScript script;
        script->AnswerFileDialog(archive_);
        THostDiagnostics::Instance().FailOn("BizObject.Open", failingOpen, "host went away");
        auto result = RunExportRoad([&] { return Prepare(); }, MakeExportFeedback(records_, zip_), "Demo");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->Outcome, TExportOutcome::Failed);
        ASSERT_EQ(script->Shown().size(), 1u);
        EXPECT_EQ(script->Shown()[0].Type, TMsgDlgType::mtError);
        if (failingOpen == 1) {
            EXPECT_EQ(result->Folder, "");
            EXPECT_EQ(script->Shown()[0].Text, "host went away");
            // The folder holding no record goes on the removals' thread.
            WaitForFolderRemovals();
            EXPECT_TRUE(fs::is_empty(temp));
        } else {
            EXPECT_EQ(result->Folder.rfind(temp + "/quorvel-export-kept-", 0), 0u) << result->Folder;
            EXPECT_TRUE(fs::exists(result->Folder + "/Profile.txt")) << result->Folder;
            EXPECT_EQ(script->Shown()[0].Text,
                      "host went away\nThe files written so far are kept in " + result->Folder);
            fs::remove_all(result->Folder);
        }
        EXPECT_FALSE(fs::exists(archive_));
        EXPECT_EQ(Marked(), 0);
    }
}

// Cancel in the record box while the records are written, clicked on the shown box: the export
// stops with no archive and nothing marked; the box offers Cancel again for the next export.
TEST_F(ExportRoad, CancelInTheRecordBoxStopsTheExport) {
    TScopedModalScript script;
    const int64_t marked = Marked();
    script->AnswerFileDialog(archive_);
    TExportFeedback fb = MakeExportFeedback(records_, zip_);
    auto boxProgress = fb.RecordProgress;
    int shown = 0;
    bool enabledWhileWriting = false;
    fb.RecordProgress = [&](const std::string& caption, int maximum, int position) {
        boxProgress(caption, maximum, position);
        if (++shown == 1) {
            ASSERT_NE(records_.BtnCancel, nullptr);
            enabledWhileWriting = records_.BtnCancel->isVisible() && records_.BtnCancel->isEnabled();
            QTest::mouseClick(records_.BtnCancel, Qt::LeftButton);
        }
    };
    bool zipShown = false;
    auto zipProgress = fb.ZipProgress;
    fb.ZipProgress = [&](double p, TZipProgressPhase phase, bool& cancel) {
        zipShown = true;
        zipProgress(p, phase, cancel);
    };
    auto first = RunExportRoad([&] { return Prepare(); }, fb, "Demo");
    ASSERT_TRUE(first);
    EXPECT_TRUE(enabledWhileWriting);
    EXPECT_EQ(first->Outcome, TExportOutcome::Cancelled);
    EXPECT_EQ(shown, 1); // no record after the one the Cancel came with, and no marking
    EXPECT_FALSE(zipShown);
    EXPECT_FALSE(std::filesystem::exists(archive_));
    EXPECT_EQ(Marked(), marked);
    EXPECT_EQ(script->Texts(), std::vector<std::string>{SExportCancelled});
    EXPECT_FALSE(records_.isVisible());
    EXPECT_FALSE(records_.BtnCancel->isEnabled());

    script->Clear();
    script->AnswerFileDialog(archive_);
    auto second = RunExportRoad([&] { return Prepare(); }, MakeExportFeedback(records_, zip_), "Demo");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Outcome, TExportOutcome::Completed) << second->Message;
    EXPECT_GT(Marked(), marked);
}

// A stray Enter or Space on the shown record box or zip box while an export runs leaves it going;
// Escape there and a click on Cancel stop it. Keyboard navigation is on, as in the program.
TEST_F(ExportRoad, OnlyEscapeOrAClickOnCancelStopsAnExportFromItsBoxes) {
    TKeyboardNavigationOn keys;
    // The key reaches the control with the focus in the active box, else the box itself.
    auto key = [](Qt::Key k) {
        return [k](TForm& box, QPushButton&) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus && box.isAncestorOf(focus) ? focus : &box, k);
        };
    };
    auto click = [](TForm&, QPushButton& cancel) { QTest::mouseClick(&cancel, Qt::LeftButton); };
    struct TCase {
        const char* what;
        bool zipBox;
        std::function<void(TForm& box, QPushButton& cancel)> input;
        TExportOutcome outcome;
    } cases[] = {
        {"Enter in the record box", false, key(Qt::Key_Return), TExportOutcome::Completed},
        {"Space in the record box", false, key(Qt::Key_Space), TExportOutcome::Completed},
        {"Escape in the record box", false, key(Qt::Key_Escape), TExportOutcome::Cancelled},
        {"a click on the record box's Cancel", false, click, TExportOutcome::Cancelled},
        {"Enter in the zip box", true, key(Qt::Key_Return), TExportOutcome::Completed},
        {"Space in the zip box", true, key(Qt::Key_Space), TExportOutcome::Completed},
        {"Escape in the zip box", true, key(Qt::Key_Escape), TExportOutcome::Cancelled},
        {"a click on the zip box's Cancel", true, click, TExportOutcome::Cancelled},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        Exec("UPDATE AR_IV SET UDF_Exported='F'");
        TScopedModalScript script;
        script->AnswerFileDialog(archive_);
        TExportFeedback fb = MakeExportFeedback(records_, zip_);
        bool given = false;
        auto give = [&](TForm& box, QPushButton& cancel) {
            if (std::exchange(given, true))
                return;
            ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
            c.input(box, cancel);
        };
        auto recordProgress = fb.RecordProgress;
        fb.RecordProgress = [&](const std::string& caption, int maximum, int position) {
            recordProgress(caption, maximum, position);
            if (!c.zipBox)
                give(records_, *records_.BtnCancel);
        };
        auto zipProgress = fb.ZipProgress;
        fb.ZipProgress = [&](double p, TZipProgressPhase phase, bool& cancel) {
            if (c.zipBox && phase == TZipProgressPhase::Process)
                give(zip_, *zip_.BtnOk);
            zipProgress(p, phase, cancel);
        };
        auto result = RunExportRoad([&] { return Prepare(); }, fb, "Demo");
        ASSERT_TRUE(result);
        EXPECT_TRUE(given);
        EXPECT_EQ(result->Outcome, c.outcome) << result->Message;
        EXPECT_EQ(std::filesystem::exists(archive_), c.outcome == TExportOutcome::Completed);
        std::filesystem::remove(archive_);
    }
}

} // namespace
