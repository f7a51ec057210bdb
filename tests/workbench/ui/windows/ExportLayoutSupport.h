#pragma once
// Each export window as the main window's commands open it: a picture of it goes into the
// screenshots folder beside the test program, and its layout is checked (tests/support/LayoutCheck.h).
// The offscreen window tests and the tests under a virtual X display share it.

#include "tests/support/LayoutCheck.h"
#include "tests/workbench/ui/WindowTestSupport.h"

#include <QCoreApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <QPixmap>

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

class TExportLayoutFixture : public TAllWindowsFixture {
protected:
    // Opens the window, saves its picture under name and checks its layout.
    void Check(void (TfmMain::*command)(), const std::string& name) {
        SCOPED_TRACE(name);
        TForm* fm = OpenBy<TForm>(command);
        ASSERT_NE(fm, nullptr);
        fm->BringToFront();
        QCoreApplication::processEvents();
        QWidget* frame = fm->SubWindow() ? static_cast<QWidget*>(fm->SubWindow()) : fm;
        std::filesystem::create_directories(ShotFolder());
        const std::filesystem::path shot = ShotFolder() / (name + ".png");
        ASSERT_TRUE(Picture(frame).save(QString::fromStdString(shot.string()))) << shot;
        EXPECT_FALSE(QImage(QString::fromStdString(shot.string())).isNull());
        EXPECT_EQ(LayoutFaults(fm), std::vector<std::string>{});
        fm->Close();
        QCoreApplication::processEvents();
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
