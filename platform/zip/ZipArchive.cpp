#include "platform/zip/ZipArchive.h"

#include <zip.h>

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kZip32Limit = 0xFFFFFFFFu;

std::string ErrnoText(int error) {
    return std::strerror(error);
}

std::string ZipErrorText(zip_t* archive) {
    const char* text = zip_error_strerror(zip_get_error(archive));
    return text ? text : "unknown error";
}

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

mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    return 022;
}

// What libzip leaves out: an archive without entries is an end-of-central-directory record alone.
void WriteEmptyArchive(const std::string& path) {
    static const unsigned char kEmpty[22] = {0x50, 0x4b, 0x05, 0x06};
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw EZipError(Format("Could not write file \"%s\": %s", path, ErrnoText(errno)));
    const bool written = ::write(fd, kEmpty, sizeof kEmpty) == static_cast<ssize_t>(sizeof kEmpty);
    const int error = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(path.c_str());
        throw EZipError(Format("Could not write file \"%s\": %s", path, ErrnoText(written ? errno : error)));
    }
}

void SyncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        throw EZipError(Format("Could not write file \"%s\": %s", path, ErrnoText(error)));
    }
    ::close(fd);
}

// Handed to libzip's callbacks while an archive is written.
struct TProgressState {
    const TZipOverallProgressEvent* handler = nullptr;
    bool cancel = false;
    std::exception_ptr failure;

    void Report(double percent, TZipProgressPhase phase) {
        if (!*handler || cancel)
            return;
        try {
            bool answer = false;
            (*handler)(percent, phase, answer);
            cancel = answer;
        } catch (...) {
            failure = std::current_exception();
            cancel = true;
        }
    }
};

void OnZipProgress(zip_t*, double done, void* state) {
    static_cast<TProgressState*>(state)->Report(done * 100.0, TZipProgressPhase::Process);
}

int OnZipCancel(zip_t*, void* state) {
    return static_cast<TProgressState*>(state)->cancel ? 1 : 0;
}

} // namespace

void TZipArchive::TZipDiscard::operator()(zip* archive) const {
    zip_discard(archive);
}

TZipArchive::TZipArchive() = default;

TZipArchive::~TZipArchive() {
    Abandon();
}

void TZipArchive::Abandon() noexcept {
    archive_.reset();
    RemovePartialArchive(tempName_);
    tempName_.clear();
    files_.clear();
}

void TZipArchive::OpenArchive(TZipOpenMode) {
    if (fileName_.empty())
        throw EZipError("No archive file name given");
    Abandon();
    committed_.clear();
    target_ = expected_ ? *expected_ : ReadArchiveTarget(fileName_);
    const fs::path target(fileName_);
    RemoveStalePartialArchives(target.has_parent_path() ? target.parent_path().string() : ".");
    tempName_ = CreatePartialArchive(fileName_);
    int error = 0;
    zip_t* archive = zip_open(tempName_.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_error_t details;
        zip_error_init_with_code(&details, error);
        const std::string text = zip_error_strerror(&details);
        zip_error_fini(&details);
        Abandon();
        throw EZipError(Format("Could not create archive \"%s\": %s", fileName_, text));
    }
    archive_.reset(archive);
}

void TZipArchive::AddFiles(std::string_view mask, bool recursive) {
    if (!archive_)
        throw EZipError("The archive is not open");
    try {
        CollectFiles(mask, recursive);
    } catch (...) {
        Abandon(); // an archive missing files must not be written later by mistake
        throw;
    }
}

void TZipArchive::CollectFiles(std::string_view mask, bool recursive) {
    std::error_code ec;
    const fs::path base(baseDir_.empty() ? "." : baseDir_);
    if (!fs::is_directory(base, ec))
        throw EZipError(Format("Could not read folder \"%s\": %s", base.string(),
                               ec ? ec.message() : std::string("not a folder")));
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
            const fs::file_status own = entry.symlink_status(ec);
            if (ec)
                break;
            const std::string name = entry.path().filename().string();
            if (fs::is_directory(own)) {
                if (recursive)
                    pending.push_back(relative / name);
                continue;
            }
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
        files_[entryName] = std::move(path);
}

TZipCloseResult TZipArchive::CloseArchive() {
    if (!archive_)
        throw EZipError("The archive is not open");
    // Whatever happens below, nothing stays behind unless the archive is put in place.
    struct TCleanup {
        TZipArchive& self;
        ~TCleanup() { self.Abandon(); }
    } cleanup{*this};

    if (zip64_ == TZip64Mode::Disabled) {
        if (files_.size() > ZipMaxEntriesWithoutZip64)
            throw EZipError(Format("Could not write archive \"%s\": %d files need Zip64, which is disabled",
                                   fileName_, files_.size()));
        for (const auto& [entryName, path] : files_) {
            std::error_code ec;
            const uintmax_t size = fs::file_size(path, ec);
            if (!ec && size >= kZip32Limit)
                throw EZipError(Format("Could not write archive \"%s\": \"%s\" is 4 GiB or larger and needs "
                                       "Zip64, which is disabled",
                                       fileName_, entryName));
        }
    }

    zip_int32_t method = ZIP_CM_DEFLATE;
    zip_uint32_t level = 0;
    switch (level_) {
    case TZipCompressionLevel::None:
        method = ZIP_CM_STORE;
        break;
    case TZipCompressionLevel::Fastest:
        level = 1;
        break;
    case TZipCompressionLevel::Normal:
        level = 6;
        break;
    case TZipCompressionLevel::Maximum:
        level = 9;
        break;
    }
    zip_t* archive = archive_.get();
    for (const auto& [entryName, path] : files_) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_file_create(path.c_str(), 0, -1, &error);
        if (!source) {
            const std::string text = zip_error_strerror(&error);
            zip_error_fini(&error);
            throw EZipError(Format("Could not add \"%s\" to archive \"%s\": %s", path, fileName_, text));
        }
        zip_error_fini(&error);
        const zip_int64_t index =
            zip_file_add(archive, entryName.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS);
        if (index < 0) {
            zip_source_free(source);
            throw EZipError(
                Format("Could not add \"%s\" to archive \"%s\": %s", path, fileName_, ZipErrorText(archive)));
        }
        if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), method, level) != 0)
            throw EZipError(Format("Could not compress \"%s\": %s", entryName, ZipErrorText(archive)));
    }

    TProgressState progress;
    progress.handler = &onProgress_;
    progress.Report(0.0, TZipProgressPhase::Start);
    TZipCloseResult result;
    try {
        result = WriteAndCommit(&progress);
    } catch (...) {
        EndPhase(true);
        throw;
    }
    EndPhase(false);
    return result;
}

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

TZipCloseResult TZipArchive::WriteAndCommit(void* progressState) {
    auto& progress = *static_cast<TProgressState*>(progressState);
    zip_t* archive = archive_.get();
    if (progress.failure)
        std::rethrow_exception(progress.failure);
    if (progress.cancel)
        return TZipCloseResult::Cancelled;
    if (zip_register_progress_callback_with_state(archive, 0.01, OnZipProgress, nullptr, &progress) != 0 ||
        zip_register_cancel_callback_with_state(archive, OnZipCancel, nullptr, &progress) != 0)
        throw EZipError(Format("Could not write archive \"%s\": %s", fileName_, ZipErrorText(archive)));
    if (zip_close(archive) != 0) {
        if (progress.failure)
            std::rethrow_exception(progress.failure);
        if (progress.cancel && zip_error_code_zip(zip_get_error(archive)) == ZIP_ER_CANCELLED)
            return TZipCloseResult::Cancelled;
        std::string text = ZipErrorText(archive);
        // libzip does not say which file it could not read; the first one gone is the likely one.
        for (const auto& [entryName, path] : files_)
            if (::access(path.c_str(), R_OK) != 0) {
                text += Format(" (file \"%s\")", path);
                break;
            }
        throw EZipError(Format("Could not write archive \"%s\": %s", fileName_, text));
    }
    (void)archive_.release(); // zip_close freed it
    if (progress.failure)
        std::rethrow_exception(progress.failure);
    if (progress.cancel)
        return TZipCloseResult::Cancelled; // asked for after libzip last looked: still not wanted

    std::error_code ec;
    if (files_.empty() && !fs::exists(tempName_, ec))
        WriteEmptyArchive(tempName_);
    if (zip64_ == TZip64Mode::Disabled) {
        const uintmax_t size = fs::file_size(tempName_, ec);
        if (!ec && size >= kZip32Limit)
            throw EZipError(
                Format("Could not write archive \"%s\": it reaches 4 GiB and needs Zip64, which is "
                       "disabled",
                       fileName_));
    }
    SyncFile(tempName_);
    if (::chmod(tempName_.c_str(), 0666 & ~CurrentUmask()) != 0)
        throw EZipError(Format("Could not write archive \"%s\": %s", fileName_, ErrnoText(errno)));
    committed_ = CommitArchive(tempName_, fileName_, target_);
    tempName_.clear();
    return TZipCloseResult::Completed;
}
