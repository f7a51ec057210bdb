// What every export window shares, over a table of the windows; what only one window does stays
// with that window's tests.

#include "framework/App.Events.h"
#include "framework/FileCtrlEx.h"
#include "framework/VirtualKey.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/StrHelpers.h"
#include "tests/support/TempFolder.h"
#include "tests/workbench/ui/WindowTestSupport.h"
#include "workbench/export/Export.Pipeline.h"
#include "workbench/export/fmProgressBarUnit.h"
#include "workbench/selectors/frDateSelectorUnit.h"
#include "workbench/selectors/frRecordSelectorUnit.h"
#include "workbench/windows/fmARAPSLPHUnit.h"
#include "workbench/windows/fmExportBaseUnit.h"
#include "workbench/windows/fmFastExportUnit.h"
#include "workbench/windows/fmGLUnit.h"
#include "workbench/windows/fmMainUnit.h"
#include "workbench/windows/fmMaintainARAPUnit.h"
#include "workbench/windows/fmMaintainUnit.h"
#include "workbench/windows/fmSTItemUnit.h"
#include "workbench/windows/fmStockUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// One export window as the shared scenarios open and drive it.
struct TExportWindowDescription {
    const char* Name;
    TExportWindowKind Kind;
    void (*Register)();
    void (TfmMain::*Command)();       // the main window's command that opens it
    bool Lookups;                     // it works with the lookup data module
    std::vector<std::string> Prepare; // changes to the company before the program starts
    QPushButton* (*ExportButton)(TForm*);
    const char* InitialDir;    // where its save dialog opens; empty: the dialog's own choice
    bool (*HasReport)(TForm*); // it holds a report of the last run; nullptr: it runs none
    // A choice whose export writes several records and, in the windows that mark, marks them; and
    // "key=flag" of the records it covers.
    void (*ChooseSeveral)(TForm*);
    const char* FlagsSql;
};

// The window a scenario opened, as its own class; a wrong class fails the test instead of crashing.
template <class TWindow> TWindow& As(TForm* f) {
    auto* fm = dynamic_cast<TWindow*>(f);
    if (!fm)
        throw std::logic_error("the command opened another window");
    return *fm;
}

// A document window's choice: every date and the type at this place in its list.
template <class TWindow> void ChooseType(TForm* f, int type) {
    TWindow& fm = As<TWindow>(f);
    fm.frDateSelector->SetDateSelected(false);
    fm.edDocType->setCurrentIndex(type);
}

// The same with export status, so that the export marks what it wrote.
template <class TWindow> void ChooseTypeToMark(TForm* f, int type) {
    ChooseType<TWindow>(f, type);
    As<TWindow>(f).cxCBStatus->setChecked(true);
}

const TExportWindowDescription DocumentsWindow{
    .Name = "documents",
    .Kind = TExportWindowKind::Documents,
    .Register = RegisterDocumentsWindow,
    .Command = &TfmMain::actSLExecute,
    .Lookups = true,
    .Prepare = {},
    .ExportButton = [](TForm* f) { return As<TfmARAPSLPH>(f).btnExportFile; },
    .InitialDir = "",
    .HasReport = [](TForm* f) { return As<TfmARAPSLPH>(f).ReportObject().IsObject(); },
    .ChooseSeveral = [](TForm* f) { ChooseTypeToMark<TfmARAPSLPH>(f, 0); },
    .FlagsSql = "SELECT DocNo || '=' || UDF_Exported FROM SL_QT ORDER BY DocNo"};
const TExportWindowDescription GLWindow{
    .Name = "GL",
    .Kind = TExportWindowKind::GL,
    .Register = RegisterGLWindow,
    .Command = &TfmMain::actGLExecute,
    .Lookups = true,
    // Receipts that no other document made.
    .Prepare = {"UPDATE GL_CB SET FromDocType = NULL"},
    .ExportButton = [](TForm* f) { return As<TfmGL>(f).btnExportFile; },
    .InitialDir = "",
    .HasReport = [](TForm* f) { return As<TfmGL>(f).ReportObject().IsObject(); },
    .ChooseSeveral = [](TForm* f) { ChooseTypeToMark<TfmGL>(f, 2); },
    .FlagsSql = "SELECT DocNo || '=' || UDF_Exported FROM GL_JE ORDER BY DocNo"};
const TExportWindowDescription StockBOMWindow{
    .Name = "stock BOM",
    .Kind = TExportWindowKind::StockBOM,
    .Register = RegisterStockBOMWindow,
    .Command = &TfmMain::actSTBOMExecute,
    .Lookups = true,
    .Prepare = {},
    .ExportButton = [](TForm* f) { return As<TfmStock>(f).btnExportFile; },
    .InitialDir = "",
    .HasReport = [](TForm* f) { return As<TfmStock>(f).ReportObject().IsObject(); },
    .ChooseSeveral = [](TForm* f) { ChooseTypeToMark<TfmStock>(f, 1); },
    .FlagsSql = "SELECT DocNo || '=' || UDF_Exported FROM ST_DS ORDER BY DocNo"};
// The windows that mark nothing: their flags stay as they were, whatever the export does.
const TExportWindowDescription StockItemWindow{
    .Name = "stock items",
    .Kind = TExportWindowKind::StockItemMasters,
    .Register = RegisterStockItemWindow,
    .Command = &TfmMain::dxbb_STItemClick,
    .Lookups = true,
    .Prepare = {},
    .ExportButton = [](TForm* f) { return As<TfmSTItem>(f).btnGetFile; },
    .InitialDir = "",
    .HasReport = [](TForm* f) { return As<TfmSTItem>(f).ReportObject().IsObject(); },
    .ChooseSeveral = [](TForm*) {}, // every item
    .FlagsSql = "SELECT CODE || '=' || COALESCE(UDF_Exported, '-') FROM ST_Item ORDER BY DocKey"};
const TExportWindowDescription MastersWindow{
    .Name = "customer and supplier masters",
    .Kind = TExportWindowKind::CustomerSupplierMasters,
    .Register = RegisterCustomerSupplierMastersWindow,
    .Command = &TfmMain::actAPMaintainExecute,
    .Lookups = true,
    .Prepare = {},
    .ExportButton = [](TForm* f) { return As<TfmMaintainARAP>(f).btnExportFile; },
    .InitialDir = "",
    .HasReport = nullptr,
    .ChooseSeveral = [](TForm*) {}, // the active suppliers
    .FlagsSql = "SELECT CODE || '=' || COALESCE(UDF_Exported, '-') FROM AP_Supplier ORDER BY CODE"};
const TExportWindowDescription FastExportWindow{
    .Name = "fast export",
    .Kind = TExportWindowKind::FastExport,
    .Register = RegisterFastExportWindow,
    .Command = &TfmMain::actFastExportExecute,
    .Lookups = false,
    .Prepare = {},
    .ExportButton = [](TForm* f) { return As<TfmFastExport>(f).btnExportFile; },
    .InitialDir = ".",
    .HasReport = nullptr,
    .ChooseSeveral =
        [](TForm* f) {
            TickOnlyJobs(As<TfmFastExport>(f), {"GL_JE", "AGENT"});
        },
    .FlagsSql = "SELECT DocNo || '=' || UDF_Exported FROM GL_JE ORDER BY DocNo"};
// The stock documents: the receipts, none exported yet, all listed at every date.
const TExportWindowDescription MasterFilesWindow{
    .Name = "master files",
    .Kind = TExportWindowKind::MasterFiles,
    .Register = RegisterMasterFilesWindow,
    .Command = &TfmMain::actSTDocExecute,
    .Lookups = false,
    .Prepare = {"UPDATE ST_RC SET UDF_Exported = 'F'"},
    .ExportButton = [](TForm* f) { return As<TfmMaintain>(f).btnGetFile; },
    .InitialDir = "",
    .HasReport = nullptr,
    .ChooseSeveral =
        [](TForm* f) {
            TfmMaintain& fm = As<TfmMaintain>(f);
            fm.frDateSelector->SetDateSelected(false);
            fm.cxCBStatus->setChecked(true);
            fm.ExportFilesListBox->item(0)->setCheckState(Qt::Checked);
        },
    .FlagsSql = "SELECT DocNo || '=' || UDF_Exported FROM ST_RC ORDER BY DocNo"};

const TExportWindowDescription* const ExportWindows[] = {
    &DocumentsWindow, &GLWindow,       &MastersWindow,   &MasterFilesWindow,
    &StockItemWindow, &StockBOMWindow, &FastExportWindow};

TEST(ExportWindowsUnit, RegistrationEnablesTheCommandAndUnregistrationTakesItAway) {
    // Some windows switch keyboard navigation on as they register.
    InitializeVirtualKey();
    for (const TExportWindowDescription* w : ExportWindows) {
        SCOPED_TRACE(w->Name);
        EXPECT_FALSE(IsExportWindowRegistered(w->Kind));
        w->Register();
        EXPECT_TRUE(IsExportWindowRegistered(w->Kind));
        for (const TExportWindowDescription* other : ExportWindows)
            EXPECT_EQ(IsExportWindowRegistered(other->Kind), other->Kind == w->Kind) << other->Name;
        UnregisterExportWindow(w->Kind);
        EXPECT_FALSE(IsExportWindowRegistered(w->Kind));
    }
    FinalizeVirtualKey();
    FinalizeAppEvents();
}

// A test name made of a row's words.
std::string TestName(std::string words) {
    words.erase(std::remove_if(words.begin(), words.end(),
                               [](unsigned char c) { return !std::isalnum(c) && c != '_'; }),
                words.end());
    return words;
}

// The shared ground of a scenario over one row of its table: the row's window registered, the
// company made as the window wants it, and an options store with export status on.
template <class TRow>
class TSharedScenario : public TWindowFixture, public ::testing::WithParamInterface<TRow> {
protected:
    // Twelve documents of every family.
    TSharedScenario()
        : TWindowFixture(
              {.Kind = Window().Kind, .RegisterWindow = Window().Register, .Lookups = Window().Lookups}) {
        company_.documents = 37 * 12;
    }
    static const TExportWindowDescription& Window() { return *TSharedScenario::GetParam().Window; }
    void PrepareCompany() override {
        for (const std::string& sql : Window().Prepare)
            Exec(sql);
    }
    void SetUp() override {
        TWindowFixture::SetUp();
        WriteStore(OptionsStore(true));
    }
    TForm* Open() { return OpenBy<TForm>(Window().Command); }
    // Export pressed as the user does it.
    void ClickExport(TForm* fm) {
        QPushButton* button = Window().ExportButton(fm);
        ASSERT_TRUE(button && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

// Other editions than V5 hand the report each frame's choice as a selection packet.
struct TPacketRow {
    const TExportWindowDescription* Window;
    const char* Edition;
    // Chooses one record by its key in the window's key frame, every date, nothing else.
    void (*ChooseOne)(TForm*, const std::string& key);
    const char* KeySql;               // a record to choose
    const char* FileSql;              // its file in the archive, ? standing for the key
    const char *DataParam, *AllParam; // the key frame's selection and its "all" flag
    const char* LastParam;
    const char* AbsentParam; // one only the V5 edition is asked for; nullptr: none is
    std::vector<std::pair<std::string, std::string>> AlsoSent;
};

// Test names and failures show the window's name, not the bytes of its description.
void PrintTo(const TPacketRow& row, std::ostream* os) {
    *os << row.Window->Name;
}

const TPacketRow PacketRows[] = {
    // The SE edition would remap the sales business objects: the plain edition shows the packets alone.
    {&DocumentsWindow,
     "QuorvelExport.exe",
     [](TForm* f, const std::string& key) {
         ChooseType<TfmARAPSLPH>(f, 0);
         As<TfmARAPSLPH>(f).frRSDocNo->State().SetText(key);
         As<TfmARAPSLPH>(f).cxCBStatus->setChecked(false); // the store ticks it: exported ones too
     },
     "SELECT DocNo FROM SL_QT ORDER BY DocNo LIMIT 1",
     "SELECT 'SL_QT.' || DocNo || '.' || CODE || '.xml' FROM SL_QT WHERE DocNo = ?",
     "DocumentData",
     "AllDocument",
     "AllItemProject",
     "AllBatch",
     {{"AllCompany", "True"}, {"AllItem", "True"}}},
    {&GLWindow,
     EditionSE,
     [](TForm* f, const std::string& key) {
         ChooseType<TfmGL>(f, 0);
         As<TfmGL>(f).frRSDocNo->State().SetText(key);
     },
     "SELECT DocNo FROM GL_CB WHERE DocType='OR' AND FromDocType IS NULL ORDER BY DocNo LIMIT 1",
     "SELECT 'GL_OR.' || DocNo || '.xml' FROM GL_CB WHERE DocNo = ?",
     "DocumentData",
     "AllDocument",
     "PrintDocumentStyle",
     "AllItemArea",
     {}},
    {&StockBOMWindow,
     EditionSE,
     [](TForm* f, const std::string& key) {
         ChooseType<TfmStock>(f, 0);
         As<TfmStock>(f).frRSDocNo->State().SetText(key);
     },
     "SELECT DocNo FROM ST_AS WHERE DocNo LIKE '%/%' LIMIT 1",
     "SELECT 'ST_AS.' || DocNo || '.xml' FROM ST_AS WHERE DocNo = ?",
     "DocumentData",
     "AllDocument",
     "AllDetailItem",
     "AllMasterBatch",
     {{"AllMasterLocation", "True"}}},
    // Every edition asks the stock item report for the same parameters.
    {&StockItemWindow,
     EditionSE,
     [](TForm* f, const std::string& key) { As<TfmSTItem>(f).frSTItem->State().SetText(key); },
     "SELECT CODE FROM ST_Item WHERE CODE LIKE '%/%' LIMIT 1",
     "SELECT 'ST_Item.' || CODE || '.xml' FROM ST_Item WHERE CODE = ?",
     "ItemData",
     "AllItem",
     "StockGroupData",
     nullptr,
     {{"AllStockGroup", "True"}}},
    // Not here: the customer and supplier masters window sends key lines in every edition.
    // Not here: the master files and fast export windows have no selector frames to send.
};

class OtherEditions : public TSharedScenario<TPacketRow> {};

TEST_P(OtherEditions, SendSelectionPacketsAndWriteTheHostsTextIndented) {
    const TPacketRow& row = GetParam();
    MakeMain(row.Edition);
    TForm* fm = Open();
    ASSERT_NE(fm, nullptr);
    const std::vector<std::string> keys = Column(row.KeySql);
    ASSERT_FALSE(keys.empty());
    const std::string key = keys.front();
    row.ChooseOne(fm, key);
    std::string fileSql = row.FileSql;
    fileSql.replace(fileSql.find('?'), 1, QuotedStr(key));
    const std::set<std::string> expected = ArchiveOf(fileSql);
    ASSERT_EQ(expected.size(), 2u);
    const std::string archive = dir_ + "/other.zip";
    script_->AnswerFileDialog(archive);
    WithHostLog([&] { ClickExport(fm); });

    std::vector<std::string> names = ReportParamNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), row.LastParam);
    if (row.AbsentParam) {
        EXPECT_EQ(std::count(names.begin(), names.end(), row.AbsentParam), 0);
    }
    const std::string sent = SentValue(row.DataParam);
    EXPECT_NE(sent.find("<DATAPACKET"), std::string::npos) << sent;
    EXPECT_NE(sent.find(key), std::string::npos) << sent;
    EXPECT_EQ(SentValue(row.AllParam), "False");
    for (const auto& [name, value] : row.AlsoSent)
        EXPECT_EQ(SentValue(name), value) << name;
    const std::map<std::string, std::string> entries = ReadArchive(archive);
    EXPECT_EQ(Names(entries), expected);
    for (const auto& [name, content] : entries)
        if (name != "Profile.txt") {
            EXPECT_NE(content.find("\r\n  <"), std::string::npos) << name << ": " << content.substr(0, 200);
        }
    ASSERT_FALSE(script_->Texts().empty());
    EXPECT_EQ(script_->Texts().back(), SExportSucceeded);
    EXPECT_EQ(script_->Unexpected(), 0);
}

INSTANTIATE_TEST_SUITE_P(Each, OtherEditions, ::testing::ValuesIn(PacketRows),
                         [](const ::testing::TestParamInfo<TPacketRow>& info) {
                             return TestName(info.param.Window->Name);
                         });

// A cancelled save dialog runs nothing; a host failure writes no archive and marks nothing. Every
// window takes part with a failure part way through its records, and some with one of their own
// before the first record.
struct TFailureRow {
    const TExportWindowDescription* Window;
    const char* Failing; // the host member that fails, at its Call-th call
    int Call;
    bool BeforeTheRecords; // the failure comes before any record is read
    bool KeepsFolder;      // the failure comes after a record's file was written
};

void PrintTo(const TFailureRow& row, std::ostream* os) {
    *os << row.Window->Name << ", " << row.Failing;
}

const TFailureRow FailureRows[] = {
    {&DocumentsWindow, "BizObject.Open", 2, false, true},
    {&GLWindow, "BizObject.Open", 2, false, true},
    {&StockBOMWindow, "BizObject.Open", 2, false, true},
    {&StockItemWindow, "BizObject.Open", 2, false, true},
    {&StockItemWindow, "CalculateReport", 1, true, false},
    {&MastersWindow, "BizObject.Open", 2, false, true},
    {&MastersWindow, "Select", 1, true, false},
    {&MasterFilesWindow, "BizObject.Open", 2, false, true},
    {&FastExportWindow, "BizObject.Open", 2, false, true},
    // The second job's listing; the first job lists no record here, so no folder is kept.
    {&FastExportWindow, "DBManager.Execute", 2, false, false},
};

class FailedExports : public TSharedScenario<TFailureRow> {
protected:
    // What stands in a folder, below it too.
    static std::set<std::string> FilesIn(const std::string& folder) {
        std::set<std::string> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
            files.insert(e.path().string());
        return files;
    }
};

TEST_P(FailedExports, CancelledDialogRunsNothingAndAHostFailureWritesNoArchiveAndMarksNothing) {
    const TFailureRow& row = GetParam();
    // The folder a failure keeps goes with the test's own.
    TEnvGuard tmp("TMPDIR", dir_);
    TForm* fm = Open();
    ASSERT_NE(fm, nullptr);
    row.Window->ChooseSeveral(fm);
    const std::vector<std::string> before = Column(row.Window->FlagsSql);
    ASSERT_TRUE(std::any_of(before.begin(), before.end(), [](const std::string& r) {
        return r.ends_with("=F");
    })) << "nothing the export could mark";
    auto& host = THostDiagnostics::Instance();

    // Cancelled: no folder, no archive, not a word to the host.
    const std::set<std::string> files = FilesIn(dir_);
    script_->AnswerFileDialog(std::nullopt);
    WithHostLog([&] { ClickExport(fm); });
    EXPECT_EQ(FilesIn(dir_), files);
    ASSERT_EQ(script_->FileDialogs().size(), 1u);
    const TFileDialogOptions& dialog = script_->FileDialogs()[0];
    EXPECT_EQ(dialog.Filter, SZipFilter);
    EXPECT_EQ(dialog.DefaultExt, "zip");
    EXPECT_EQ(dialog.Title, "");
    EXPECT_EQ(dialog.InitialDir, row.Window->InitialDir);
    EXPECT_TRUE(host.Calls().empty()) << host.Calls().front().member;
    if (row.Window->HasReport) {
        EXPECT_FALSE(row.Window->HasReport(fm));
    }
    EXPECT_TRUE(script_->Shown().empty());

    const std::string archive = dir_ + "/failed.zip";
    script_->AnswerFileDialog(archive);
    host.FailOn(row.Failing, row.Call, "host went away");
    WithHostLog([&] { ClickExport(fm); });
    EXPECT_FALSE(std::filesystem::exists(archive));
    EXPECT_EQ(Column(row.Window->FlagsSql), before);
    // The road stops where the host failed: nothing further is asked of it, but for its own lookup
    // of a key it failed to open, which finds the record there.
    std::vector<THostCall> calls = host.Calls();
    ASSERT_FALSE(calls.empty());
    if (std::string(row.Failing) == "BizObject.Open") {
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls.back().member, "BizObject.FindKeyByRef");
        calls.pop_back();
    }
    EXPECT_TRUE(MemberMatches(calls.back().member, row.Failing)) << calls.back().member;
    EXPECT_EQ(host.CallsOf(row.Failing).size(), static_cast<size_t>(row.Call));
    if (row.BeforeTheRecords) {
        EXPECT_TRUE(host.CallsOf("BizObject.Open").empty());
    }
    ASSERT_EQ(script_->Shown().size(), 1u);
    EXPECT_EQ(script_->Shown()[0].Type, TMsgDlgType::mtError);
    const std::string error = script_->Shown()[0].Text;
    EXPECT_NE(error.find("host went away"), std::string::npos) << error;
    // The files written before the failure are kept for the user, named in the message.
    const std::string folder = KeptFolder(error);
    if (row.KeepsFolder) {
        ASSERT_FALSE(folder.empty()) << error;
        EXPECT_TRUE(std::filesystem::exists(folder + "/Profile.txt")) << folder;
        std::filesystem::remove_all(folder);
    } else {
        EXPECT_EQ(folder, "") << error;
    }
    EXPECT_EQ(script_->Unexpected(), 0);
    EXPECT_FALSE(As<TfmExportBase>(fm).ExportRunning());
    EXPECT_FALSE(TExportRun::AnyRunning());
}

INSTANTIATE_TEST_SUITE_P(Each, FailedExports, ::testing::ValuesIn(FailureRows),
                         [](const ::testing::TestParamInfo<TFailureRow>& info) {
                             return TestName(std::string(info.param.Window->Name) + "_" + info.param.Failing);
                         });

// The shared scenarios that take every export window.
struct TWindowRow {
    const TExportWindowDescription* Window;
};

void PrintTo(const TWindowRow& row, std::ostream* os) {
    *os << row.Window->Name;
}

const TWindowRow EveryWindow[] = {{&DocumentsWindow}, {&GLWindow},      {&StockBOMWindow},
                                  {&StockItemWindow}, {&MastersWindow}, {&MasterFilesWindow},
                                  {&FastExportWindow}};

// A window's own Export clicked again while its export runs, between two records: the user is told
// as another window's Export tells, no second archive is asked for, and the export goes on to the end.
class OwnExportAgain : public TSharedScenario<TWindowRow> {};

TEST_P(OwnExportAgain, ClickedDuringItsExportTellsTheUserAndTheExportCompletes) {
    TForm* fm = Open();
    ASSERT_NE(fm, nullptr);
    GetParam().Window->ChooseSeveral(fm);
    QPointer<QPushButton> button = GetParam().Window->ExportButton(fm);
    ASSERT_NE(button, nullptr);
    bool posted = false, clickedWhileRunning = false;
    QMetaObject::Connection watch =
        QObject::connect(&SharedProgressBar(), &QWidget::windowTitleChanged, button, [&] {
            if (std::exchange(posted, true))
                return;
            // Arrives as the running export lets the messages through.
            QTimer::singleShot(0, button, [&] {
                clickedWhileRunning = As<TfmExportBase>(fm).ExportRunning();
                QTest::mouseClick(button, Qt::LeftButton);
            });
        });
    const std::string archive = dir_ + "/again.zip";
    script_->AnswerFileDialog(archive);
    ClickExport(fm);
    QObject::disconnect(watch);

    EXPECT_TRUE(clickedWhileRunning);
    ASSERT_EQ(script_->Shown().size(), 2u);
    EXPECT_EQ(script_->Shown()[0].Text, SExportRunning);
    EXPECT_EQ(script_->Shown()[1].Type, TMsgDlgType::mtInformation) << script_->Shown()[1].Text;
    EXPECT_EQ(script_->FileDialogs().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(archive));
    EXPECT_FALSE(As<TfmExportBase>(fm).ExportRunning());
}

INSTANTIATE_TEST_SUITE_P(Each, OwnExportAgain, ::testing::ValuesIn(EveryWindow),
                         [](const ::testing::TestParamInfo<TWindowRow>& info) {
                             return TestName(info.param.Window->Name);
                         });

// The open company's file chosen as the archive: every window refuses it before its report, asks
// the host for nothing but the company's file, and leaves the company as it was.
class CompanyFileAsArchive : public TSharedScenario<TWindowRow> {};

TEST_P(CompanyFileAsArchive, IsRefusedBeforeTheReport) {
    TEnvGuard tmp("TMPDIR", dir_);
    TForm* fm = Open();
    ASSERT_NE(fm, nullptr);
    Window().ChooseSeveral(fm);
    const std::vector<std::string> flags = Column(Window().FlagsSql);
    const std::string bytes = ReadFileBytes(db_);
    const auto files = [this] {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir_))
            names.insert(e.path().string());
        return names;
    };
    const std::set<std::string> before = files();
    auto& host = THostDiagnostics::Instance();
    script_->AnswerFileDialog(db_);
    WithHostLog([&] { ClickExport(fm); });
    ASSERT_EQ(host.Calls().size(), 2u) << host.Calls().back().member;
    EXPECT_EQ(host.Calls()[0].member, "BizApp.CompanyFile");
    EXPECT_EQ(host.Calls()[1].member, "BizApp.CompanyRealFile");
    ASSERT_EQ(script_->Shown().size(), 1u);
    EXPECT_EQ(script_->Shown()[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(script_->Shown()[0].Text, "Could not write archive \"" + db_ +
                                            "\": it is the open company's own file. Choose another name; the "
                                            "company is left as it is.");
    EXPECT_EQ(ReadFileBytes(db_), bytes);
    EXPECT_EQ(Column(Window().FlagsSql), flags);
    EXPECT_EQ(files(), before);
    EXPECT_EQ(script_->Unexpected(), 0);
    EXPECT_FALSE(TExportRun::AnyRunning());
}

INSTANTIATE_TEST_SUITE_P(Each, CompanyFileAsArchive, ::testing::ValuesIn(EveryWindow),
                         [](const ::testing::TestParamInfo<TWindowRow>& info) {
                             return TestName(info.param.Window->Name);
                         });

// The windows that mark, and the table their FlagsSql lists.
struct TMarkingRow {
    const TExportWindowDescription* Window;
    const char* Table;
};

void PrintTo(const TMarkingRow& row, std::ostream* os) {
    *os << row.Window->Name;
}

const TMarkingRow MarkingRows[] = {
    {&DocumentsWindow, "SL_QT"},
    {&GLWindow, "GL_JE"},
    {&StockBOMWindow, "ST_DS"},
    {&MasterFilesWindow, "ST_RC"},
};

class ChangedRecords : public TSharedScenario<TMarkingRow> {};

// Another program changes the first record the export wrote just before its mark is saved.
TEST_P(ChangedRecords, AreLeftUnmarkedAndTheEndMessageSaysSo) {
    const TMarkingRow& row = GetParam();
    TForm* fm = Open();
    ASSERT_NE(fm, nullptr);
    row.Window->ChooseSeveral(fm);
    const std::vector<std::string> before = Column(row.Window->FlagsSql);
    std::vector<std::string> after = before;
    std::string first;
    for (std::string& r : after) {
        if (!r.ends_with("=F"))
            continue;
        if (first.empty())
            first = r.substr(0, r.size() - 2);
        else
            r.back() = 'T';
    }
    ASSERT_FALSE(first.empty()) << "nothing the export could mark";
    THostDiagnostics::Instance().RunBefore("BizObject.Save", 1, [&] {
        Exec(std::string("UPDATE ") + row.Table +
             " SET DESCRIPTION = 'CHANGED AFTER WRITING' WHERE DocNo = " + QuotedStr(first));
    });
    script_->AnswerFileDialog(dir_ + "/changed.zip");
    ClickExport(fm);
    EXPECT_EQ(Column(row.Window->FlagsSql), after);
    ASSERT_FALSE(script_->Texts().empty());
    EXPECT_EQ(script_->Texts().back(),
              std::string(SExportSucceeded) +
                  "\n1 record changed after its file was written, so it was not marked as exported; the next "
                  "export with status takes it again: " +
                  first);
    EXPECT_EQ(script_->Unexpected(), 0);
}

INSTANTIATE_TEST_SUITE_P(Each, ChangedRecords, ::testing::ValuesIn(MarkingRows),
                         [](const ::testing::TestParamInfo<TMarkingRow>& info) {
                             return TestName(info.param.Window->Name);
                         });

} // namespace
