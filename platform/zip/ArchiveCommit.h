#pragma once
// Putting a finished archive in place, and the partial archives that stand beside a target until
// then.
//
// An archive replaces only the file the user agreed to replace: when a file appeared at the target,
// or the one there changed, since the name was chosen, the archive goes under the first free name
// "name~2.zip", "name~3.zip", ... beside it instead, so another program's archive is never lost.
// The replacement is an exchange of the two files, so a file that appears in its last moments is
// seen in what was swapped out and put back; once the archive has its name, the folder is synced,
// so that the name survives a power cut as surely as the marks written after it.
//
// A partial archive is named after the process that writes it (".name.zip.<pid>-<start>.XXXXXX",
// the name cut short to fit 255 bytes), and a note of it is kept in the user's temporary folder
// while it exists, so that a later run can remove what a crashed run left without touching the
// work of a program still running.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// What stood at a path when it was looked at: nothing, or one file as it was then. A symbolic link
// is that file itself, also when it leads nowhere.
struct TArchiveTarget {
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    int64_t ModifiedNs = 0;
    int64_t ChangedNs = 0;
    bool operator==(const TArchiveTarget&) const = default;
};

// Raises EZipError when the path cannot be looked at (other than it being absent).
TArchiveTarget ReadArchiveTarget(const std::string& path);
// The same for the name chosen for an archive, which also raises when a folder stands there (or a
// link to one), as no archive can take its place, and when no file can be created in its folder
// ("Could not create archive "<path>": <the system's cause>").
TArchiveTarget ReadChosenTarget(const std::string& path);

// The n-th name beside path: "name~n.ext" ("name~n" without an extension), the name cut short
// to fit 255 bytes.
std::string NumberedArchiveName(const std::string& path, int n);

// Renames the finished partial archive to target when the target is still as expected; otherwise
// to the first free numbered name beside it. A file that was not expected is never replaced, also
// when it appears while this runs. Then syncs the folder. Returns the path the archive has now;
// raises EZipError.
std::string CommitArchive(const std::string& partial, const std::string& target,
                          const TArchiveTarget& expected);

// The file system calls that put an archive on disk and in place, each answering 0, or -1 with
// errno set, as the system's own do. Tests put their own in to watch them or to put a file in
// the way; ResetCommitCalls puts the system's back.
struct TCommitCalls {
    // write(2) of the archive's bytes; -1 with errno, or how many bytes were written.
    std::function<ssize_t(int fd, const void* data, size_t size)> Write;
    // renameat2 with flags 0, RENAME_NOREPLACE or RENAME_EXCHANGE.
    std::function<int(const std::string& from, const std::string& to, unsigned flags)> Rename;
    std::function<int(int fd)> Sync;
};
TCommitCalls& CommitCalls();
void ResetCommitCalls();
// Syncs the file or folder at path through CommitCalls; answers 0 or the errno.
[[nodiscard]] int SyncPath(const std::string& path, bool folder);

// "<pid>-<start time>" of this process; with the start time a reused pid is no longer the owner.
std::string ProcessOwnerTag();
// True while the process a tag names runs; false for a tag that is not one.
bool OwnerRunning(std::string_view tag);

// A fresh, empty partial archive beside target (mode 0600) with its note; returns its path.
// Raises EZipError.
std::string CreatePartialArchive(const std::string& target);
// Removes a partial archive and its note; nothing happens for a path that is already gone.
void RemovePartialArchive(const std::string& partial) noexcept;
// Drops the note of a partial archive that was renamed into place.
void ForgetPartialArchive(const std::string& partial) noexcept;

// The partial archives in folder whose writing process has ended are removed; returns how many.
int RemoveStalePartialArchives(const std::string& folder) noexcept;
// The same for every partial archive noted in the temporary folder, wherever it stands.
int RemoveNotedStalePartialArchives() noexcept;
