#pragma once
// The Export button's road that every export window takes: the proposed name from the options
// store, the save dialog, the wait box while the window runs its report, the export run, and one
// message that tells how it ended.

#include "workbench/export/Export.Pipeline.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

inline constexpr const char* SZipFilter = "Zip files (*.zip)|*.ZIP";

// prepare runs the window's report (the wait box shows meanwhile and is freed after, also on an
// error) and returns the run. Nothing happens when the user cancels the dialog: the result is none
// then. A report error is shown in the error box and ends the road. initialDir: the folder the
// dialog opens in; empty leaves it to the dialog. host: the accounting application, whose company
// file ("CompanyFile", and "CompanyRealFile" where its journal files lie) is refused as the archive,
// and so are those journal files; unassigned, nothing is asked of it.
std::optional<TExportResult> RunExportRoad(const std::function<std::unique_ptr<TExportRun>()>& prepare,
                                           const TExportFeedback& feedback, const std::string& profileLine,
                                           const std::string& initialDir = {}, const TAutoObject& host = {});
