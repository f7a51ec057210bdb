/*
 * Reports the executable's folder, and swaps the program-wide boolean words for a fixed set from
 * initialisation to finalisation, keeping the earlier words in gSaved.
 */
#include "framework/FWCommon.h"

#include "platform/rtl/SysUtils.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace {

struct TSavedWords {
    std::vector<std::string> trueWords, falseWords;
};
// Only the first initialisation records words, so a repeated InitializeFWCommon still lets
// finalisation restore the original set.
std::optional<TSavedWords> gSaved;

} // namespace

std::string GetAppFolder() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Any error reading the link gives the relative folder "./".
    if (ec)
        return "./";
    std::string folder = exe.parent_path().string();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

void InitializeFWCommon() {
    if (!gSaved)
        gSaved = TSavedWords{FormatSettings.TrueBoolStrs, FormatSettings.FalseBoolStrs};
    FormatSettings.TrueBoolStrs = {"True", "T", "Yes", "Y"};
    FormatSettings.FalseBoolStrs = {"False", "F", "No", "N"};
}

void FinalizeFWCommon() {
    if (!gSaved)
        return;
    FormatSettings.TrueBoolStrs = gSaved->trueWords;
    FormatSettings.FalseBoolStrs = gSaved->falseWords;
    gSaved.reset();
}
