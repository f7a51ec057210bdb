#pragma once
// The archive component: writes files into one zip file while they arrive.
//
// Entries are compressed and appended by a worker thread in the order they were handed over, so
// the caller goes on with its own work meanwhile; nothing per entry is held but its central
// directory record. The archive is written into a temporary file beside the target and renamed
// over the target only once it is complete, so a failed or cancelled archive leaves no
// half-written file under the chosen name, and a file already there stays untouched unless the
// new archive replaces it. The calls come from one thread at a time, each handing over to the next
// in order (a join or a lock); only the worker runs beside them.

#include "platform/rtl/SysUtils.h"
#include "platform/zip/ArchiveCommit.h"

#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

QX_EXCEPTION(EZipError, Exception)

enum class TZipCompressionLevel { None, Fastest, Normal, Maximum };

// Disabled: an archive that would need Zip64 records (an entry of 4 GiB or more, more than 65535
// entries, an archive of 4 GiB or more) is refused. Auto: Zip64 records where they are needed.
enum class TZip64Mode { Disabled, Auto };
inline constexpr size_t ZipMaxEntriesWithoutZip64 = 0xFFFF;

enum class TZipOpenMode { Create };

enum class TZipProgressPhase { Start, Process, End };

// Overall progress while CloseArchive writes what remains: per cent of the entries appended (0 to
// 100) and the phase; setting cancel stops the archive. Once Start has been sent, End follows
// whatever the outcome, so a progress box shown at Start is always hidden again.
using TZipOverallProgressEvent = std::function<void(double progress, TZipProgressPhase phase, bool& cancel)>;

enum class TZipCloseResult { Completed, Cancelled };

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
    // Entry names of AddFiles are paths relative to this folder, written with "/".
    void SetBaseDir(std::string baseDir) { baseDir_ = std::move(baseDir); }
    const std::string& BaseDir() const { return baseDir_; }
    void SetCompressionLevel(TZipCompressionLevel level) { level_ = level; }
    TZipCompressionLevel CompressionLevel() const { return level_; }
    void SetZip64Mode(TZip64Mode mode) { zip64_ = mode; }
    TZip64Mode Zip64Mode() const { return zip64_; }
    void SetOnOverallProgress(TZipOverallProgressEvent handler) { onProgress_ = std::move(handler); }

    // Create: a new, empty archive that replaces the expected file of the name when it is closed
    // (any other file there is kept, and the archive goes beside it: CommittedName).
    // Raises EZipError when no file can be made beside the target, or when, unless the expected
    // target was set, a folder stands at the name.
    void OpenArchive(TZipOpenMode mode = TZipOpenMode::Create);
    bool Active() const { return writer_ != nullptr; }

    // Every file under the base folder whose name matches the mask, in every subfolder when
    // recursive, appended in name order. Masks use * and ? and ignore case; "*.*" and "*" take
    // every file, and a mask ending in ".*" also takes names without an extension. Hidden files
    // are taken; links to folders are not followed. Raises EZipError when the folder cannot be
    // read or holds something that is neither a file nor a folder.
    void AddFiles(std::string_view mask, bool recursive = true);
    // One entry from the file at path.
    void AppendFile(const std::string& entryName, const std::string& path);
    // One entry with this content; it is compressed and appended by the worker.
    void AppendEntry(std::string entryName, std::string content);
    // Entries handed over so far.
    size_t FileCount() const { return queued_; }

    // Every failing call above raises EZipError (a worker's failure comes out of the next call)
    // and discards the archive, leaving nothing behind.

    // Waits for the entries still queued, writes the central directory and puts the archive in
    // place. Cancelled when the progress handler asked for it: nothing is left behind then.
    // Raises EZipError (or what the progress handler raised) on failure, also leaving nothing.
    [[nodiscard]] TZipCloseResult CloseArchive();

private:
    struct TWriter;
    struct TJob {
        std::string Name;
        std::string Content;
        std::time_t Time = 0;
    };

    std::string fileName_;
    std::string baseDir_;
    TZipCompressionLevel level_ = TZipCompressionLevel::Normal;
    TZip64Mode zip64_ = TZip64Mode::Auto;
    TZipOverallProgressEvent onProgress_;

    std::unique_ptr<TWriter> writer_;
    std::string tempName_;
    std::optional<TArchiveTarget> expected_;
    TArchiveTarget target_; // the expected target of the open archive
    std::string committed_;
    size_t queued_ = 0;

    // Shared with the workers, under mutex_.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<TJob> jobs_;
    uint64_t appended_ = 0;
    bool stopping_ = false;
    std::string failure_;
    std::thread worker_;

    void CreateTempArchive();
    void PutInPlace();
    void StopWorker() noexcept;
    void Work();
    void Append(const TJob& job);
    void Enqueue(std::string entryName, std::string content, std::time_t time);
    void Fail(std::string message);
    void ThrowIfFailed();
    void Abandon() noexcept;
    void CollectFiles(std::string_view mask, bool recursive,
                      std::vector<std::pair<std::string, std::string>>& out);
    TZipCloseResult Drain();
    void EndPhase(bool failing);
};
