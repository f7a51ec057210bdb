#include "workbench/export/Export.Road.h"

#include "platform/ui/Dialogs.h"
#include "workbench/export/Workbench.Popups.h"
#include "workbench/options/Workbench.Options.h"

#include <sys/stat.h>

#include <filesystem>

namespace {

// The same file by identity, so another name for it (a link, a hard link, "..") is caught too; by
// its resolved name where the company's file is not there to compare with.
bool IsCompanyFile(const std::string& name, const std::string& company) {
    struct stat c {};
    if (::stat(company.c_str(), &c) == 0) {
        struct stat n {};
        return ::stat(name.c_str(), &n) == 0 && n.st_dev == c.st_dev && n.st_ino == c.st_ino;
    }
    std::error_code ec;
    const std::filesystem::path a = std::filesystem::weakly_canonical(name, ec);
    const std::filesystem::path b =
        ec ? std::filesystem::path() : std::filesystem::weakly_canonical(company, ec);
    return !ec && a == b;
}

// The archive replaces what stands at its name: never the file the open company lives in.
void RefuseCompanyFile(const std::string& archive, const TAutoObject& host) {
    if (!host.IsObject())
        return;
    const std::string company = host.Get("CompanyFile").AsString();
    if (company.empty() || !IsCompanyFile(archive, company))
        return;
    throw Exception(Format("Could not write archive \"%s\": it is the open company's own file%s. Choose "
                           "another name; the company is left as it is.",
                           archive, company == archive ? std::string() : " \"" + company + "\""));
}

} // namespace

std::optional<TExportResult> RunExportRoad(const std::function<std::unique_ptr<TExportRun>()>& prepare,
                                           const TExportFeedback& feedback, const std::string& profileLine,
                                           const std::string& initialDir, const TAutoObject& host) {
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
    // What the user agreed to replace: only that file may go when the archive is put in place. The
    // company's file, a folder there, or a folder that takes no file is refused now, before the
    // report runs and any record is written.
    TArchiveTarget chosen;
    try {
        RefuseCompanyFile(*archive, host);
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
