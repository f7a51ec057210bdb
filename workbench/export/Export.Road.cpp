#include "workbench/export/Export.Road.h"

#include "platform/ui/Dialogs.h"
#include "workbench/export/Workbench.Popups.h"
#include "workbench/options/Workbench.Options.h"

#include <sys/stat.h>

#include <filesystem>

namespace {

// A name's last link followed, so a link that leads to a file not there yet is still seen through.
std::filesystem::path FollowLinks(std::filesystem::path name) {
    std::error_code ec;
    for (int hops = 0; hops < 40 && std::filesystem::is_symlink(name, ec); ++hops) {
        const std::filesystem::path target = std::filesystem::read_symlink(name, ec);
        if (ec)
            break;
        name = target.is_absolute() ? target : name.parent_path() / target;
    }
    return name;
}

// The same file by identity, so another name for it (a link, a hard link, "..") is caught too; by
// its resolved name where the file is not there to compare with.
bool IsSameFile(const std::string& name, const std::string& file) {
    struct stat f {};
    if (::stat(file.c_str(), &f) == 0) {
        struct stat n {};
        return ::stat(name.c_str(), &n) == 0 && n.st_dev == f.st_dev && n.st_ino == f.st_ino;
    }
    std::error_code ec;
    const std::filesystem::path a = std::filesystem::weakly_canonical(FollowLinks(name), ec);
    const std::filesystem::path b =
        ec ? std::filesystem::path() : std::filesystem::weakly_canonical(file, ec);
    return !ec && a == b;
}

// The archive replaces what stands at its name: never the file the open company lives in, nor the
// files the company's database keeps beside it (its write-ahead log, its shared memory and its
// rollback journal), which would take the archive for their own and drop it, with the marks. Those
// lie beside the file the company's name leads to, which the host tells ("CompanyRealFile"); the
// names beside the name given are refused as well.
void RefuseCompanyFile(const std::string& archive, const TAutoObject& host) {
    if (!host.IsObject())
        return;
    const std::string company = host.Get("CompanyFile").AsString();
    if (company.empty())
        return;
    const std::string real = host.Get("CompanyRealFile").AsString();
    if (IsSameFile(archive, company) || (!real.empty() && IsSameFile(archive, real)))
        throw Exception(Format("Could not write archive \"%s\": it is the open company's own file%s. Choose "
                               "another name; the company is left as it is.",
                               archive, company == archive ? std::string() : " \"" + company + "\""));
    for (const std::string& base : {real, company}) {
        if (base.empty())
            continue;
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            const std::string journal = base + suffix;
            if (IsSameFile(archive, journal))
                throw Exception(
                    Format("Could not write archive \"%s\": it is the open company's journal file "
                           "\"%s\". Choose another name; the company is left as it is.",
                           archive, journal));
        }
    }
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
