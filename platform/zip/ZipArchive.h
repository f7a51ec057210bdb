#pragma once
// The archive component: collects the files of a folder and writes them into one zip file.
//
// An archive is written into a temporary file beside the target and renamed over the target only
// once it is complete, so a failed or cancelled archive leaves no half-written file under the
// chosen name, and a file already there stays untouched unless the new archive replaces it.

#include "platform/rtl/SysUtils.h"
#include "platform/zip/ArchiveCommit.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

QX_EXCEPTION(EZipError, Exception)

enum class TZipCompressionLevel { None, Fastest, Normal, Maximum };

// Disabled: an archive that would need Zip64 records (an entry of 4 GiB or more, more than 65535
// entries, an archive of 4 GiB or more) is refused. Auto: Zip64 records where they are needed.
enum class TZip64Mode { Disabled, Auto };
inline constexpr size_t ZipMaxEntriesWithoutZip64 = 0xFFFF;

enum class TZipOpenMode { Create };

enum class TZipProgressPhase { Start, Process, End };

// Overall progress while an archive is written: per cent done (0 to 100) and the phase; setting
// cancel stops the archive. Once Start has been sent, End follows whatever the outcome, so a
// progress box shown at Start is always hidden again.
using TZipOverallProgressEvent = std::function<void(double progress, TZipProgressPhase phase, bool& cancel)>;

enum class TZipCloseResult { Completed, Cancelled };

struct zip;

class TZipArchive {
public:
    TZipArchive();
    ~TZipArchive(); // an archive opened and not closed is discarded
    TZipArchive(const TZipArchive&) = delete;
    TZipArchive& operator=(const TZipArchive&) = delete;

    void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }
    const std::string& FileName() const { return fileName_; }
    // What stood at the file name when the user chose it: only that file may be replaced. Unset,
    // it is what stands there when the archive is opened.
    void SetExpectedTarget(const TArchiveTarget& target) { expected_ = target; }
    // Where the completed archive was put: the file name, or a free name beside it (CommitArchive).
    const std::string& CommittedName() const { return committed_; }
    // Entry names are paths relative to this folder, written with "/".
    void SetBaseDir(std::string baseDir) { baseDir_ = std::move(baseDir); }
    const std::string& BaseDir() const { return baseDir_; }
    void SetCompressionLevel(TZipCompressionLevel level) { level_ = level; }
    TZipCompressionLevel CompressionLevel() const { return level_; }
    void SetZip64Mode(TZip64Mode mode) { zip64_ = mode; }
    TZip64Mode Zip64Mode() const { return zip64_; }
    void SetOnOverallProgress(TZipOverallProgressEvent handler) { onProgress_ = std::move(handler); }

    // Create: a new, empty archive that replaces the expected file of the name when it is closed
    // (any other file there is kept, and the archive goes beside it: CommittedName).
    // Raises EZipError when no file can be made beside the target.
    void OpenArchive(TZipOpenMode mode = TZipOpenMode::Create);
    bool Active() const { return archive_ != nullptr; }

    // Every file under the base folder whose name matches the mask, in every subfolder when
    // recursive. Masks use * and ? and ignore case; "*.*" and "*" take every file, and a mask
    // ending in ".*" also takes names without an extension. Hidden files are taken; links to
    // folders are not followed. Raises EZipError when the folder cannot be read or holds
    // something that is neither a file nor a folder; the open archive is discarded then.
    void AddFiles(std::string_view mask, bool recursive = true);
    size_t FileCount() const { return files_.size(); }

    // Writes the archive, entries in name order, and puts it in place. Cancelled when the
    // progress handler asked for it: nothing is left behind then. Raises EZipError (or what the
    // progress handler raised) on failure, also leaving nothing behind.
    [[nodiscard]] TZipCloseResult CloseArchive();

private:
    struct TZipDiscard {
        void operator()(zip* archive) const;
    };

    std::string fileName_;
    std::string baseDir_;
    TZipCompressionLevel level_ = TZipCompressionLevel::Normal;
    TZip64Mode zip64_ = TZip64Mode::Auto;
    TZipOverallProgressEvent onProgress_;

    std::unique_ptr<zip, TZipDiscard> archive_;
    std::string tempName_;
    std::optional<TArchiveTarget> expected_;
    TArchiveTarget target_; // the expected target of the open archive
    std::string committed_;
    std::map<std::string, std::string> files_; // entry name -> file path, in name order

    void Abandon() noexcept;
    void CollectFiles(std::string_view mask, bool recursive);
    TZipCloseResult WriteAndCommit(void* progressState);
    void EndPhase(bool failing);
};
