// The export windows, their lookup drop-downs and the About box on a real X display of 1280x1024,
// drawn by the X server: a screenshot of each as it stands on the screen goes into the screenshots
// folder beside this test program (build/test/tests/e2e/screens/screenshots), and every visible
// control lies inside its parent, shows its whole caption, list entries, column headers and cells,
// and keeps its caption clear of the others.

#include "tests/workbench/ui/windows/ExportLayoutSupport.h"
#include "workbench/windows/fmAboutUnit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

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
};

TEST_F(ExportScreens, EveryWindowFitsItsControls) { CheckEveryWindow(); }

TEST_F(ExportScreens, LookupDropDownsShowTheirColumnsWhole) { CheckEveryDropDown(); }

TEST_F(ExportScreens, AboutBoxShowsItsTextsWhole) { CheckAboutBox(); }

TEST_F(ExportScreens, DocumentsWindowOverADamagedOptionsStore) { CheckDocumentsWindowsOverADamagedStore(); }

} // namespace
