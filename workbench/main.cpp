// The program's main block: the framework's start-up, the application object, the start-up
// forms and the message loop.

#include "framework/Framework.Units.h"
#include "host/Host.BizApp.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "workbench/fmMainUnit.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    TQtApplication app(argc, argv);
    // In this build the accounting application is served in process under its ProgID.
    RegisterBizAppServer();
    try {
        InitializeFrameworkUnits();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        ShowError(e.what());
        return 1;
    }
    Application().Initialize();
    Application().SetTitle("Quorvel Export V5");
    int exitCode = 0;
    {
        std::unique_ptr<TfmMain> mainForm = MakeComponent<TfmMain>();
        Application().SetMainForm(mainForm.get());
        // The other start-up forms follow here, in this order, as their units join the program:
        // the lookup data module, the zip-progress box, the options editor, the progress box.
        if (!Application().Terminated())
            mainForm->show();
        exitCode = Application().Run();
        Application().SetMainForm(nullptr);
    }
    FinalizeFrameworkUnits();
    return exitCode;
}
