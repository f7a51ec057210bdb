// The export windows, their lookup drop-downs and the About box on a real X display of 1280x1024,
// drawn by the X server: a screenshot of each as it stands on the screen goes into the screenshots
// folder beside this test program (build/test/tests/e2e/screens/screenshots), and every visible
// control lies inside its parent, shows its whole caption, list entries, column headers and cells,
// and keeps its caption clear of the others.

#include "tests/workbench/ui/windows/ExportLayoutSupport.h"
#include "workbench/export/fmProgressBarStatusUnit.h"
#include "workbench/export/fmProgressBarUnit.h"
#include "workbench/options/fmOptionsUnit.h"
#include "workbench/selectors/fmRecordSelectorUnit.h"
#include "workbench/selectors/frDateSelectorUnit.h"
#include "workbench/selectors/frRecordSelectorUnit.h"
#include "workbench/windows/fmAboutUnit.h"
#include "workbench/windows/fmExportBaseUnit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class ExportScreens : public TExportLayoutFixture {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "no virtual X display";
        // The program's icon in the title bars, as the program sets it.
        QApplication::setWindowIcon(ApplicationIcon());
        TExportLayoutFixture::SetUp();
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1280, 1024));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main_.get()));
    }
    // The window's part of the screen as the X server holds it, once the window has drawn itself;
    // the whole window is on the screen.
    QPixmap Picture(QWidget* frame) override {
        frame->repaint();
        const QRect shown(frame->mapToGlobal(QPoint(0, 0)), frame->size());
        EXPECT_TRUE(frame->screen()->geometry().contains(shown));
        return frame->screen()->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height());
    }
    // Customer Documents, opened from the menu of the active main window.
    void OpenCustomerDocuments(TfmARAPSLPH*& fm) {
        WriteStore();
        main_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
        ChooseFromMenu(main_.get(), "&Customer", "Customer &Documents");
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == main_.get(); }));
        fm = dynamic_cast<TfmARAPSLPH*>(main_->ActiveMDIChild());
        ASSERT_NE(fm, nullptr);
    }
};

TEST_F(ExportScreens, EveryWindowFitsItsControls) {
    CheckEveryWindow();
}

TEST_F(ExportScreens, LookupDropDownsShowTheirColumnsWhole) {
    CheckEveryDropDown();
}

TEST_F(ExportScreens, AboutBoxShowsItsTextsWhole) {
    CheckAboutBox();
}

TEST_F(ExportScreens, DocumentsWindowOverADamagedOptionsStore) {
    CheckDocumentsWindowsOverADamagedStore();
}

// On the real display: the window the menu opens takes the keys at once, and the record selector
// its "..." button opens stands in the middle of the screen.
TEST_F(ExportScreens, AWindowFromTheMenuTakesTheKeysAndItsSelectorOpensCentred) {
    TfmARAPSLPH* fm = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenCustomerDocuments(fm));
    ASSERT_EQ(QApplication::focusWidget(), fm->edDocType);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([fm] { return fm->edDocType->view()->isVisible(); }));
    fm->edDocType->hidePopup();

    QRect placed;
    TfrRecordSelector::OnDialogReady = [&](TfmRecordSelector& dialog) {
        dialog.OnFetchCompleted = [&] {
            placed = dialog.frameGeometry();
            dialog.SetModalResult(mrCancel);
        };
    };
    QTest::mouseClick(fm->frRSAgent->btnMore(), Qt::LeftButton);
    TfrRecordSelector::OnDialogReady = nullptr;
    ASSERT_TRUE(placed.isValid());
    EXPECT_LE((placed.center() - main_->screen()->geometry().center()).manhattanLength(), 1)
        << "at " << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
}

// Enter in an open list picks the highlighted entry and closes the list; the focus stays on the
// combo and only the next Enter moves on. Offscreen the focus goes when a pop-up closes, so this
// is seen on the display.
TEST_F(ExportScreens, EnterInAnOpenListPicksAndTheNextEnterMovesOn) {
    TfmARAPSLPH* fm = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenCustomerDocuments(fm));
    TLookupCombo* agent = fm->frRSAgent->edCode();
    // The keys go where the user is: the control with the focus, the open list's view.
    auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, key, modifiers);
        QCoreApplication::processEvents();
    };
    struct TCase {
        const char* name;
        QWidget* combo; // has the focus with the list closed
        std::function<void()> focus;
        std::function<QWidget*()> list; // the open list's view
        QWidget* next;                  // where the next Enter goes
        std::function<std::string()> picked;
    } cases[] = {
        {"the document types", fm->edDocType, [] {}, [fm] { return fm->edDocType->view(); },
         fm->frDateSelector->edSelectDate(), [fm] { return fm->edDocType->currentText().toStdString(); }},
        {"the agents", agent->Edit(), [agent] { QTest::mouseClick(agent->Edit(), Qt::LeftButton); },
         [agent]() -> QWidget* { return agent->PopupView()->Table(); }, fm->frRSAgent->btnMore(),
         [fm] {
             std::string keys;
             fm->frRSAgent->GetSelectedKeys(keys);
             return keys.substr(0, keys.find("\r\n"));
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.focus();
        ASSERT_EQ(QApplication::focusWidget(), c.combo);
        press(Qt::Key_Down, Qt::AltModifier);
        QWidget* list = c.list();
        ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }));
        ASSERT_TRUE(list->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == list);
        press(Qt::Key_Down);
        const auto* view = qobject_cast<QAbstractItemView*>(list);
        ASSERT_NE(view, nullptr);
        const std::string highlighted = view->currentIndex().data().toString().toStdString();
        ASSERT_FALSE(highlighted.empty());
        press(Qt::Key_Return);
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(c.picked(), highlighted);
        EXPECT_EQ(QApplication::focusWidget(), c.combo) << "Enter in the list moved on";
        press(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), c.next);
    }
}

// The record progress box, the zip-progress box and the options editor as the program shows them:
// every control inside the window's area as the X server holds it, and the picture of each saved.
TEST_F(ExportScreens, TheProgressBoxesAndTheOptionsEditorShowWhole) {
    auto check = [this](TForm& form, const std::string& name, QSize client) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QCoreApplication::processEvents();
        EXPECT_EQ(form.size(), client);
        // A dialog border: not to be resized, so a window manager adds no resize frame below it.
        EXPECT_EQ(form.minimumSize(), client);
        EXPECT_EQ(form.maximumSize(), client);
        EXPECT_EQ(ClientAreaFaults(&form), std::vector<std::string>{});
        ShootAndCheck(&form, &form, name);
    };
    TfmProgressBar& records = SharedProgressBar();
    records.AllowCancel(true);
    records.ShowProgress("Export Customer Invoice No : IV-00001", 10, 3);
    check(records, "progress-records", QSize(300, 80));
    records.hide();
    records.AllowCancel(false);
    TfrmProgress& zip = SharedZipProgress();
    bool cancel = false;
    zip.XMLZipForgeOverallProgress(40, TZipProgressPhase::Start, cancel);
    check(zip, "progress-zip", QSize(300, 80));
    zip.XMLZipForgeOverallProgress(100, TZipProgressPhase::End, cancel);

    bool shown = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* fm = dynamic_cast<TfmOptions*>(w); fm && fm->isVisible()) {
                shown = true;
                check(*fm, "options", QSize(494, 368));
                fm->BtnCommit->click();
            }
    });
    RegisterOptionsWindow();
    main_->actOptionsExecute();
    RegisterOptionsEditor({});
    EXPECT_TRUE(shown);
}

} // namespace
