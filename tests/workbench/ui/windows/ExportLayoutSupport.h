#pragma once
// Each export window as the main window's commands open it: a picture of it goes into the
// screenshots folder beside the test program, and its layout is checked (tests/support/LayoutCheck.h).
// The offscreen window tests and the tests under a virtual X display share it.

#include "tests/support/LayoutCheck.h"
#include "tests/workbench/ui/WindowTestSupport.h"
#include "workbench/selectors/frRecordSelectorUnit.h"
#include "workbench/windows/fmAboutUnit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QImage>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

inline std::filesystem::path ShotFolder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "screenshots";
}

// Every command of the main window that opens an export window, with the name of its picture.
struct TExportWindowCommand {
    void (TfmMain::*Command)();
    const char* Name;
};

inline const TExportWindowCommand ExportWindowCommands[] = {
    {&TfmMain::actARDocExecute, "documents-AR"},
    {&TfmMain::actAPDocExecute, "documents-AP"},
    {&TfmMain::actSLExecute, "documents-SL"},
    {&TfmMain::actPHExecute, "documents-PH"},
    {&TfmMain::actGLExecute, "gl"},
    {&TfmMain::actSTBOMExecute, "stock-bom"},
    {&TfmMain::dxbb_STItemClick, "stock-items"},
    {&TfmMain::actSTMaintainExecute, "master-files-ST"},
    {&TfmMain::actSTDocExecute, "master-files-STDoc"},
    {&TfmMain::actMaintainExecute, "master-files-Tools"},
    {&TfmMain::actARMaintainExecute, "masters-customers"},
    {&TfmMain::actAPMaintainExecute, "masters-suppliers"},
    {&TfmMain::actFastExportExecute, "fast-export"},
};

// A lookup drop-down of a window's selector frame, with the name of its picture.
struct TLookupDropDown {
    void (TfmMain::*Command)();
    const char* Frame;
    const char* Name;
    // The documents' list is loaded once a document type is picked.
    bool PickType = false;
};

// Among them every lookup view's kind of column: codes, names, descriptions, dates, amounts, rates.
inline const TLookupDropDown LookupDropDowns[] = {
    {&TfmMain::actARDocExecute, "frRSDocNo", "dropdown-AR-docno", true},
    {&TfmMain::actARDocExecute, "frRSARCustomer", "dropdown-AR-customer"},
    {&TfmMain::actARDocExecute, "frRSAgent", "dropdown-AR-agent"},
    {&TfmMain::actARDocExecute, "frRSCurrency", "dropdown-AR-currency"},
    {&TfmMain::actGLExecute, "frRSDocNo", "dropdown-gl-docno", true},
    {&TfmMain::actGLExecute, "frRSPaymentMethod", "dropdown-gl-payment-method"},
    {&TfmMain::actSTBOMExecute, "frRSDocNo", "dropdown-stock-bom-docno", true},
    {&TfmMain::actSTBOMExecute, "frRSLocation", "dropdown-stock-bom-location"},
    {&TfmMain::dxbb_STItemClick, "frSTItem", "dropdown-stock-items-item"},
};

class TExportLayoutFixture : public TAllWindowsFixture {
protected:
    TExportLayoutFixture() : TAllWindowsFixture(true) {}

    // Saves the picture of frame under name and checks the layout of what it shows.
    void ShootAndCheck(QWidget* frame, QWidget* form, const std::string& name) {
        QCoreApplication::processEvents();
        std::filesystem::create_directories(ShotFolder());
        const std::filesystem::path shot = ShotFolder() / (name + ".png");
        ASSERT_TRUE(Picture(frame).save(QString::fromStdString(shot.string()))) << shot;
        EXPECT_FALSE(QImage(QString::fromStdString(shot.string())).isNull());
        EXPECT_EQ(LayoutFaults(form), std::vector<std::string>{});
    }
    // Opens the window, saves its picture under name and checks its layout.
    void Check(void (TfmMain::*command)(), const std::string& name) {
        SCOPED_TRACE(name);
        TForm* fm = OpenBy<TForm>(command);
        ASSERT_NE(fm, nullptr);
        fm->BringToFront();
        QCoreApplication::processEvents();
        ShootAndCheck(fm->SubWindow() ? static_cast<QWidget*>(fm->SubWindow()) : fm, fm, name);
        fm->Close();
        QCoreApplication::processEvents();
    }
    // Drops the frame's lookup down with a click on its button, as a user does, and checks the
    // drop-down's columns, rows and footer.
    void CheckDropDown(const TLookupDropDown& d) {
        SCOPED_TRACE(d.Name);
        TForm* fm = OpenBy<TForm>(d.Command);
        ASSERT_NE(fm, nullptr);
        fm->BringToFront();
        QCoreApplication::processEvents();
        if (d.PickType)
            PickFirstDocumentType(*fm);
        auto* frame = fm->findChild<TfrRecordSelector*>(d.Frame);
        ASSERT_NE(frame, nullptr);
        TLookupCombo* combo = frame->edCode();
        auto* button = combo->findChild<QToolButton*>("DropDownButton");
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(combo->DroppedDown());
        auto* popup = combo->findChild<QFrame*>("DropDown");
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
        // Rows to look at, or the check says nothing of the cells.
        EXPECT_GT(combo->PopupView()->ShownRowCount(), 0);
        ShootAndCheck(popup, popup, d.Name);
        QTest::keyClick(combo->PopupView()->Table(), Qt::Key_Escape);
        EXPECT_FALSE(combo->DroppedDown());
        fm->Close();
        QCoreApplication::processEvents();
    }
    // Unticks "Date" for documents of any date, opens the window's document types with a click and
    // clicks the first one.
    static void PickFirstDocumentType(TForm& fm) {
        auto* date = fm.findChild<QCheckBox*>("edSelectDate");
        ASSERT_NE(date, nullptr);
        if (date->isChecked())
            QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(date->width() - 8, date->height() / 2));
        ASSERT_FALSE(date->isChecked());
        auto* types = fm.findChild<QComboBox*>("edDocType");
        ASSERT_NE(types, nullptr);
        QTest::mouseClick(types, Qt::LeftButton);
        QAbstractItemView* list = types->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
        // The list takes no click as soon as it opens: that would be the opening click let go.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        const QRect first = list->visualRect(list->model()->index(0, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
        ASSERT_EQ(types->currentIndex(), 0);
        QCoreApplication::processEvents();
    }
    void CheckEveryDropDown() {
        WriteStore();
        for (const TLookupDropDown& d : LookupDropDowns)
            CheckDropDown(d);
    }
    // The About box as the main window's About action shows it, with the program's history, under
    // the program's title and under the longest title it shows whole.
    void CheckAboutBox() {
        const struct {
            std::string title;
            const char* name;
        } cases[] = {{"Quorvel Export V5", "about"}, {std::string(38, 'W'), "about-longest-title"}};
        const std::string title = Application().Title();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            Application().SetTitle(c.title);
            bool seen = false;
            QTimer::singleShot(0, [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* box = dynamic_cast<TfmAbout*>(w); box && box->isVisible()) {
                        seen = QTest::qWaitForWindowExposed(box);
                        ShootAndCheck(box, box, c.name);
                        QTest::mouseClick(box->BtnOk, Qt::LeftButton);
                    }
            });
            ShowAboutBox(QX_HISTORY_V5_FILE);
            EXPECT_TRUE(seen);
        }
        Application().SetTitle(title);
    }
    // Every window the main window's commands open.
    void CheckEveryWindow() {
        WriteStore();
        for (const TExportWindowCommand& c : ExportWindowCommands)
            Check(c.Command, c.Name);
    }
    // The documents windows over a store they cannot read: the creation steps after the store's read
    // are skipped, and one company frame still shows.
    void CheckDocumentsWindowsOverADamagedStore() {
        WriteStore("not a data packet");
        Check(&TfmMain::actARDocExecute, "documents-AR-damaged-store");
        Check(&TfmMain::actPHExecute, "documents-PH-damaged-store");
    }
    // The window as it is drawn: rendered by itself here, taken from the screen where there is one.
    virtual QPixmap Picture(QWidget* frame) { return frame->grab(); }
};
