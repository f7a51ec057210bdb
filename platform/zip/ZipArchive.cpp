/*
 * Writes a zip archive with libarchive into a partial file beside the target, while one worker
 * thread compresses and appends the entries the caller hands over. AppendEntry, AppendFile and
 * AddFiles queue jobs under mutex_, holding at most kQueuedJobs at a time, and Work takes them in
 * order. A worker failure is stored in failure_ and thrown by the caller's next call, which then
 * discards everything through Abandon. OpenArchive must come first. CloseArchive waits until
 * appended_ reaches queued_, stops the worker, writes the central directory on the caller's thread
 * and passes the synced file to CommitArchive. With Zip64 disabled, the entry count, each entry's
 * size and the archive's size are checked against the 32-bit limits.
 */
#include "platform/zip/ZipArchive.h"

#include "platform/rtl/Scope.h"

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>

namespace fs = std::filesystem;

namespace {

// The largest value a zip 32-bit size or offset field holds; with Zip64 disabled, an entry or
// archive of this many bytes or more is refused.
constexpr uint64_t kZip32Limit = 0xFFFFFFFFu;
// Entries waiting for the worker: enough to keep it busy, few enough to stay small.
constexpr size_t kQueuedJobs = 16;

std::string ErrnoText(int error) {
    return std::strerror(error);
}

// Matching is case-insensitive through FNM_CASEFOLD, on the bare file name only. Example: mask
// "readme.*" with name "README" fails the first fnmatch because the name has no dot, then matches
// the stripped pattern "readme".
bool MatchesMask(const std::string& name, std::string_view mask) {
    if (mask.empty() || mask == "*" || mask == "*.*")
        return true;
    const std::string pattern(mask);
    if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0)
        return true;
    // As on the platform the masks come from, "name.*" also takes "name".
    if (pattern.size() > 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
        name.find('.') == std::string::npos)
        return fnmatch(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str(), FNM_CASEFOLD) == 0;
    return false;
}

// Reads the umask from the process status without changing it. The field is octal, so
// "Umask:\t0022" gives 022; with no such line the result is 022.
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    return 022;
}

// Feeds libarchive's zip compression-level option. OpenArchive turns 0 into store mode, and a
// value outside the enum gets 6.
int ZlibLevel(TZipCompressionLevel level) {
    switch (level) {
    case TZipCompressionLevel::None:
        return 0;
    case TZipCompressionLevel::Fastest:
        return 1;
    case TZipCompressionLevel::Normal:
        return 6;
    case TZipCompressionLevel::Maximum:
        return 9;
    }
    return 6;
}

// The archive's file as libarchive writes it, through the platform's write call.
struct TArchiveFile {
    int Fd = -1;
    int Error = 0; // the system's answer to the write that failed
};

la_ssize_t WriteArchiveBytes(archive* writer, void* data, const void* buffer, size_t length) {
    auto* file = static_cast<TArchiveFile*>(data);
    for (;;) {
        // Goes through CommitCalls().Write, which the tests replace to simulate a full disk.
        const ssize_t written = CommitCalls().Write(file->Fd, buffer, length);
        if (written > 0)
            return written;
        if (written < 0 && errno == EINTR)
            continue;
        // A write that returns 0 makes no progress and would loop forever, so it fails as EIO.
        // File.Error keeps the cause for ArchiveErrorText.
        file->Error = written < 0 ? errno : EIO;
        archive_set_error(writer, file->Error, "Write error");
        return -1;
    }
}

// libarchive words every failed write "Write error": the system's cause ("No space left on
// device") is what the user can act on, so it goes first.
std::string ArchiveErrorText(archive* writer, const TArchiveFile& file) {
    // The system's cause comes first, then libarchive's own text, then its errno, and only then a
    // fixed fallback.
    if (file.Error)
        return ErrnoText(file.Error);
    const char* text = archive_error_string(writer);
    if (text)
        return text;
    const int error = archive_errno(writer);
    return error > 0 ? ErrnoText(error) : "unknown error";
}

} // namespace

// The zip writer over the temporary file, and one entry reused for every file.
struct TZipArchive::TWriter {
    archive* Writer = nullptr;
    archive_entry* Entry = nullptr;
    TArchiveFile File;

    // Either allocation may return null; OpenArchive checks both before anything uses them.
    TWriter() : Writer(archive_write_new()), Entry(archive_entry_new()) {}
    ~TWriter() {
        if (Writer) {
            // Only on discard: the file is removed next. Closing, not failing, frees libarchive's
            // own buffers.
            archive_write_free(Writer);
        }
        if (Entry)
            archive_entry_free(Entry);
        if (File.Fd >= 0)
            ::close(File.Fd);
    }
    TWriter(const TWriter&) = delete;
    TWriter& operator=(const TWriter&) = delete;
};

TZipArchive::TZipArchive() = default;

TZipArchive::~TZipArchive() {
    Abandon();
}

// Work checks stopping_ before taking a job, so jobs still queued are dropped. Drain therefore
// waits for every entry before calling this.
void TZipArchive::StopWorker() noexcept {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

// The worker must be joined before writer_ is reset, since Append uses writer_ on the worker.
// Resetting the writer closes the descriptor before the partial file is removed.
void TZipArchive::Abandon() noexcept {
    StopWorker();
    writer_.reset();
    RemovePartialArchive(tempName_);
    tempName_.clear();
    jobs_.clear();
}

// The archive's file beside the target, hidden, named after this process; what ended runs left
// there goes first.
void TZipArchive::CreateTempArchive() {
    const fs::path target(fileName_);
    // A bare name like "out.zip" has no parent path, so "." is swept.
    RemoveStalePartialArchives(target.has_parent_path() ? target.parent_path().string() : ".");
    tempName_ = CreatePartialArchive(fileName_);
}

// The complete archive on disk, then under the target's name in one step, or beside a file that
// was not to be replaced.
void TZipArchive::PutInPlace() {
    // The bytes must be on disk before CommitArchive renames the file into place.
    if (const int error = SyncPath(tempName_, false))
        throw EZipError(Format("Could not write file \"%s\": %s", tempName_, ErrnoText(error)));
    // Gives the file the mode a newly created file would get. Example: umask 022 gives 0644.
    if (::chmod(tempName_.c_str(), 0666 & ~CurrentUmask()) != 0)
        throw EZipError(Format("Could not write archive \"%s\": %s", fileName_, ErrnoText(errno)));
    // CommitArchive returns where the archive went: the target, or a free name beside a file that
    // must not be replaced.
    committed_ = CommitArchive(tempName_, fileName_, target_);
    tempName_.clear();
}

void TZipArchive::OpenArchive(TZipOpenMode) {
    if (fileName_.empty())
        throw EZipError("No archive file name given");
    // Discards any archive an earlier call left open, along with its partial file.
    Abandon();
    committed_.clear();
    // The expected target, when it was set, wins over what stands at the name now.
    target_ = expected_ ? *expected_ : ReadChosenTarget(fileName_);
    CreateTempArchive();
    auto writer = std::make_unique<TWriter>();
    if (!writer->Writer || !writer->Entry) {
        Abandon();
        throw EZipError(Format("Could not create archive \"%s\": out of memory", fileName_));
    }
    const int level = ZlibLevel(level_);
    // Level 0 maps to stored entries; any other level, for example Normal, gives
    // "zip:compression-level=6".
    std::string options = level == 0 ? "zip:compression=store" : Format("zip:compression-level=%d", level);
    // Names go in as UTF-8, marked so where they are not plain ASCII.
    options += ",zip:hdrcharset=UTF-8";
    if (zip64_ == TZip64Mode::Disabled)
        options += ",zip:!zip64";
    // There is no O_CREAT: the file must already exist, made by CreatePartialArchive in
    // CreateTempArchive.
    writer->File.Fd = ::open(tempName_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (writer->File.Fd < 0) {
        const std::string text = ErrnoText(errno);
        writer.reset();
        Abandon();
        throw EZipError(Format("Could not create archive \"%s\": %s", fileName_, text));
    }
    if (archive_write_set_format_zip(writer->Writer) != ARCHIVE_OK ||
        archive_write_set_options(writer->Writer, options.c_str()) != ARCHIVE_OK ||
        archive_write_set_bytes_per_block(writer->Writer, 64 * 1024) != ARCHIVE_OK ||
        archive_write_set_bytes_in_last_block(writer->Writer, 1) != ARCHIVE_OK ||
        archive_write_open2(writer->Writer, &writer->File, nullptr, WriteArchiveBytes, nullptr, nullptr) !=
            ARCHIVE_OK) {
        // The text is taken before writer.reset() frees the libarchive handle it reads from.
        const std::string text = ArchiveErrorText(writer->Writer, writer->File);
        writer.reset();
        Abandon();
        throw EZipError(Format("Could not create archive \"%s\": %s", fileName_, text));
    }
    // The counters and failure_ are reset before the worker starts, so it never sees an earlier
    // archive's state.
    writer_ = std::move(writer);
    queued_ = 0;
    appended_ = 0;
    stopping_ = false;
    failure_.clear();
    worker_ = std::thread([this] { Work(); });
}

void TZipArchive::Fail(std::string message) {
    // The first failure is kept, because later ones usually follow from it.
    if (failure_.empty())
        failure_ = std::move(message);
}

void TZipArchive::Work() {
    for (;;) {
        TJob job;
        {
            std::unique_lock lock(mutex_);
            // Wakes on a new job or on StopWorker; stopping_ wins even when jobs remain.
            changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (stopping_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Enqueue may be waiting for the queue to drop below kQueuedJobs.
        changed_.notify_all(); // room for the caller's next entry
        std::string error;
        try {
            // Append runs without the lock, so the caller can queue the next entry meanwhile.
            Append(job);
        } catch (const EZipError& e) {
            error = e.Message();
        }
        {
            std::lock_guard lock(mutex_);
            // appended_ counts failed entries too, so Drain's appended_ == queued_ test still
            // settles; the failure is reported through failure_.
            ++appended_;
            if (!error.empty())
                Fail(std::move(error));
        }
        changed_.notify_all();
        if (!error.empty())
            return; // nothing more goes into a failed archive
    }
}

// On the worker: one entry's header and its compressed data.
void TZipArchive::Append(const TJob& job) {
    // The same check as Enqueue, applied to the job as it reaches the writer.
    const bool big = job.Content.size() >= kZip32Limit;
    if (big && zip64_ == TZip64Mode::Disabled)
        throw EZipError(Format("Could not write archive \"%s\": \"%s\" is 4 GiB or larger and needs Zip64, "
                               "which is disabled",
                               fileName_, job.Name));
    archive* writer = writer_->Writer;
    archive_entry* entry = writer_->Entry;
    // The single reused entry is cleared so no field from the previous file carries over.
    archive_entry_clear(entry);
    archive_entry_set_pathname_utf8(entry, job.Name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(job.Content.size()));
    archive_entry_set_mtime(entry, job.Time, 0);
    const auto failed = [&] {
        return EZipError(
            Format("Could not write archive \"%s\": %s", fileName_, ArchiveErrorText(writer, writer_->File)));
    };
    if (archive_write_header(writer, entry) != ARCHIVE_OK)
        throw failed();
    // archive_write_data may accept less than it was given, so the loop continues from done until
    // every byte is in. A result of 0 or less ends the archive.
    for (size_t done = 0; done < job.Content.size();) {
        const la_ssize_t written =
            archive_write_data(writer, job.Content.data() + done, job.Content.size() - done);
        if (written <= 0)
            throw failed();
        done += static_cast<size_t>(written);
    }
    if (archive_write_finish_entry(writer) != ARCHIVE_OK)
        throw failed();
    // Total bytes written so far, headers included. Checking after each entry catches an archive
    // that crosses the limit through many smaller entries.
    if (zip64_ == TZip64Mode::Disabled &&
        static_cast<uint64_t>(archive_filter_bytes(writer, -1)) >= kZip32Limit)
        throw EZipError(
            Format("Could not write archive \"%s\": it reaches 4 GiB and needs Zip64, which is disabled",
                   fileName_));
}

void TZipArchive::ThrowIfFailed() {
    std::string failure;
    {
        std::lock_guard lock(mutex_);
        // The message is copied under the lock and thrown outside it.
        failure = failure_;
    }
    if (!failure.empty())
        throw EZipError(failure);
}

void TZipArchive::AppendEntry(std::string entryName, std::string content) {
    Enqueue(std::move(entryName), std::move(content), std::time(nullptr));
}

void TZipArchive::Enqueue(std::string entryName, std::string content, std::time_t time) {
    if (!writer_)
        throw EZipError("The archive is not open");
    try {
        // With 65535 entries already queued, the next call is refused and reports 65536 files.
        if (zip64_ == TZip64Mode::Disabled && queued_ >= ZipMaxEntriesWithoutZip64)
            throw EZipError(Format("Could not write archive \"%s\": %d files need Zip64, which is disabled",
                                   fileName_, queued_ + 1));
        if (zip64_ == TZip64Mode::Disabled && content.size() >= kZip32Limit)
            throw EZipError(Format("Could not write archive \"%s\": \"%s\" is 4 GiB or larger and needs "
                                   "Zip64, which is disabled",
                                   fileName_, entryName));
        TJob job{std::move(entryName), std::move(content), time};
        {
            std::unique_lock lock(mutex_);
            // Blocks while 16 jobs wait, which bounds memory to the queued contents. A worker
            // failure also wakes it, and the job is then dropped and the failure thrown.
            changed_.wait(lock, [&] { return !failure_.empty() || jobs_.size() < kQueuedJobs; });
            if (failure_.empty())
                jobs_.push_back(std::move(job));
        }
        ThrowIfFailed();
        // Counted only once the job is queued, so queued_ is the total Drain waits for.
        ++queued_;
        changed_.notify_all();
    } catch (...) {
        Abandon(); // an archive missing entries must not be written later by mistake
        throw;
    }
}

void TZipArchive::AppendFile(const std::string& entryName, const std::string& path) {
    if (!writer_)
        throw EZipError("The archive is not open");
    try {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            throw EZipError(
                Format("Could not add \"%s\" to archive \"%s\": %s", path, fileName_, ErrnoText(errno)));
        // Refused before anything is read.
        if (zip64_ == TZip64Mode::Disabled && static_cast<uint64_t>(st.st_size) >= kZip32Limit)
            throw EZipError(Format("Could not write archive \"%s\": \"%s\" is 4 GiB or larger and needs "
                                   "Zip64, which is disabled",
                                   fileName_, entryName));
        std::ifstream in(path, std::ios::binary);
        std::string content(static_cast<size_t>(st.st_size), '\0');
        // The whole file is read into one string of the size stat returned. A short read fails,
        // and EIO stands in when the stream left errno at 0.
        if (!in || !in.read(content.data(), static_cast<std::streamsize>(content.size())))
            throw EZipError(Format("Could not add \"%s\" to archive \"%s\": %s", path, fileName_,
                                   ErrnoText(errno ? errno : EIO)));
        Enqueue(entryName, std::move(content), st.st_mtime);
    } catch (...) {
        Abandon();
        throw;
    }
}

void TZipArchive::AddFiles(std::string_view mask, bool recursive) {
    if (!writer_)
        throw EZipError("The archive is not open");
    std::vector<std::pair<std::string, std::string>> found;
    try {
        // Every name is collected and checked before the first file is queued, so an unreadable
        // folder adds nothing.
        CollectFiles(mask, recursive, found);
    } catch (...) {
        Abandon();
        throw;
    }
    for (const auto& [entryName, path] : found)
        AppendFile(entryName, path);
}

void TZipArchive::CollectFiles(std::string_view mask, bool recursive,
                               std::vector<std::pair<std::string, std::string>>& out) {
    std::error_code ec;
    const fs::path base(baseDir_.empty() ? "." : baseDir_);
    if (!fs::is_directory(base, ec))
        throw EZipError(Format("Could not read folder \"%s\": %s", base.string(),
                               ec ? ec.message() : std::string("not a folder")));
    // A map orders the entries by entry name and keeps a single path per name.
    std::map<std::string, std::string> found;
    // The folders still to read, as paths relative to the base folder.
    std::vector<fs::path> pending{fs::path()};
    while (!pending.empty()) {
        const fs::path relative = pending.back();
        pending.pop_back();
        const fs::path folder = base / relative;
        fs::directory_iterator it(folder, ec), end;
        if (ec)
            throw EZipError(Format("Could not read folder \"%s\": %s", folder.string(), ec.message()));
        for (; it != end; it.increment(ec)) {
            const fs::directory_entry& entry = *it;
            // The link itself is examined, so a link to a folder is not descended into as a
            // folder.
            const fs::file_status own = entry.symlink_status(ec);
            if (ec)
                break;
            const std::string name = entry.path().filename().string();
            if (fs::is_directory(own)) {
                if (recursive)
                    pending.push_back(relative / name);
                continue;
            }
            // A link to a file is followed and its target's content is taken.
            const fs::file_status status = fs::is_symlink(own) ? entry.status(ec) : own;
            if (fs::is_symlink(own) && fs::is_directory(status))
                continue; // links to folders could loop; their files are not ours to take
            if (!fs::is_regular_file(status))
                throw EZipError(Format("Could not add \"%s\": not a regular file", entry.path().string()));
            if (MatchesMask(name, mask))
                found[(relative / name).generic_string()] = entry.path().string();
        }
        if (ec)
            throw EZipError(Format("Could not read folder \"%s\": %s", folder.string(), ec.message()));
    }
    for (auto& [entryName, path] : found)
        out.emplace_back(entryName, std::move(path));
}

TZipCloseResult TZipArchive::CloseArchive() {
    if (!writer_)
        throw EZipError("The archive is not open");
    // Whatever happens below, nothing stays behind unless the archive is put in place.
    TScopeExit cleanup([this] { Abandon(); });
    // On success Drain has already closed the writer and PutInPlace cleared tempName_, so the
    // cleanup's Abandon does not touch the committed file.
    TZipCloseResult result;
    try {
        result = Drain();
    } catch (...) {
        // End is still sent on failure. A handler exception at that point is swallowed so the
        // first error propagates.
        EndPhase(true);
        throw;
    }
    EndPhase(false);
    return result;
}

// What remains after the last entry was handed over: the queue's rest, the central directory and
// the move into place, with progress from the entries appended.
TZipCloseResult TZipArchive::Drain() {
    bool cancel = false;
    const auto report = [&](TZipProgressPhase phase) {
        if (!onProgress_)
            return;
        uint64_t appended;
        {
            std::lock_guard lock(mutex_);
            appended = appended_;
        }
        const double percent =
            queued_ == 0 ? 100.0 : 100.0 * static_cast<double>(appended) / static_cast<double>(queued_);
        onProgress_(percent, phase, cancel);
    };
    report(TZipProgressPhase::Start);
    for (;;) {
        if (cancel)
            return TZipCloseResult::Cancelled;
        bool done;
        {
            std::unique_lock lock(mutex_);
            // Waits up to 50 ms, so the handler is called at least that often and can cancel even
            // while one large entry is being compressed.
            changed_.wait_for(lock, std::chrono::milliseconds(50),
                              [&] { return appended_ == queued_ || !failure_.empty(); });
            done = appended_ == queued_;
        }
        ThrowIfFailed();
        // A last report once every entry is in: the user may still cancel before the commit.
        report(TZipProgressPhase::Process);
        if (done)
            break;
    }
    if (cancel)
        return TZipCloseResult::Cancelled;
    // The worker is idle by now. It must be joined before this thread uses the writer.
    StopWorker();
    // The central directory; the writer is gone after this whatever it answers.
    archive* writer = std::exchange(writer_->Writer, nullptr);
    bool closed = archive_write_close(writer) == ARCHIVE_OK;
    std::string text = closed ? std::string() : ArchiveErrorText(writer, writer_->File);
    archive_write_free(writer);
    // A close error counts only when the archive closed cleanly, so the first cause is kept.
    if (::close(std::exchange(writer_->File.Fd, -1)) != 0 && closed) {
        closed = false;
        text = ErrnoText(errno);
    }
    writer_.reset();
    if (!closed)
        throw EZipError(Format("Could not write archive \"%s\": %s", fileName_, text));
    // The central directory written at close can push a file just under the limit over it.
    if (zip64_ == TZip64Mode::Disabled) {
        std::error_code ec;
        const uintmax_t size = fs::file_size(tempName_, ec);
        if (!ec && size >= kZip32Limit)
            throw EZipError(
                Format("Could not write archive \"%s\": it reaches 4 GiB and needs Zip64, which is disabled",
                       fileName_));
    }
    PutInPlace();
    return TZipCloseResult::Completed;
}

// Sends End after Start whatever the outcome. A handler exception propagates only when nothing
// else is failing.
void TZipArchive::EndPhase(bool failing) {
    if (!onProgress_)
        return;
    bool ignored = false;
    try {
        onProgress_(100.0, TZipProgressPhase::End, ignored);
    } catch (...) {
        if (!failing)
            throw;
    }
}
