// What every export window shares, over a table of the windows; what only one window does stays
// with that window's tests.

#include "framework/App.Events.h"
#include "framework/FileCtrlEx.h"
#include "framework/VirtualKey.h"
#include "tests/workbench/ui/WindowTestSupport.h"
#include "workbench/Export.Pipeline.h"
#include "workbench/fmARAPSLPHUnit.h"
#include "workbench/fmFastExportUnit.h"
#include "workbench/fmGLUnit.h"
#include "workbench/fmMainUnit.h"
#include "workbench/fmMaintainARAPUnit.h"
#include "workbench/fmMaintainUnit.h"
#include "workbench/fmSTItemUnit.h"
#include "workbench/fmStockUnit.h"
#include "workbench/frDateSelectorUnit.h"
#include "workbench/frRecordSelectorUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

struct TExportWindowDescription {
    const char* Name;
    TExportWindowKind Kind;
    void (*Register)();
};

// Seven windows, each with the kind that IsExportWindowRegistered checks and the function that
// registers it.
const TExportWindowDescription ExportWindows[] = {
    {"documents", TExportWindowKind::Documents, RegisterDocumentsWindow},
    {"GL", TExportWindowKind::GL, RegisterGLWindow},
    {"customer and supplier masters", TExportWindowKind::CustomerSupplierMasters,
     RegisterCustomerSupplierMastersWindow},
    {"master files", TExportWindowKind::MasterFiles, RegisterMasterFilesWindow},
    {"stock items", TExportWindowKind::StockItemMasters, RegisterStockItemWindow},
    {"stock BOM", TExportWindowKind::StockBOM, RegisterStockBOMWindow},
    {"fast export", TExportWindowKind::FastExport, RegisterFastExportWindow},
};

// The test expects no kind to be registered at the start. Each window is unregistered before the
// next one registers, so the inner loop must find exactly the one just registered.
TEST(ExportWindowsUnit, RegistrationEnablesTheCommandAndUnregistrationTakesItAway) {
    // Some windows switch keyboard navigation on as they register.
    InitializeVirtualKey();
    for (const TExportWindowDescription& w : ExportWindows) {
        SCOPED_TRACE(w.Name);
        EXPECT_FALSE(IsExportWindowRegistered(w.Kind));
        w.Register();
        EXPECT_TRUE(IsExportWindowRegistered(w.Kind));
        for (const TExportWindowDescription& other : ExportWindows)
            EXPECT_EQ(IsExportWindowRegistered(other.Kind), other.Kind == w.Kind) << other.Name;
        UnregisterExportWindow(w.Kind);
        EXPECT_FALSE(IsExportWindowRegistered(w.Kind));
    }
    // Keyboard navigation was started before the loop and is shut down once, after all seven
    // windows.
    FinalizeVirtualKey();
    FinalizeAppEvents();
}

// What the shared scenarios do with a document window: the same controls on every one of them.
struct TDocumentWindowControls {
    std::function<void(int type)> ChooseType; // every date, the type at this place in the list
    std::function<void(bool)> SetStatus;
    std::function<void(const std::string&)> SetDocNo;
    std::function<void()> Export;
    std::function<bool()> HasReport;
};

// Works for any window class that has these members. The lambdas hold the raw window pointer, so
// they may only be used while that window stays open.
template <class TWindow> TDocumentWindowControls ControlsOf(TWindow* fm) {
    return {[fm](int type) {
                // The date filter is switched off before the type index is set.
                fm->frDateSelector->SetDateSelected(false);
                fm->edDocType->setCurrentIndex(type);
            },
            [fm](bool on) { fm->cxCBStatus->setChecked(on); },
            [fm](const std::string& docNo) { fm->frRSDocNo->State().SetText(docNo); },
            [fm] { fm->btnExportFileClick(); }, [fm] { return fm->ReportObject().IsObject(); }};
}

// One row per run of the parameterised DocumentWindows suite. The Controls field turns the opened
// TForm into the shared controls.
struct TDocumentWindowDescription {
    const char* Name;
    TExportWindowKind Kind;
    void (*Register)();
    void (TfmMain::*Command)();
    std::function<TDocumentWindowControls(TForm*)> Controls;
    std::vector<std::string> Prepare; // changes to the company before the program starts
    // Other editions: the type chosen, a query for one of its documents, what the archive calls
    // its file, the report's last parameter, one it must not be asked for, and further values sent.
    int SentType;
    const char* SentDocNoSql;
    const char* SentFilePrefix;
    const char* LastParam;
    const char* AbsentParam;
    std::vector<std::pair<std::string, std::string>> AlsoSent;
    // Failures: a type whose export marks what it wrote, and its table.
    int MarkedType;
    const char* MarkedTable;
};

// Test names and failures show the window's name, not the bytes of its description.
void PrintTo(const TDocumentWindowDescription& w, std::ostream* os) { *os << w.Name; }

// Both rows fill every field. GL's Prepare sets FromDocType to NULL on every GL_CB row, so its
// query can find an OR document with no FromDocType. The stock BOM query picks a DocNo containing
// '/', so the expected archive name has to pass through RemoveInvalidFileNameChars.
const TDocumentWindowDescription DocumentWindowTable[] = {
    {"GL", TExportWindowKind::GL, RegisterGLWindow, &TfmMain::actGLExecute,
     [](TForm* f) { return ControlsOf(dynamic_cast<TfmGL*>(f)); }, {"UPDATE GL_CB SET FromDocType = NULL"}, 0,
     "SELECT DocNo FROM GL_CB WHERE DocType='OR' AND FromDocType IS NULL ORDER BY DocNo LIMIT 1", "GL_OR",
     "PrintDocumentStyle", "AllItemArea", {}, 2, "GL_JE"},
    {"stock BOM", TExportWindowKind::StockBOM, RegisterStockBOMWindow, &TfmMain::actSTBOMExecute,
     [](TForm* f) { return ControlsOf(dynamic_cast<TfmStock*>(f)); }, {}, 0,
     "SELECT DocNo FROM ST_AS WHERE DocNo LIKE '%/%' LIMIT 1", "ST_AS", "AllDetailItem", "AllMasterBatch",
     {{"AllMasterLocation", "True"}}, 1, "ST_DS"},
};

class DocumentWindows : public TWindowFixture, public ::testing::WithParamInterface<TDocumentWindowDescription> {
protected:
    // Twelve documents of every family; the options store asks for export status.
    DocumentWindows() : TWindowFixture({.Kind = GetParam().Kind, .RegisterWindow = GetParam().Register}) {
        // 37 * 12 = 444 documents.
        company_.documents = 37 * 12;
    }
    // The base SetUp calls this after the options store guard is made and before the framework
    // starts.
    void PrepareCompany() override {
        for (const std::string& sql : GetParam().Prepare)
            Exec(sql);
    }
    void SetUp() override {
        // WriteStore must follow the base SetUp, because store_ is only emplaced there and is
        // empty before it.
        TWindowFixture::SetUp();
        WriteStore(OptionsStore(true));
    }
    // Returns nullopt when the command opened no window; OpenBy has already recorded that failure
    // with an EXPECT.
    std::optional<TDocumentWindowControls> Open() {
        TForm* fm = OpenBy<TForm>(GetParam().Command);
        if (!fm)
            return std::nullopt;
        return GetParam().Controls(fm);
    }
};

TEST_P(DocumentWindows, OtherEditionsSendSelectionPackets) {
    const TDocumentWindowDescription& w = GetParam();
    // MakeMain replaces the main window made by the fixture's SetUp with one of the SE edition.
    MakeMain(EditionSE);
    std::optional<TDocumentWindowControls> fm = Open();
    ASSERT_TRUE(fm);
    fm->ChooseType(w.SentType);
    const std::set<std::string> docNos = Rows(w.SentDocNoSql);
    ASSERT_FALSE(docNos.empty());
    // The set is ordered, so the smallest matching DocNo is used.
    const std::string docNo = *docNos.begin();
    fm->SetDocNo(docNo);
    const std::string archive = dir_ + "/se.zip";
    script_->AnswerFileDialog(archive);
    // The host log is on only during the export, so ReportParamNames and SentValue read just that
    // export's calls.
    WithHostLog([&] { fm->Export(); });

    std::vector<std::string> names = ReportParamNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), w.LastParam);
    EXPECT_EQ(std::count(names.begin(), names.end(), w.AbsentParam), 0);
    const std::string sent = SentValue("DocumentData");
    EXPECT_NE(sent.find("<DATAPACKET"), std::string::npos) << sent;
    EXPECT_NE(sent.find(docNo), std::string::npos) << sent;
    EXPECT_EQ(SentValue("AllDocument"), "False");
    for (const auto& [name, value] : w.AlsoSent)
        EXPECT_EQ(SentValue(name), value) << name;
    // The archive must hold exactly Profile.txt and one file named prefix.DocNo.xml, for example
    // "GL_OR." + docNo + ".xml", cleaned as a file name.
    EXPECT_EQ(ArchiveNames(archive),
              (std::set<std::string>{"Profile.txt",
                                     RemoveInvalidFileNameChars(std::string(w.SentFilePrefix) + "." + docNo + ".xml")}));
    ASSERT_FALSE(script_->Texts().empty());
    EXPECT_EQ(script_->Texts().back(), SExportSucceeded);
}

TEST_P(DocumentWindows, CancelledDialogRunsNothingAndAHostFailureLeavesNoArchiveAndNoMarks) {
    const TDocumentWindowDescription& w = GetParam();
    std::optional<TDocumentWindowControls> fm = Open();
    ASSERT_TRUE(fm);
    // A type whose export marks what it wrote, with status marking switched on.
    fm->ChooseType(w.MarkedType);
    fm->SetStatus(true);
    // Each row joins DocNo and UDF_Exported into one string, so a change to any document's mark
    // changes the set.
    const std::string marks = std::string("SELECT DocNo || UDF_Exported FROM ") + w.MarkedTable;
    const std::set<std::string> before = Rows(marks);
    // A cancelled save dialog. With the log on, the export must not look up a report or show any
    // message.
    script_->AnswerFileDialog(std::nullopt);
    WithHostLog([&] { fm->Export(); });
    EXPECT_FALSE(fm->HasReport());
    EXPECT_TRUE(THostDiagnostics::Instance().CallsOf("RptObjects.Find").empty());
    EXPECT_TRUE(script_->Shown().empty());

    const std::string archive = dir_ + "/failed.zip";
    script_->AnswerFileDialog(archive);
    THostDiagnostics::Instance().FailOn("BizObject.Open", 2, "host went away");
    // The second export runs without the host log. Its failure must leave no archive, no changed
    // marks and exactly one error message that carries the host's text.
    fm->Export();
    EXPECT_FALSE(std::filesystem::exists(archive));
    EXPECT_EQ(Rows(marks), before);
    ASSERT_EQ(script_->Shown().size(), 1u);
    EXPECT_EQ(script_->Shown()[0].Type, TMsgDlgType::mtError);
    const std::string error = script_->Shown()[0].Text;
    EXPECT_NE(error.find("host went away"), std::string::npos);
    // The files written before the failure are kept for the user, named in the message.
    const std::string folder = KeptFolder(error);
    ASSERT_FALSE(folder.empty()) << error;
    EXPECT_TRUE(std::filesystem::exists(folder + "/Profile.txt"));
    // The kept folder is removed here because the fixture does not know of it.
    std::filesystem::remove_all(folder);
    EXPECT_EQ(script_->Unexpected(), 0);
    // No unscripted dialog was shown and no export run is left behind.
    EXPECT_FALSE(TExportRun::AnyRunning());
}

INSTANTIATE_TEST_SUITE_P(Each, DocumentWindows, ::testing::ValuesIn(DocumentWindowTable),
                         [](const ::testing::TestParamInfo<TDocumentWindowDescription>& info) {
                             std::string name;
                             // gtest accepts only letters, digits and underscores in a test name,
                             // so "stock BOM" becomes "stockBOM".
                             for (const char* c = info.param.Name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

} // namespace
