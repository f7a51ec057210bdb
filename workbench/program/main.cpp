// The program's main block: the framework's start-up, the application object, the start-up
// forms and the message loop.

#include "framework/App.Session.h"
#include "framework/Framework.Units.h"
#include "host/Host.BizApp.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "workbench/Workbench.Keyboard.h"
#include "workbench/Workbench.Start.h"
#include "workbench/lookups/dmSQLUnit.h"
#include "workbench/options/fmOptionsUnit.h"
#include "workbench/windows/fmARAPSLPHUnit.h"
#include "workbench/windows/fmAboutUnit.h"
#include "workbench/windows/fmFastExportUnit.h"
#include "workbench/windows/fmGLUnit.h"
#include "workbench/windows/fmMainUnit.h"
#include "workbench/windows/fmMaintainARAPUnit.h"
#include "workbench/windows/fmMaintainUnit.h"
#include "workbench/windows/fmSTItemUnit.h"
#include "workbench/windows/fmStockUnit.h"

#include <QApplication>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    TQtApplication app(argc, argv);
    // In this build the accounting application is served in process under its ProgID.
    RegisterBizAppServer();
    // The session reads its switches from the arguments after the program's path.
    SetSessionArguments(argc, argv);
    if (const std::string notice = PrepareStart(); !notice.empty())
        ShowInformation(notice);
    try {
        InitializeFrameworkUnits();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        ShowError(e.what());
        return 1;
    }
    Application().Initialize();
    RegisterDocumentsWindow();
    RegisterGLWindow();
    RegisterCustomerSupplierMastersWindow();
    RegisterMasterFilesWindow();
    RegisterStockItemWindow();
    RegisterStockBOMWindow();
    RegisterFastExportWindow();
    RegisterOptionsWindow();
    InstallSystemKeyboard();
    Application().SetTitle("Quorvel Export V5");
    QApplication::setWindowIcon(ApplicationIcon());
    int exitCode = 0;
    {
        std::unique_ptr<TfmMain> mainForm = MakeComponent<TfmMain>();
        Application().SetMainForm(mainForm.get());
        // The lookup data module; the zip-progress and progress boxes are made on first use and
        // owned by the main window.
        std::unique_ptr<TdmSQL> dataModule = MakeComponent<TdmSQL>();
        dataModule->HostBuildNumber = [main = mainForm.get()] {
            try {
                return main->BuildNo().AsInteger();
            } catch (const std::exception&) {
                return 0; // no build number: gated lists stay closed
            }
        };
        if (!Application().Terminated()) {
            mainForm->show();
            AfterMainWindowShown();
        }
        exitCode = Application().Run();
        Application().SetMainForm(nullptr);
        BeforeProgramEnd();
        // The export windows show the module's lists: they go, with the main window, first.
        mainForm.reset();
        dataModule.reset();
    }
    RemoveSystemKeyboard();
    FinalizeFrameworkUnits();
    return exitCode;
}
