#include "workbench/export/Export.Road.h"

#include "platform/ui/Dialogs.h"
#include "workbench/export/Workbench.Popups.h"
#include "workbench/options/Workbench.Options.h"

std::optional<TExportResult> RunExportRoad(const std::function<std::unique_ptr<TExportRun>()>& prepare,
                                           const TExportFeedback& feedback, const std::string& profileLine,
                                           const std::string& initialDir) {
    if (TExportRun::AnyRunning()) {
        // The click came in while the running export let messages through: waiting here for the
        // OK would hold that export up.
        ModalService().ShowNotice(TMsgDlgType::mtInformation, SExportRunning);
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
    // What the user agreed to replace: only that file may go when the archive is put in place. A
    // folder there is refused now, before the report runs and any record is written.
    TArchiveTarget chosen;
    try {
        chosen = ReadChosenTarget(*archive);
    } catch (const std::exception& e) {
        ShowError(e.what());
        return std::nullopt;
    }

    std::unique_ptr<TExportRun> run;
    try {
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
    run->SetChosenTarget(chosen);
    TExportResult result = run->Execute(*archive);
    switch (result.Outcome) {
    case TExportOutcome::Completed:
        ShowInformation(ExportEndMessage(result, *archive));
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
