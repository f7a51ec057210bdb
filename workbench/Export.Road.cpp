/*
 * Runs one export from start to finish: it refuses while another run is active, asks for a zip
 * archive name starting from the stored default path, builds the run through the caller's prepare
 * callback behind a wait message, then hands it the profile line and feedback, executes it and
 * reports the outcome. nullopt means nothing was attempted (a run busy, the option unreadable, the
 * dialog cancelled, or prepare returning null); a throwing prepare gives a result holding only its
 * message.
 */
#include "workbench/Export.Road.h"

#include "platform/ui/Dialogs.h"
#include "workbench/Workbench.Options.h"
#include "workbench/Workbench.Popups.h"

std::optional<TExportResult> RunExportRoad(const std::function<std::unique_ptr<TExportRun>()>& prepare,
                                           const TExportFeedback& feedback, const std::string& profileLine,
                                           const std::string& initialDir) {
    if (TExportRun::AnyRunning()) {
        ShowInformation(SExportRunning);
        return std::nullopt;
    }
    TFileDialogOptions dialog;
    try {
        dialog.FileName = ReadOptionText(sOptionsStore, "DefaultPath");
    } catch (const std::exception& e) {
        ShowError(e.what());
        return std::nullopt;
    }
    dialog.Filter = SZipFilter;
    dialog.DefaultExt = "zip";
    dialog.InitialDir = initialDir;
    std::optional<std::string> archive = ModalService().SaveFileName(dialog);
    if (!archive)
        return std::nullopt;

    std::unique_ptr<TExportRun> run;
    try {
        // The guard is a local of the try block, so the wait message is gone before the catch
        // shows its error box.
        TWaitMessageGuard wait("Please wait...", "Getting Information...");
        run = prepare();
    } catch (const std::exception& e) {
        TExportResult failed;
        failed.Message = e.what();
        ShowError(failed.Message);
        return failed;
    }
    if (!run)
        return std::nullopt;
    run->SetProfileLine(profileLine);
    run->SetFeedback(feedback);
    TExportResult result = run->Execute(*archive);
    switch (result.Outcome) {
    case TExportOutcome::Completed:
        ShowInformation(SExportSucceeded);
        break;
    case TExportOutcome::Cancelled:
        ShowInformation(SExportCancelled);
        break;
    case TExportOutcome::Failed:
        ShowError(result.Folder.empty()
                      ? result.Message
                      : result.Message + "\nThe files written so far are kept in " + result.Folder);
        break;
    }
    return result;
}
