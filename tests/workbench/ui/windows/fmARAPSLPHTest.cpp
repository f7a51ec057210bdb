// The documents window on the real main window over a small demo company.

#include "workbench/windows/fmARAPSLPHUnit.h"

#include "framework/App.Events.h"
#include "framework/FileCtrlEx.h"
#include "framework/VirtualKey.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Scope.h"
#include "platform/ui/Bars.h"
#include "tests/support/RealFileDialogs.h"
#include "tests/workbench/ui/windows/DocumentWindowTestSupport.h"
#include "workbench/export/Workbench.Popups.h"
#include "workbench/options/Workbench.Options.h"
#include "workbench/selectors/frDateSelectorUnit.h"
#include "workbench/selectors/frRecordSelectorUnit.h"
#include "workbench/windows/fmARAPSLPHState.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStyleOption>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace {

// Fixture for the documents window. It registers the Documents export kind through
// RegisterDocumentsWindow with keyboard navigation on, and each test opens its windows through the
// commands of the real main window.
class DocumentsWindow : public TDocumentWindowFixture {
protected:
    DocumentsWindow()
        : TDocumentWindowFixture(
              {.Kind = TExportWindowKind::Documents, .RegisterWindow = RegisterDocumentsWindow, .Keyboard = true}) {}
    // Opens the window through the main window's command of the module.
    TfmARAPSLPH* Open(const std::string& module) {
        // Any module code other than AR, AP or SL falls through to the PH command, so an unknown
        // code opens the purchase window rather than failing.
        return OpenBy<TfmARAPSLPH>(module == "AR"   ? &TfmMain::actARDocExecute
                                   : module == "AP" ? &TfmMain::actAPDocExecute
                                   : module == "SL" ? &TfmMain::actSLExecute
                                                    : &TfmMain::actPHExecute);
    }
    // The customer documents window with its first type chosen and no date range, so that Export
    // takes every unexported document.
    TfmARAPSLPH* OpenReadyToExport() {
        // OptionsStore(false) writes a store with the export status unticked, whereas the default
        // store opens the status box ticked.
        WriteStore(OptionsStore(false));
        TfmARAPSLPH* fm = Open("AR");
        // Open can return null; the callers assert on the result.
        if (fm) {
            // The range is unticked before the type is chosen, so the document list that the type
            // change loads is not narrowed by a date range.
            fm->frDateSelector->SetDateSelected(false);
            fm->edDocType->setCurrentIndex(0);
        }
        return fm;
    }
};

// Table-driven: each of the four commands must give its window its own caption, module code, type
// list, company selector and background.
TEST_F(DocumentsWindow, EachCommandOpensItsLedger) {
    WriteStore();
    struct TCase {
        const char* module;
        const char* caption;
        const char* firstType;
        int types;
        bool customers;
    } cases[] = {
        {"AR", "Customer Documents...", "Customer Invoice", 6, true},
        {"AP", "Supplier Documents...", "Supplier Invoice", 6, false},
        {"SL", "Sales Documents...", "Quotation", 8, true},
        {"PH", "Purchase Documents...", "Purchase Request", 8, false},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE labels any failure in this pass with the module code.
        SCOPED_TRACE(c.module);
        TfmARAPSLPH* fm = Open(c.module);
        ASSERT_NE(fm, nullptr);
        EXPECT_EQ(fm->Caption(), c.caption);
        EXPECT_EQ(fm->ModuleCode(), c.module);
        ASSERT_EQ(fm->edDocType->count(), c.types);
        EXPECT_EQ(fm->edDocType->itemText(0).toStdString(), c.firstType);
        // A fresh window has no type chosen until the user picks one.
        ExpectOpenedWithoutAType(fm);
        // isVisibleTo(fm) asks whether the selector would show with its form, so the check holds
        // even while the form itself is not on screen.
        EXPECT_EQ(fm->frRSARCustomer->isVisibleTo(fm), c.customers);
        EXPECT_EQ(fm->frRSAPSupplier->isVisibleTo(fm), !c.customers);
        EXPECT_TRUE(fm->cxCBStatus->isChecked());
        // Masking with 0xFFFFFF drops the alpha byte of the QRgb so that only the colour is
        // compared. AR and SL share one background, and AP and PH share another.
        EXPECT_EQ(fm->palette().color(QPalette::Window).rgb() & 0xFFFFFF,
                  c.customers ? 0xECF8FDu : 0xFFEBDFu);
    }
    // None of the four openings may have put up a message.
    ExpectNoMessages();
}

// The test depends on there being no store, so it is skipped when a store file already stands
// where the program looks for it.
TEST_F(DocumentsWindow, MissingOptionsStoreOpensWithoutExportStatus) {
    if (std::filesystem::exists(StorePath()))
        GTEST_SKIP() << "an options store stands beside the test program";
    TfmARAPSLPH* fm = Open("AR");
    ASSERT_NE(fm, nullptr);
    // With no store to read, the status box opens unticked rather than ticked.
    EXPECT_FALSE(fm->cxCBStatus->isChecked());
    EXPECT_EQ(fm->edDocType->count(), 6);
    // A missing store is not reported to the user, unlike the unreadable store in the last test.
    EXPECT_TRUE(script_->Shown().empty());
}

TEST_F(DocumentsWindow, ChoosingATypeLoadsItsDocumentNumbersAndEnablesExport) {
    WriteStore();
    TfmARAPSLPH* fm = Open("SL");
    ASSERT_NE(fm, nullptr);
    fm->frDateSelector->SetDateSelected(false);
    // In the SL list, index 3 is the sales invoice: object SL_IV with report object Sales.IV.RO.
    fm->edDocType->setCurrentIndex(3);
    EXPECT_TRUE(fm->btnExportFile->isEnabled());
    EXPECT_EQ(fm->ReportObjectName(), "Sales.IV.RO");
    EXPECT_EQ(fm->BizObjectName(), "SL_IV");
    // With no range ticked, the lookup holds one row per SL_IV document.
    EXPECT_EQ(dm_->cdsDocNo.RecordCount(), Count("SELECT COUNT(*) FROM SL_IV"));
    // The document number selector looks up in the data module's cdsDocNo, the same data set the
    // count above was taken from.
    EXPECT_EQ(fm->frRSDocNo->LookupDataSet(), &dm_->cdsDocNo);

    // A ticked range narrows the list to the documents dated in it.
    ExpectTheRangeNarrowsTheList(fm, 0, EncodeDate(2026, 1, 1), EncodeDate(2026, 3, 31), "SL_QT");
    EXPECT_EQ(fm->BizObjectName(), "SL_QT");
    // The scripted modal service met no prompt that it had no answer for.
    EXPECT_EQ(script_->Unexpected(), 0);
}

// Two windows open at once must not share their type choice, their selectors or their business
// objects.
TEST_F(DocumentsWindow, TwoWindowsKeepTheirOwnState) {
    WriteStore();
    TfmARAPSLPH* ar = Open("AR");
    TfmARAPSLPH* sl = Open("SL");
    ASSERT_TRUE(ar && sl);
    ar->edDocType->setCurrentIndex(1);
    sl->edDocType->setCurrentIndex(7);
    // Index 1 of the AR list is AR_PM, and index 7, the last of the eight SL types, is SL_CN.
    EXPECT_EQ(ar->BizObjectName(), "AR_PM");
    EXPECT_EQ(sl->BizObjectName(), "SL_CN");
    // AR still lists its six types after SL loaded its eight, so the lists are kept per window.
    EXPECT_EQ(ar->edDocType->count(), 6);
    EXPECT_NE(ar->frRSAgent, sl->frRSAgent);
    EXPECT_TRUE(ar->BizApp().IsObject() && sl->BizApp().IsObject());
}

// ReportInput must take the company from the selector of the window's ledger: the customer
// selector for AR and the supplier selector for PH.
TEST_F(DocumentsWindow, ReportInputTakesTheLedgersCompanyFrameAndKeyLines) {
    WriteStore();
    struct TCase {
        const char* module;
        bool customers;
    } cases[] = {{"AR", true}, {"PH", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        TfmARAPSLPH* fm = Open(c.module);
        ASSERT_NE(fm, nullptr);
        TfrRecordSelector* company = c.customers ? fm->frRSARCustomer : fm->frRSAPSupplier;
        TfrRecordSelector* other = c.customers ? fm->frRSAPSupplier : fm->frRSARCustomer;
        company->State().SetText("C-001");
        // The other ledger's selector is given text, so that a wrong pick would show up as WRONG.
        other->State().SetText("WRONG");
        fm->frRSAgent->State().SetText("AG1");
        fm->frDateSelector->SetDateSelected(false);
        TDocReportInput in = fm->ReportInput();
        EXPECT_EQ(in.ModuleCode, c.module);
        EXPECT_TRUE(in.Company.Ticked);
        // Each key comes back as a line ending in CRLF, so "C-001" becomes "C-001\r\n".
        EXPECT_EQ(in.Company.Text, "C-001\r\n");
        EXPECT_TRUE(in.Agent.Ticked);
        EXPECT_EQ(in.Agent.Text, "AG1\r\n");
        // Area was never given text, so it comes back unticked and empty.
        EXPECT_FALSE(in.Area.Ticked);
        EXPECT_EQ(in.Area.Text, "");
        EXPECT_FALSE(in.SelectDate);
    }
}

// Export writes one XML entry per unexported invoice into the chosen zip and then marks those
// invoices as exported.
TEST_F(DocumentsWindow, ExportWritesTheUnexportedDocumentsThenMarksThem) {
    WriteStore();
    TfmARAPSLPH* fm = Open("AR");
    ASSERT_NE(fm, nullptr);
    fm->frDateSelector->SetDateSelected(false);
    fm->edDocType->setCurrentIndex(0);
    // The demo data must hold both exported and unexported invoices; only then does the archive
    // show that exported ones are left out.
    const int64_t unexported = Count("SELECT COUNT(*) FROM AR_IV WHERE UDF_Exported='F'");
    ASSERT_GT(unexported, 0);
    ASSERT_LT(unexported, Count("SELECT COUNT(*) FROM AR_IV"));
    // The SQL builds each expected entry name as AR_IV.<DocNo>.<CODE>.xml, for example
    // AR_IV.IV-1.C-001.xml for invoice IV-1 of company C-001.
    std::set<std::string> expected =
        ArchiveOf("SELECT 'AR_IV.' || DocNo || '.' || CODE || '.xml' FROM AR_IV WHERE UDF_Exported='F'");
    const std::string archive = dir_ + "/ar.zip";
    // The scripted service answers the save dialog with this path, so no real dialog opens.
    script_->AnswerFileDialog(archive);
    // The click handler is called directly here; the next test clicks the button with the mouse
    // instead.
    fm->btnExportFileClick();
    EXPECT_EQ(ArchiveNames(archive), expected);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM AR_IV WHERE UDF_Exported='F'"), 0);
    EXPECT_TRUE(fm->ReportObject().IsObject());
    ASSERT_FALSE(script_->Texts().empty());
    EXPECT_EQ(script_->Texts().back(), SExportSucceeded);
}

// A document dated in the year 1 is listed, written and marked like any other when Export is clicked.
TEST_F(DocumentsWindow, ADocumentDatedInTheYear1IsExportedLikeAnyOther) {
    // Takes the lowest key among the unexported invoices; .at(0) throws if there is none, which
    // fails the test.
    const std::string key = Column("SELECT DocKey FROM AR_IV WHERE UDF_Exported='F' ORDER BY DocKey").at(0);
    // The date is changed before the store is written and the window opens, so the window loads
    // the year-1 document from the start.
    Exec("UPDATE AR_IV SET DocDate='0001-01-01' WHERE DocKey=" + key);
    WriteStore();
    TfmARAPSLPH* fm = Open("AR");
    ASSERT_NE(fm, nullptr);
    fm->frDateSelector->SetDateSelected(false);
    fm->edDocType->setCurrentIndex(0);
    const std::set<std::string> expected =
        ArchiveOf("SELECT 'AR_IV.' || DocNo || '.' || CODE || '.xml' FROM AR_IV WHERE UDF_Exported='F'");
    const std::string archive = dir_ + "/old.zip";
    script_->AnswerFileDialog(archive);
    // The main window is made active first, so the mouse click is delivered as a user's click
    // would be.
    QApplication::setActiveWindow(main_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
    QTest::mouseClick(fm->btnExportFile, Qt::LeftButton);
    EXPECT_EQ(ArchiveNames(archive), expected);
    // That very document, and not just the total count, is now marked T.
    EXPECT_EQ(Column("SELECT UDF_Exported FROM AR_IV WHERE DocKey=" + key), std::vector<std::string>{"T"});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM AR_IV WHERE UDF_Exported='F'"), 0);
    ExpectZipDialogAndSuccess();
}

// A To date typed over the window's own, on a day its month does not have, or edited where it
// stands, reaches the report as the edit shows it: the user clicks into To, edits it, moves on with
// Tab and clicks Export.
TEST_F(DocumentsWindow, AToDateTypedOrEditedReachesTheReportAsShown) {
    WriteStore(OptionsStore(false));
    // The year comes from the main window's working date, so every date built below falls in the
    // year the window works in.
    const int year = YearOf(main_->WorkingDate());
    struct Case {
        const char* name;
        std::function<void(TDateEdit*)> edit;
        std::string sent;
        TDateTime given;
    } cases[] = {
        {"typed over",
         [&](TDateEdit* to) {
             // Ctrl+A selects the whole text, so the typed date replaces it.
             QTest::keyClick(to, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(to, QString::fromStdString("31/12/" + std::to_string(year)));
         },
         "31/12/" + std::to_string(year), EncodeDate(year, 12, 31)},
        {"its year edited",
         [&](TDateEdit* to) {
             // End, then four Backspaces, remove the four year digits of "30/11/<year>", and the
             // next year is typed in their place; for a working year of 2026, 30/11/2026 becomes
             // 30/11/2027.
             QTest::keyClick(to, Qt::Key_End);
             for (int i = 0; i < 4; ++i)
                 QTest::keyClick(to, Qt::Key_Backspace);
             QTest::keyClicks(to, QString::number(year + 1));
         },
         "30/11/" + std::to_string(year + 1), EncodeDate(year + 1, 11, 30)},
    };
    // One window serves both cases, and each pass resets the type and the range before editing.
    TfmARAPSLPH* fm = Open("AR");
    ASSERT_NE(fm, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fm->edDocType->setCurrentIndex(0);
        fm->frDateSelector->SetDateFrom(EncodeDate(year, 1, 1));
        fm->frDateSelector->SetDateTo(EncodeDate(year, 11, 30));
        QApplication::setActiveWindow(main_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
        TDateEdit* to = fm->frDateSelector->edDateTo();
        // Clicks 8 pixels in from the left edge at mid-height, inside the text of the To edit.
        QTest::mouseClick(to, Qt::LeftButton, Qt::NoModifier, QPoint(8, to->height() / 2));
        // Unless To has the focus, the keystrokes below would go to another control.
        ASSERT_EQ(QApplication::focusWidget(), to);
        c.edit(to);
        // Tab moves on as the user does; processEvents delivers the focus change before the check
        // that To lost the focus.
        QTest::keyClick(to, Qt::Key_Tab);
        QCoreApplication::processEvents();
        ASSERT_NE(QApplication::focusWidget(), to);
        EXPECT_EQ(to->text().toStdString(), c.sent);
        // Earlier messages and host calls are cleared, so that the checks see only this export.
        script_->Clear();
        script_->AnswerFileDialog(dir_ + "/typed.zip");
        THostDiagnostics::Instance().ClearCalls();
        WithHostLog([&] { QTest::mouseClick(fm->btnExportFile, Qt::LeftButton); });
        // The value logged as sent to the host for DateTo must be the text the edit showed.
        EXPECT_EQ(SentValue("DateTo"), c.sent);
        // The selector's own date must agree with that text.
        EXPECT_EQ(fm->frDateSelector->GetDateTo(), c.given);
        ExpectZipDialogAndSuccess();
    }
}

// A user scrolling over the window changes nothing in it: the wheel over a date edit or a combo
// that does not have the focus leaves its date, the type and the lookup list as they were. A combo
// that has the focus takes the wheel as usual.
TEST_F(DocumentsWindow, TheWheelChangesOnlyTheControlThatHasTheFocus) {
    WriteStore(OptionsStore(false));
    TfmARAPSLPH* fm = Open("AR");
    ASSERT_NE(fm, nullptr);
    // At least three types are needed, so that the focused wheel at the end can move from index 1
    // to index 2.
    ASSERT_GE(fm->edDocType->count(), 3);
    fm->edDocType->setCurrentIndex(1);
    fm->frDateSelector->SetDateFrom(EncodeDate(2026, 6, 15));
    fm->frDateSelector->SetDateTo(EncodeDate(2026, 6, 30));
    QApplication::setActiveWindow(main_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
    // The focus is put on Export, so none of the wheeled controls has it.
    fm->btnExportFile->setFocus();
    // The document number text is noted before any wheeling, to check afterwards that it is
    // unchanged.
    const std::string docNo = fm->frRSDocNo->edCode()->Text();
    const struct {
        const char* name;
        QWidget* over;
    } cases[] = {
        {"From", fm->frDateSelector->edDateFrom()},
        {"To", fm->frDateSelector->edDateTo()},
        {"document type", fm->edDocType},
        {"document numbers", fm->frRSDocNo->edCode()},
    };
    for (const auto& c : cases)
        for (int notches : {2, -2}) {
            SCOPED_TRACE(std::string(c.name) + (notches > 0 ? " up" : " down"));
            // Host calls are cleared before each wheel, so that any reload of the lookup list
            // shows up as a call.
            THostDiagnostics::Instance().ClearCalls();
            WithHostLog([&] { WheelOver(c.over, notches); });
            EXPECT_EQ(QApplication::focusWidget(), fm->btnExportFile) << "the wheel took the focus";
            EXPECT_EQ(fm->frDateSelector->GetDateFrom(), EncodeDate(2026, 6, 15));
            EXPECT_EQ(fm->frDateSelector->GetDateTo(), EncodeDate(2026, 6, 30));
            EXPECT_EQ(fm->edDocType->currentIndex(), 1);
            EXPECT_EQ(fm->frRSDocNo->edCode()->Text(), docNo);
            EXPECT_TRUE(THostDiagnostics::Instance().Calls().empty()) << "the lookup list was loaded again";
        }
    // Once the type combo has the focus, one notch down moves its choice from index 1 to index 2.
    fm->edDocType->setFocus();
    WheelOver(fm->edDocType, -1);
    EXPECT_EQ(fm->edDocType->currentIndex(), 2);
}

// The window as the SE edition's program has it: the edition it reads when an export starts.
class TfmARAPSLPHOfSE : public TfmARAPSLPH {
public:
    using TfmARAPSLPH::TfmARAPSLPH;

protected:
    // Ignores the edition it is given and passes EditionSE, so the export runs as the SE edition
    // whatever the main window's edition is.
    TListingExport::TOptions DoListingOptions(const std::string&) override {
        return TfmARAPSLPH::DoListingOptions(EditionSE);
    }
};

// Notes, for each message, whether the wait box stood on the screen while it was asked.
class TWaitWatchingScript : public TScriptedModalService {
public:
    void ShowMessage(TMsgDlgType type, const std::string& text) override {
        // The null check comes first, so that a missing wait box counts as not shown.
        underWait.push_back(WaitMessageBox() && WaitMessageBox()->isVisible());
        TScriptedModalService::ShowMessage(type, text);
    }
    // One flag per ShowMessage call, in the order the messages came.
    std::vector<bool> underWait;
};

TEST_F(DocumentsWindow, TheSENoticeShowsOnceTheWaitBoxHasGone) {
    WriteStore(OptionsStore(false));
    // Re-registering the kind makes the main window's command build the SE subclass instead.
    RegisterExportWindow(TExportWindowKind::Documents,
                         [](TComponent* owner) -> TForm* { return NewComponent<TfmARAPSLPHOfSE>(owner); });
    auto script = std::make_shared<TWaitWatchingScript>();
    std::shared_ptr<IModalService> previous = SetModalService(script);
    // The previous modal service comes back at scope exit, even when an ASSERT below ends the test
    // early.
    TScopeExit restore([&] { SetModalService(previous); });
    TfmARAPSLPH* fm = Open("SL");
    ASSERT_NE(fm, nullptr);
    fm->frDateSelector->SetDateSelected(false);
    fm->edDocType->setCurrentIndex(0); // a quotation, which the SE edition has no other object for
    const std::string archive = dir_ + "/se.zip";
    script->AnswerFileDialog(archive);
    QTest::mouseClick(fm->btnExportFile, Qt::LeftButton);
    // The SE notice comes first, then the success text.
    EXPECT_EQ(script->Texts(), (std::vector<std::string>{SSENotSupported, SExportSucceeded}));
    // Neither message was asked while the wait box was on the screen.
    EXPECT_EQ(script->underWait, (std::vector<bool>{false, false}));
    // The expected names come from every SL_QT row, because this query has no exported filter.
    EXPECT_EQ(ArchiveNames(archive),
              ArchiveOf("SELECT 'SL_QT.' || DocNo || '.' || CODE || '.xml' FROM SL_QT"));
}

TEST_F(DocumentsWindow, TheSaveDialogAsksBeforeReplacingAnArchiveAndEnterInItsNameAcceptsIt) {
    // Real file dialogs are in place for this scope; Script() gives the service that records the
    // messages.
    TRealFileDialogsInPlace dialogs;
    TRealFileDialogs* service = &dialogs.Script();
    TfmARAPSLPH* fm = OpenReadyToExport();
    ASSERT_NE(fm, nullptr);
    // Keyboard navigation is on as in the program: Enter in the window moves to the next control.
    QApplication::setActiveWindow(main_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
    fm->edDocType->setFocus();
    // If Enter in the window moves the focus on, keyboard navigation is active, so the checks
    // below show that the dialog's Enter is not taken by it.
    QTest::keyClick(fm->edDocType, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), fm->edDocType) << "Enter did not move on";
    const std::string existing = dir_ + "/backup.zip";
    // An existing backup.zip with known bytes, so that an overwrite can be told apart from a kept
    // file.
    WriteFileBytes(existing, "old archive");

    struct TCase {
        const char* typed;                                 // without the extension
        std::optional<QMessageBox::StandardButton> answer; // none: no question expected
        bool written;
    } cases[] = {
        {"fresh", std::nullopt, true},
        {"backup", QMessageBox::No, false},
        {"backup", QMessageBox::Yes, true},
    };
    // The cases run in order: after No the old bytes are still there for the Yes case to replace.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.typed);
        service->Clear();
        QApplication::setActiveWindow(main_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
        std::string question;
        bool parentIsMain = false, focusInName = false, stayedOpen = false;
        // Runs when a message box goes modal and clicks the case's answer, or No when the case
        // expects none.
        TWhenModal<QMessageBox> box([&](QMessageBox& b) {
            question = b.text().toStdString();
            QTest::mouseClick(b.button(c.answer.value_or(QMessageBox::No)), Qt::LeftButton);
        });
        TWhenModal<QFileDialog> dialog([&](QFileDialog& d) {
            parentIsMain = d.parentWidget() == main_.get();
            auto* name = d.findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            // Pointing the dialog at the test folder makes the typed name resolve there.
            d.setDirectory(QString::fromStdString(dir_));
            // The user clicks into the name: the focus is there when Enter comes.
            QApplication::setActiveWindow(&d);
            QTest::mouseClick(name, Qt::LeftButton);
            focusInName = QApplication::focusWidget() == name;
            name->clear();
            QTest::keyClicks(name, c.typed);
            QTest::keyClick(name, Qt::Key_Return);
            // A declined replace leaves the dialog open; Escape then cancels it, so the export
            // call can return.
            stayedOpen = d.isVisible();
            if (stayedOpen)
                QTest::keyClick(name, Qt::Key_Escape);
        });
        // The handlers above run from inside this click while the dialogs are modal.
        QTest::mouseClick(fm->btnExportFile, Qt::LeftButton);

        EXPECT_TRUE(dialog.Seen());
        EXPECT_TRUE(parentIsMain);
        EXPECT_TRUE(focusInName);
        EXPECT_EQ(box.Seen(), c.answer.has_value());
        if (c.answer) {
            EXPECT_NE(question.find("backup.zip"), std::string::npos) << question;
        }
        EXPECT_EQ(stayedOpen, !c.written);
        const std::string archive = dir_ + "/" + c.typed + ".zip";
        if (c.written) {
            // A written archive holds a Profile.txt entry.
            EXPECT_TRUE(ArchiveNames(archive).count("Profile.txt"));
            EXPECT_EQ(service->Texts(), std::vector<std::string>{SExportSucceeded});
        } else {
            // Declining leaves the old bytes untouched and shows no success text.
            EXPECT_EQ(ReadFileBytes(archive), "old archive");
            EXPECT_TRUE(service->Texts().empty());
        }
    }
}

// A key as the system delivers it: through the window to the pop-up the user is in, or else to
// the window's focused control.
void PressKey(QWidget* window, Qt::Key key) {
    // Sending through the QWindow lets Qt route the key as it routes a system key, so a popup that
    // is open gets it first.
    ASSERT_NE(window->windowHandle(), nullptr);
    QTest::keyClick(window->windowHandle(), key);
}

TEST_F(DocumentsWindow, EnterAndDownInTheSaveDialogsCompletionListAreTheLists) {
    TRealFileDialogsInPlace dialogs;
    TRealFileDialogs* service = &dialogs.Script();
    TfmARAPSLPH* fm = OpenReadyToExport();
    ASSERT_NE(fm, nullptr);
    const std::string existing = dir_ + "/backup.zip";

    struct TCase {
        const char* name;
        bool down;           // Down into the list before Enter
        // "back" is the start of "backup.zip", so the completer can offer that name.
        const char* written; // the archive's name; the typed "back" begins like "backup.zip"
    } cases[] = {
        {"Enter on the typed name", false, "back.zip"},
        {"Down to the listed name", true, "backup.zip"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is written again each pass, because the Down case replaces it.
        WriteFileBytes(existing, "old archive");
        service->Clear();
        QApplication::setActiveWindow(main_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
        bool listShown = false, focusKept = false;
        QPointer<QWidget> list;
        TWhenModal<QMessageBox> box(
            [](QMessageBox& b) { QTest::mouseClick(b.button(QMessageBox::Yes), Qt::LeftButton); });
        TWhenModal<QFileDialog> dialog([&](QFileDialog& d) {
            // Notes the control that is active in the documents window, to check afterwards that
            // no key reached it.
            QWidget* behind = fm->ActiveControl();
            auto* name = d.findChild<QLineEdit*>("fileNameEdit");
            ASSERT_TRUE(name && name->completer());
            d.setDirectory(QString::fromStdString(dir_));
            QApplication::setActiveWindow(&d);
            QTest::mouseClick(name, Qt::LeftButton);
            name->clear();
            QTest::keyClicks(name, "back");
            // QPointer, because the popup may be destroyed together with the dialog.
            list = name->completer()->popup();
            // The list comes once the dialog has read the folder; until then the user types on.
            listShown = QTest::qWaitFor(
                [&] {
                    if (!list->isVisible()) {
                        QTest::keyClick(name, Qt::Key_Backspace);
                        QTest::keyClick(name, Qt::Key_K);
                    }
                    return list->isVisible();
                },
                5000);
            if (listShown) {
                // Down picks the listed backup.zip before Enter accepts it.
                if (c.down)
                    PressKey(list, Qt::Key_Down);
                PressKey(list, Qt::Key_Return);
            }
            // When the list took the first Enter, the next one is the name's.
            if (d.isVisible())
                PressKey(&d, Qt::Key_Return);
            QCoreApplication::processEvents();
            focusKept = fm->ActiveControl() == behind;
            // Rejects a dialog that is still open, so the export click can return.
            if (d.isVisible())
                d.reject();
        });
        QTest::mouseClick(fm->btnExportFile, Qt::LeftButton);

        EXPECT_TRUE(dialog.Seen());
        EXPECT_TRUE(listShown);
        EXPECT_TRUE(list.isNull() || !list->isVisible()) << "the list outlived the dialog";
        // Only the Down case names the existing file, so only it asks before replacing.
        EXPECT_EQ(box.Seen(), c.down) << "a question only for the archive that stands there";
        EXPECT_TRUE(ArchiveNames(dir_ + "/" + c.written).count("Profile.txt"));
        EXPECT_EQ(service->Texts(), std::vector<std::string>{SExportSucceeded});
        EXPECT_TRUE(focusKept) << "a key moved the focus in the window behind";
        // back.zip is removed, so that no file from one case stands in the folder during the next.
        std::filesystem::remove(dir_ + "/back.zip");
    }
}

} // namespace

namespace {

TEST(DocumentsWindowUnit, RegistrationSwitchesKeyboardNavigationOn) {
    // Virtual keys are initialised before registration and finalised after unregistration, in
    // reverse order of setup.
    InitializeVirtualKey();
    RegisterDocumentsWindow();
    EXPECT_TRUE(VirtualKeysEnabled());
    // Registration leaves a handler in the app events catalog under this name.
    EXPECT_TRUE(TAppEvents::Instance()->GetCatalog()->Find("OnMessage.256.13"));
    UnregisterExportWindow(TExportWindowKind::Documents);
    FinalizeVirtualKey();
    FinalizeAppEvents();
}

} // namespace

namespace {

// Clicks the close button in the title bar of an MDI sub-window, where its style draws it.
void ClickCloseButton(QMdiSubWindow* sub) {
    // Builds the title bar option as the sub-window would, so its style can say where the close
    // button is drawn.
    QStyleOptionTitleBar opt;
    opt.initFrom(sub);
    opt.subControls = QStyle::SC_All;
    opt.titleBarFlags = sub->windowFlags();
    // State_Active asks for the geometry of an active title bar.
    opt.titleBarState = sub->windowState() | QStyle::State_Active;
    opt.text = sub->windowTitle();
    const int border = sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
    const int height = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, sub);
    // The title bar lies inside the frame border: full width less both borders, and title bar
    // height less one border.
    opt.rect = QRect(border, border, sub->width() - 2 * border, height - border);
    const QRect button =
        sub->style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarCloseButton, sub);
    // An invalid rectangle means the style gives no close button.
    ASSERT_TRUE(button.isValid());
    // The sub-window presses the control the pointer is over, which it learns as the pointer moves
    // (a move to where the pointer already is tells nothing).
    QTest::mouseMove(sub, sub->rect().center());
    QTest::mouseMove(sub, button.center());
    QTest::mouseClick(sub, Qt::LeftButton, {}, button.center());
}

// Clicks a check box's indicator.
void ClickBox(QCheckBox* box) {
    // The indicator rectangle comes from the box's style, and the click lands at its centre.
    QStyleOptionButton opt;
    opt.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
}

// The three ways the window is closed in the status test.
enum class TWayOut { CloseButton, CloseAll, ProgramEnd };

TEST_F(DocumentsWindow, ExportStatusIsWrittenWhenTheWindowGoes) {
    // The store starts ticked and each pass flips the box: the unticked pass finds it ticked,
    // clicks it and closes, writing False; the ticked pass then reads False, clicks and writes
    // True.
    WriteStore(OptionsStore(true));
    struct TCase {
        TWayOut way;
        const char* name;
    } cases[] = {{TWayOut::CloseButton, "close button"},
                 {TWayOut::CloseAll, "Close All"},
                 {TWayOut::ProgramEnd, "program end"}};
    for (const auto& c : cases) {
        for (bool ticked : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (ticked ? ", ticked" : ", unticked"));
            TfmARAPSLPH* fm = Open("AR");
            ASSERT_NE(fm, nullptr);
            ASSERT_NE(fm->SubWindow(), nullptr);
            // The QPointer turns null once the window is destroyed.
            QPointer<TfmARAPSLPH> alive(fm);
            ASSERT_EQ(fm->cxCBStatus->isChecked(), !ticked);
            ClickBox(fm->cxCBStatus);
            ASSERT_EQ(fm->cxCBStatus->isChecked(), ticked);
            switch (c.way) {
            case TWayOut::CloseButton:
                ClickCloseButton(fm->SubWindow());
                break;
            case TWayOut::CloseAll:
                ChooseFromMenu(main_.get(), "&File", "&Close All...");
                break;
            case TWayOut::ProgramEnd:
                // The main form is cleared before the main window is destroyed.
                Application().SetMainForm(nullptr);
                main_.reset();
                break;
            }
            // Runs the pending deleteLater deletions now, so the window is gone before the checks.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(alive.isNull());
            // The status must be on disk after the close.
            EXPECT_EQ(ReadOptionText("Common\\QuorvelExportOptions", "WithStatus"),
                      ticked ? "True" : "False");
            // After the program end a new main window is built for the reopening.
            if (!main_)
                MakeMain(EditionV5);
            EXPECT_EQ(main_->dxBarListWindows->Items().Count(), 0);
            TfmARAPSLPH* again = Open("AR");
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(again->cxCBStatus->isChecked(), ticked);
            // The reopened window is closed and deleted, so the next pass starts with no windows.
            again->Close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    ExpectNoMessages();
}

TEST_F(DocumentsWindow, FailedExportStatusWriteIsShownAndTheWindowGoes) {
    // Writes a store that cannot be read as a data packet.
    WriteStore("not a data packet");
    TfmARAPSLPH* fm = Open("AR");
    ASSERT_NE(fm, nullptr);
    QPointer<TfmARAPSLPH> alive(fm);
    // Reading the store at creation already reported one message.
    ASSERT_EQ(script_->Shown().size(), 1u); // the read at creation
    ClickCloseButton(fm->SubWindow());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(main_->MDIChildren().empty());
    EXPECT_EQ(main_->dxBarListWindows->Items().Count(), 0);
    // The write on close adds exactly one error message, yet the window still goes.
    ASSERT_EQ(script_->Shown().size(), 2u);
    EXPECT_EQ(script_->Shown().back().Type, TMsgDlgType::mtError);
    // The failed write leaves the store's bytes as they were.
    EXPECT_EQ(ReadFileBytes(StorePath()), "not a data packet");
}

} // namespace
