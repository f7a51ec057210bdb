#include "platform/zip/ArchiveCommit.h"

#include "platform/rtl/Classes.h"
#include "platform/zip/ZipArchive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNotePrefix = "qx-partial-";
constexpr int kMaxNumberedNames = 10000;

std::string ErrnoText(int error) {
    return std::strerror(error);
}

std::string TempFolder() {
    const char* v = std::getenv("TMPDIR");
    return v && *v ? v : "/tmp";
}

// Field 22 of /proc/<pid>/stat, the start time in clock ticks since boot; empty when unknown.
std::string StartTimeOf(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold blanks and parentheses itself.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return {};
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22)
            return field;
    return {};
}

bool AllDigits(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool IsOwnerTag(std::string_view tag) {
    const size_t dash = tag.find('-');
    return dash != std::string_view::npos && AllDigits(tag.substr(0, dash)) &&
           AllDigits(tag.substr(dash + 1));
}

std::string_view OwnerOfName(std::string_view fileName) {
    if (fileName.size() < 2 || fileName[0] != '.')
        return {};
    const size_t last = fileName.rfind('.');
    if (last == 0 || fileName.size() - last != 7)
        return {};
    const size_t before = fileName.rfind('.', last - 1);
    if (before == 0 || before == std::string_view::npos)
        return {};
    std::string_view tag = fileName.substr(before + 1, last - before - 1);
    return IsOwnerTag(tag) ? tag : std::string_view();
}

// The owner tag of a partial archive's file name, ".<name>.<tag>.XXXXXX", or of the temporary
// file libzip writes beside it while closing, that name and ".XXXXXX"; empty for other names.
std::string_view PartialOwner(std::string_view fileName) {
    std::string_view tag = OwnerOfName(fileName);
    if (tag.empty() && fileName.size() > 7 && fileName[fileName.size() - 7] == '.')
        tag = OwnerOfName(fileName.substr(0, fileName.size() - 7));
    return tag;
}

std::string AbsolutePath(const std::string& path) {
    return fs::absolute(path).lexically_normal().string();
}

// The note of a partial archive bears its owner's tag and a hash of its path.
std::string NoteOf(const std::string& partial) {
    const std::string absolute = AbsolutePath(partial);
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016zx", std::hash<std::string>{}(absolute));
    return TempFolder() + "/" + std::string(kNotePrefix) +
           std::string(PartialOwner(fs::path(absolute).filename().string())) + "-" + hash;
}

TCommitCalls SystemCommitCalls() {
    TCommitCalls calls;
    calls.Write = [](int fd, const void* data, size_t size) { return ::write(fd, data, size); };
    calls.Rename = [](const std::string& from, const std::string& to, unsigned flags) {
        if (flags != RENAME_NOREPLACE)
            return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
        // With the fallback for file systems that lack the flag.
        const int error = RenameNoReplace(from, to);
        errno = error;
        return error == 0 ? 0 : -1;
    };
    calls.Sync = [](int fd) { return ::fsync(fd); };
    return calls;
}

EZipError WriteError(const std::string& archive, int error) {
    return EZipError(Format("Could not write archive \"%s\": %s", archive, ErrnoText(error)));
}

// False when name is taken; raises for any other failure.
bool TakeFreeName(const std::string& from, const std::string& to) {
    if (CommitCalls().Rename(from, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    throw WriteError(to, errno);
}

// Moves the file at from to target, or to the first free numbered name beside it; returns where it
// went.
std::string TakeFirstFreeName(const std::string& from, const std::string& target) {
    for (int n = 1; n <= kMaxNumberedNames; ++n) {
        const std::string name = n == 1 ? target : NumberedArchiveName(target, n);
        if (TakeFreeName(from, name))
            return name;
    }
    throw EZipError(Format("Could not write archive \"%s\": no free name beside it", target));
}

// The same file as when it was looked at: being renamed changes its status time, nothing else.
bool SameFile(const TArchiveTarget& a, const TArchiveTarget& b) {
    return a.Exists && b.Exists && a.Device == b.Device && a.Inode == b.Inode && a.Size == b.Size &&
           a.ModifiedNs == b.ModifiedNs;
}

// Puts the archive at partial in place of the expected file at target in one step, and removes
// that file. Answers false, with the archive still at partial, when the target is gone or proves
// to be another file: that one is put back.
bool ReplaceTarget(const std::string& partial, const std::string& target, const TArchiveTarget& expected) {
    // A file never takes a folder's place, as a rename would refuse it.
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw WriteError(target, EISDIR);
    const TArchiveTarget ours = ReadArchiveTarget(partial);
    if (CommitCalls().Rename(partial, target, RENAME_EXCHANGE) != 0) {
        const int error = errno;
        if (error == ENOENT)
            return false;
        if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP)
            throw WriteError(target, error);
        // No exchange on this file system: the check just made is all there is.
        if (CommitCalls().Rename(partial, target, 0) != 0)
            throw WriteError(target, errno);
        return true;
    }
    // What was swapped out now stands at partial.
    if (SameFile(ReadArchiveTarget(partial), expected)) {
        ::unlink(partial.c_str()); // should it stay, it is a partial archive the sweep takes
        return true;
    }
    if (CommitCalls().Rename(partial, target, RENAME_EXCHANGE) == 0 &&
        SameFile(ReadArchiveTarget(partial), ours))
        return false;
    // The files kept changing under us: whatever stands at partial is not ours to remove.
    const std::string kept = TakeFirstFreeName(partial, target);
    throw EZipError(Format("Could not write archive \"%s\": the files there changed while it was put in "
                           "place; the file found there is kept as %s",
                           target, kept));
}

// An empty file under a partial archive's name beside target; returns its path.
std::string MakePartialFile(const std::string& target) {
    const fs::path path(target);
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::string pattern = TempNameBeside((folder / ("." + path.filename().string())).string(),
                                         "." + ProcessOwnerTag() + ".XXXXXX");
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw EZipError(Format("Could not create archive \"%s\": %s", target, ErrnoText(errno)));
    ::close(fd);
    return pattern;
}

bool OwnedRegularFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid();
}

} // namespace

TArchiveTarget ReadArchiveTarget(const std::string& path) {
    // A link is what stands at the name, whether it leads anywhere or not: a rename replaces the
    // link, never the file it points to.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return {};
        throw EZipError(Format("Could not look at \"%s\": %s", path, ErrnoText(errno)));
    }
    TArchiveTarget t;
    t.Exists = true;
    t.Device = st.st_dev;
    t.Inode = st.st_ino;
    t.Size = st.st_size;
    t.ModifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    t.ChangedNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return t;
}

TArchiveTarget ReadChosenTarget(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw WriteError(path, EISDIR);
    // A folder that takes no file fails now, not once every record is written.
    ::unlink(MakePartialFile(path).c_str());
    return ReadArchiveTarget(path);
}

std::string NumberedArchiveName(const std::string& path, int n) {
    const size_t slash = path.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    const std::string suffix = "~" + std::to_string(n);
    if (dot == std::string::npos || dot <= start)
        return TempNameBeside(path, suffix);
    return TempNameBeside(path.substr(0, dot), suffix + path.substr(dot));
}

std::string CommitArchive(const std::string& partial, const std::string& target,
                          const TArchiveTarget& expected) {
    const bool replaced =
        expected.Exists && ReadArchiveTarget(target) == expected && ReplaceTarget(partial, target, expected);
    const std::string committed = replaced ? target : TakeFirstFreeName(partial, target);
    ForgetPartialArchive(partial);
    // The marks written next must not outlast the archive's name.
    const fs::path folder = fs::path(committed).parent_path();
    if (const int error = SyncPath(folder.empty() ? "." : folder.string(), true))
        throw EZipError(Format("The archive \"%s\" was written, but its folder could not be synced: %s",
                               committed, ErrnoText(error)));
    return committed;
}

TCommitCalls& CommitCalls() {
    static TCommitCalls calls = SystemCommitCalls();
    return calls;
}

void ResetCommitCalls() {
    CommitCalls() = SystemCommitCalls();
}

int SyncPath(const std::string& path, bool folder) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return errno;
    const int error = CommitCalls().Sync(fd) == 0 ? 0 : errno;
    ::close(fd);
    // Some file systems cannot sync a folder, and say so.
    return folder && error == EINVAL ? 0 : error;
}

std::string ProcessOwnerTag() {
    const std::string pid = std::to_string(::getpid());
    const std::string start = StartTimeOf(pid);
    return pid + "-" + (start.empty() ? "0" : start);
}

bool OwnerRunning(std::string_view tag) {
    if (!IsOwnerTag(tag))
        return false;
    const size_t dash = tag.find('-');
    const std::string start = StartTimeOf(std::string(tag.substr(0, dash)));
    return !start.empty() && start == tag.substr(dash + 1);
}

std::string CreatePartialArchive(const std::string& target) {
    const std::string pattern = MakePartialFile(target);
    // Without its note a crash would leave the file to the sweep of its own folder alone.
    std::ofstream note(NoteOf(pattern), std::ios::binary | std::ios::trunc);
    note << AbsolutePath(pattern);
    return pattern;
}

void RemovePartialArchive(const std::string& partial) noexcept {
    if (partial.empty())
        return;
    ::unlink(partial.c_str());
    ForgetPartialArchive(partial);
}

void ForgetPartialArchive(const std::string& partial) noexcept {
    try {
        ::unlink(NoteOf(partial).c_str());
    } catch (...) {
        // A note that stays is dropped by a later sweep.
    }
}

int RemoveStalePartialArchives(const std::string& folder) noexcept {
    int removed = 0;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return 0;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view tag = PartialOwner(e->d_name);
        if (tag.empty() || OwnerRunning(tag))
            continue;
        const std::string path = (folder.empty() ? std::string(".") : folder) + "/" + e->d_name;
        if (!OwnedRegularFile(path) || ::unlink(path.c_str()) != 0)
            continue;
        ForgetPartialArchive(path);
        ++removed;
    }
    ::closedir(dir);
    return removed;
}

int RemoveNotedStalePartialArchives() noexcept {
    int removed = 0;
    const std::string temp = TempFolder();
    DIR* dir = ::opendir(temp.c_str());
    if (!dir)
        return 0;
    while (const dirent* e = ::readdir(dir)) {
        std::string_view name = e->d_name;
        if (name.substr(0, kNotePrefix.size()) != kNotePrefix)
            continue;
        name.remove_prefix(kNotePrefix.size());
        const size_t hash = name.rfind('-');
        if (hash == std::string_view::npos || OwnerRunning(name.substr(0, hash)))
            continue;
        const std::string note = temp + "/" + e->d_name;
        if (!OwnedRegularFile(note))
            continue;
        std::ifstream in(note, std::ios::binary);
        std::string partial((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Only a file that still bears the dead owner's name is its partial archive.
        if (PartialOwner(fs::path(partial).filename().string()) == name.substr(0, hash)) {
            if (OwnedRegularFile(partial) && ::unlink(partial.c_str()) == 0)
                ++removed;
            // What libzip was writing beside it when the run ended.
            removed += RemoveStalePartialArchives(fs::path(partial).parent_path().string());
        }
        ::unlink(note.c_str());
    }
    ::closedir(dir);
    return removed;
}
