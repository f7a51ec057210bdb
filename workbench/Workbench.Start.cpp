/*
 * These are the steps around the framework's life. PrepareStart sets a damaged registry store
 * aside and turns any failure into the notice text. AfterMainWindowShown queues the sweep of
 * export leftovers. BeforeProgramEnd waits for folder removals, under a box while some still run.
 */
#include "workbench/Workbench.Start.h"

#include "platform/registry/Registry.h"
#include "platform/rtl/SysUtils.h"
#include "workbench/export/Export.Pipeline.h"
#include "workbench/export/Workbench.Popups.h"

#include <exception>

std::string PrepareStart() {
    std::string notice;
    try {
        std::string why;
        const std::string aside = SetAsideDamagedStore(TRegistry::DefaultStoreFileName(), &why);
        if (!aside.empty())
            notice = Format("%s\nIt was kept as %s, and the program starts with its default settings.", why,
                            aside);
    } catch (const std::exception& e) {
        // A failure while setting the store aside does not stop the start: its text becomes the
        // notice.
        notice = e.what();
    }
    return notice;
}

void AfterMainWindowShown() {
    RemoveExportLeftoversLater();
}

void BeforeProgramEnd() {
    if (FolderRemovalsRunning()) {
        // A folder of many thousand files takes a while: the box counts them as they go.
        const int64_t before = FolderRemovalsFilesRemoved();
        WaitUnderBox(
            "Please wait...", "Removing the export's files...", [] { return !FolderRemovalsRunning(); },
            [before] {
                // Counted from the start of the wait, so files removed earlier in the run are left
                // out.
                const int64_t removed = FolderRemovalsFilesRemoved() - before;
                return removed > 0 ? Format("Files removed: %d", removed) : std::string();
            });
    }
    // This also joins the worker thread, which the box's wait on Running does not do.
    WaitForFolderRemovals();
}
