#include "workbench/export/Export.Pipeline.h"

#include "framework/FileCtrlEx.h"
#include "framework/StrUtilsEx.h"
#include "framework/SystemEx.h"
#include "platform/crypto/Cipher.h"
#include "platform/data/DB.h"
#include "platform/data/PacketScanner.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Scope.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/XmlChars.h"
#include "platform/zip/ArchiveCommit.h"
#include "workbench/Workbench.Definitions.h"
#include "workbench/Workbench.Helpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace {

// Only one export at a time: the progress boxes are shared and the loops let messages through.
bool gExportRunning = false;

class TRunningGuard {
public:
    TRunningGuard(bool& own) : own_(own) {
        gExportRunning = true;
        own_ = true;
    }
    ~TRunningGuard() {
        gExportRunning = false;
        own_ = false;
    }
    TRunningGuard(const TRunningGuard&) = delete;
    TRunningGuard& operator=(const TRunningGuard&) = delete;

private:
    bool& own_;
};

const int kCaptionLength = 40;

// The end message names this many of the records of each kind it tells.
const size_t kNamedRecords = 10;

// Counts one record of a kind the end message tells and keeps its name among the first.
void Note(int& count, std::vector<std::string>& names, const std::string& name) {
    ++count;
    if (names.size() < kNamedRecords)
        names.push_back(name);
}

// Export folders bear their program's owner tag: "qx-export-<pid>-<start>-XXXXXX".
const std::string kExportFolderPrefix = "qx-export-";

// A folder a failed export keeps for the user takes a name of its own, which the start's sweep
// does not take: "quorvel-export-kept-<date>-<time>", numbered "~2", "~3", ... when that is taken.
const std::string kKeptFolderPrefix = "quorvel-export-kept-";
const int kMaxKeptNames = 100;
// A kept folder that could not be renamed keeps its own name and bears this mark instead, so that
// the sweep leaves it too. Where the mark cannot be written, the sweep cannot empty the folder
// either: both write in it.
const std::string kKeptMark = ".quorvel-export-kept";

bool BearsKeptMark(const std::string& folder) {
    struct stat st {};
    return ::lstat((folder + "/" + kKeptMark).c_str(), &st) == 0;
}

// Renames the folder of a failed export so that it stays until the user removes it; answers its
// path, the old one, marked, when it cannot be renamed.
std::string KeepFolder(const std::string& folder) noexcept {
    const auto keepInPlace = [&folder] {
        const int fd = ::open((folder + "/" + kKeptMark).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
        return folder;
    };
    try {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        char stamp[32] = "";
        if (::localtime_r(&now, &local))
            std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
        const std::string parent = folder.substr(0, folder.rfind('/') + 1);
        const std::string name = parent + kKeptFolderPrefix + stamp;
        for (int n = 1; n <= kMaxKeptNames; ++n) {
            const std::string kept = n == 1 ? name : name + "~" + std::to_string(n);
            // The empty folder claims the name; a folder takes the place of an empty one in one step.
            if (::mkdir(kept.c_str(), 0700) != 0) {
                if (errno == EEXIST)
                    continue;
                return keepInPlace();
            }
            if (::rename(folder.c_str(), kept.c_str()) == 0)
                return kept;
            ::rmdir(kept.c_str());
            return keepInPlace();
        }
    } catch (...) {
        // Kept under its own name then.
    }
    return keepInPlace();
}

// Profile.txt alone is nothing for the user to look at: a folder is kept only for a record's file.
bool HoldsRecordFile(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != ".." && name != "Profile.txt") {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Control characters cannot stand in an entry name; bytes that are not UTF-8 become U+FFFD.
std::string CleanFileName(const std::string& name) {
    std::string kept;
    for (char c : RemoveInvalidFileNameChars(name))
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            kept += c;
    std::string clean;
    AppendXmlChars(clean, kept);
    return clean;
}

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Thrown between records when the user pressed Cancel; not an error.
struct TExportCancelled {};

// The folders of exports that ended, and the leftovers of crashed runs, are removed one after
// the other on a thread of their own, so that no window waits for thousands of files to go. The
// thread ends when there is nothing left to remove; only the program's end waits for it.
class TFolderRemovals {
public:
    ~TFolderRemovals() { Wait(); }

    void Add(const std::function<void()>& job) noexcept {
        std::unique_lock lock(mutex_);
        try {
            jobs_.push_back(job);
        } catch (const std::exception&) {
            lock.unlock();
            job(); // no room to queue it: it is done now
            return;
        }
        if (active_)
            return;
        if (worker_.joinable())
            worker_.join(); // it has left its loop already
        try {
            worker_ = std::thread([this] { Run(); });
            active_ = true;
        } catch (const std::exception&) {
            lock.unlock();
            RunQueuedHere(); // no thread to be had
        }
    }

    void Wait() noexcept {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return !active_; });
        if (worker_.joinable())
            worker_.join();
    }

    bool Running() noexcept {
        std::lock_guard lock(mutex_);
        return active_ || !jobs_.empty();
    }

    void SetHook(std::function<void(const std::string&)> hook) {
        std::lock_guard lock(mutex_);
        hook_ = std::move(hook);
    }
    std::function<void(const std::string&)> Hook() {
        std::lock_guard lock(mutex_);
        return hook_;
    }

    // The files removed so far, counted as they go, for a box that waits for them.
    std::atomic<int64_t> FilesRemoved{0};

private:
    // The next job; none once the queue is empty, and then the worker leaves its loop.
    std::function<void()> Next(bool worker) {
        std::lock_guard lock(mutex_);
        if (jobs_.empty()) {
            if (worker) {
                active_ = false;
                idle_.notify_all();
            }
            return {};
        }
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        return job;
    }

    void Run() noexcept {
        while (std::function<void()> job = Next(true))
            job();
    }

    void RunQueuedHere() noexcept {
        while (std::function<void()> job = Next(false))
            job();
    }

    std::mutex mutex_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    std::thread worker_;
    bool active_ = false; // the worker is in its loop
    std::function<void(const std::string&)> hook_;
};

TFolderRemovals& FolderRemovals() {
    static TFolderRemovals removals;
    return removals;
}

bool RemoveFolder(const std::string& folder) noexcept {
    if (const auto hook = FolderRemovals().Hook())
        hook(folder);
    return DeleteDirectory(folder, &FolderRemovals().FilesRemoved);
}

void RemoveFolderLater(const std::string& folder) noexcept {
    try {
        FolderRemovals().Add([folder] { RemoveFolder(folder); });
    } catch (const std::exception&) {
        RemoveFolder(folder); // no room for the job
    }
}

} // namespace

std::string FitFileName(const std::string& name, size_t limit) {
    static const std::string kCut = "...";
    if (name.size() <= limit)
        return name;
    const size_t first = name.find('.');
    const size_t last = name.rfind('.');
    size_t begin = first != std::string::npos && first != last ? first + 1 : 0;
    size_t end = last != std::string::npos && last > 0 ? last : name.size();
    const size_t excess = name.size() - limit + kCut.size();
    if (end - begin <= excess) { // the value part alone cannot make the room: cut the whole name
        begin = 0;
        end = name.size();
    }
    if (end - begin <= excess)
        return name.substr(0, limit);
    const size_t keep = end - begin - excess;
    size_t headEnd = begin + keep / 2;
    size_t tailStart = headEnd + excess;
    while (headEnd > begin && IsContinuationByte(name[headEnd]))
        --headEnd;
    while (tailStart < end && IsContinuationByte(name[tailStart]))
        ++tailStart;
    return name.substr(0, headEnd) + kCut + name.substr(tailStart);
}

namespace {

// The names a message gives of count records: those kept, then "..." for the rest.
std::string NamedFew(const std::vector<std::string>& names, int count) {
    std::string text;
    for (const std::string& n : names)
        text += (text.empty() ? "" : ", ") + n;
    if (static_cast<size_t>(count) > names.size())
        text += ", ...";
    return text;
}

// A line of the end message for count records and the first of their names: one's text, or many's
// with the count; nothing where there are none.
std::string NamedLine(int count, const std::vector<std::string>& names, const char* one, const char* many) {
    if (count <= 0)
        return {};
    return "\n" + (count == 1 ? std::string(one) : Format(many, count)) + ": " + NamedFew(names, count);
}

} // namespace

// None of the records a stopped pass did not mark is lost: each still waits for its export with status.
std::string MarkedSoFar(int marked, int total) {
    return Format("%d of %d %s %s marked as exported; the next export with status takes %s again.", marked,
                  total, std::string(total == 1 ? "record" : "records"),
                  std::string(marked == 1 || total == 1 ? "was" : "were"),
                  std::string(total - marked == 1 ? "the one not marked" : "those not marked"));
}

namespace {

// The master row's naming values and status, and where its status attribute stands with its leading blanks;
// the digest is left to the caller. The rows follow the fields, so the scan begins at them and reads
// the first row's own tag alone. A text where that tag cannot be read gives nothing found.
TRecordSummary ReadMasterRow(std::string_view text, size_t& cutFrom, size_t& cutTo) {
    cutFrom = cutTo = std::string_view::npos;
    const size_t rows = text.find("<ROWDATA");
    if (rows == std::string_view::npos)
        return {};
    TRecordSummary summary;
    size_t from = std::string_view::npos, to = std::string_view::npos;
    try {
        TPacketScanner scan(text.substr(rows));
        if (!scan.Root() || scan.Name() != "ROWDATA" || !scan.NextChild() || scan.Name() != "ROW")
            return {};
        std::string_view name, value;
        for (size_t before = scan.Offset(); scan.NextAttribute(name, value); before = scan.Offset()) {
            if (SameText(name, "UDF_Exported")) {
                from = rows + before;
                to = rows + scan.Offset();
                summary.Status = std::string(value);
            } else if (SameText(name, "DocNo")) {
                summary.DocNo = std::string(value);
            } else if (SameText(name, "DocDate")) {
                summary.DocDate = std::string(value);
            } else if (SameText(name, "CODE")) {
                summary.Code = std::string(value);
            } else if (SameText(name, "ItemCode")) {
                summary.ItemCode = std::string(value);
            }
        }
    } catch (const EDBClient&) {
        return {};
    }
    summary.RowFound = true;
    cutFrom = from;
    cutTo = to;
    return summary;
}

// Whether the packet's master fields declare field: a row leaves out a null value and a field its
// record does not have alike. Read only where the row leaves out a value the listing has.
bool DeclaresField(std::string_view text, std::string_view field) {
    try {
        TPacketScanner scan(text);
        if (!scan.Root() || scan.Name() != "DATAPACKET")
            return false;
        std::string_view name, value;
        while (scan.NextChild()) {
            if (scan.Name() != "METADATA") {
                scan.SkipElement();
                continue;
            }
            while (scan.NextChild()) {
                if (scan.Name() != "FIELDS") {
                    scan.SkipElement();
                    continue;
                }
                while (scan.NextChild()) {
                    while (scan.NextAttribute(name, value))
                        if (name == "attrname" && SameText(value, field))
                            return true;
                    scan.SkipElement();
                }
                return false;
            }
            return false;
        }
    } catch (const EDBClient&) {
        // A record whose fields cannot be read is not taken for the listed one.
        return true;
    }
    return false;
}

bool IsDigits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The day of a packet's date ("yyyymmdd") or date-time ("yyyymmddThh:nn:sszzz") text, or of an
// ISO one ("yyyy-mm-dd", a time after a blank or "T"), as "yyyymmdd"; any other text stays as it
// is, so that it agrees only with itself.
std::string DayOf(std::string_view text) {
    std::string day;
    if (text.size() >= 8 && IsDigits(text.substr(0, 8)) && (text.size() == 8 || text[8] == 'T'))
        day = text.substr(0, 8);
    else if (text.size() >= 10 && text[4] == '-' && text[7] == '-' && IsDigits(text.substr(0, 4)) &&
             IsDigits(text.substr(5, 2)) && IsDigits(text.substr(8, 2)) &&
             (text.size() == 10 || text[10] == ' ' || text[10] == 'T'))
        day =
            std::string(text.substr(0, 4)) + std::string(text.substr(5, 2)) + std::string(text.substr(8, 2));
    else
        return std::string(text);
    const int ymd = std::stoi(day);
    return ValidDate(ymd / 10000, ymd / 100 % 100, ymd % 100) ? day : std::string(text);
}

// A day as the user reads dates; a text that is no day as it is.
std::string ShownDay(const std::string& day) {
    if (day.size() != 8 || !IsDigits(day))
        return day;
    const int ymd = std::stoi(day);
    if (!ValidDate(ymd / 10000, ymd / 100 % 100, ymd % 100))
        return day;
    return DateToStr(EncodeDate(ymd / 10000, ymd / 100 % 100, ymd % 100));
}

// A listing field's value as the record's row gives it; a date as its day, whatever its kind.
TListedValue ListedValueOf(const TField* field, bool date) {
    TListedValue v;
    v.Held = field != nullptr;
    if (!field || field->IsNull())
        return v;
    if (date && (field->Kind() == TValueKind::Date || field->Kind() == TValueKind::DateTime)) {
        int y, m, d;
        DecodeDate(field->AsDateTime(), y, m, d);
        char day[16];
        std::snprintf(day, sizeof day, "%04d%02d%02d", y, m, d);
        v.Value = day;
    } else {
        v.Value = date ? DayOf(field->AsString()) : field->AsString();
    }
    return v;
}

} // namespace

TListedDocumentFields::TListedDocumentFields(const TClientDataSet& listing)
    : docNo_(listing.FindField("DocNo")), docDate_(listing.FindField("DocDate")),
      code_(listing.FindField("CODE")), itemCode_(listing.FindField("ItemCode")) {}

TListedDocument TListedDocumentFields::Row() const {
    TListedDocument listed;
    if (docNo_)
        listed.DocNo = docNo_->AsString();
    listed.DocDate = ListedValueOf(docDate_, true);
    listed.Code = ListedValueOf(code_, false);
    listed.ItemCode = ListedValueOf(itemCode_, false);
    return listed;
}

std::string ListedDocumentDifference(std::string_view text, const TRecordSummary& opened,
                                     const TListedDocument& listed) {
    const std::optional<std::string> openedDay =
        opened.DocDate ? std::optional<std::string>(DayOf(*opened.DocDate)) : std::nullopt;
    const auto differs = [text](const TListedValue& l, const std::optional<std::string>& o,
                                std::string_view field) {
        if (!l.Held || l.Value == o)
            return false;
        return o.has_value() || DeclaresField(text, field);
    };
    const bool number = listed.DocNo != opened.DocNo.value_or("");
    const bool date = differs(listed.DocDate, openedDay, "DocDate");
    const bool code = differs(listed.Code, opened.Code, "CODE");
    const bool item = differs(listed.ItemCode, opened.ItemCode, "ItemCode");
    if (!number && !date && !code && !item)
        return {};
    const auto side = [&](const std::string& docNo, const std::optional<std::string>& day,
                          const std::optional<std::string>& account,
                          const std::optional<std::string>& itemCode) {
        // An empty value is told apart from a null one.
        const auto value = [](const std::string& v) { return v.empty() ? std::string("\"\"") : v; };
        std::string shown = docNo;
        if (date)
            shown += day ? " of " + value(ShownDay(*day)) : std::string(" of no date");
        if (code)
            shown += account ? " for " + value(*account) : std::string(" for no account");
        if (item)
            shown += itemCode ? " for item " + value(*itemCode) : std::string(" for no item");
        return shown;
    };
    return "listed as " + side(listed.DocNo, listed.DocDate.Value, listed.Code.Value, listed.ItemCode.Value) +
           ", opened as " + side(opened.DocNo.value_or(""), openedDay, opened.Code, opened.ItemCode);
}

TRecordSummary SummarizeRecord(std::string_view text) {
    size_t cutFrom, cutTo;
    TRecordSummary summary = ReadMasterRow(text, cutFrom, cutTo);
    summary.Digest = cutFrom == std::string_view::npos
                         ? Sha256(text)
                         : Sha256({text.substr(0, cutFrom), text.substr(cutTo)});
    return summary;
}

std::string ExportEndMessage(const TExportResult& result, const std::string& chosenName) {
    std::string text = SExportSucceeded;
    if (!result.Archive.empty() && result.Archive != chosenName)
        text += Format("\nA file appeared at %s, or changed there, while the export ran. It was kept, and "
                       "the archive was saved as %s.",
                       chosenName, result.Archive);
    if (result.RecordsWithReplacedChars > 0) {
        const std::string files = NamedFew(result.ReplacedCharFiles, result.RecordsWithReplacedChars);
        text += Format("\n%s characters that XML cannot carry; they were written as \"%s\" (U+FFFD) in: %s",
                       result.RecordsWithReplacedChars == 1
                           ? std::string("1 record held")
                           : Format("%d records held", result.RecordsWithReplacedChars),
                       std::string(SReplacementChar), files);
    }
    if (result.RecordsWithoutNumber > 0)
        text += result.RecordsWithoutNumber == 1
                    ? std::string("\n1 record has no number, so it was left out of the archive.")
                    : Format("\n%d records have no number, so they were left out of the archive.",
                             result.RecordsWithoutNumber);
    text += NamedLine(result.RecordsAlreadyWritten, result.AlreadyWritten,
                      "1 record was left out, as its number leads to a record already exported",
                      "%d records were left out, as their numbers lead to records already exported");
    text += NamedLine(result.RecordsOfOtherDocuments, result.OtherDocuments,
                      "1 record was neither written nor marked as exported, as its key opened another "
                      "document than the listed one",
                      "%d records were neither written nor marked as exported, as their keys opened other "
                      "documents than the listed ones");
    text += NamedLine(result.RecordsRemovedBeforeWriting, result.RemovedBeforeWriting,
                      "1 record was removed by another program before its file was written, so it is not "
                      "in the archive",
                      "%d records were removed by another program before their files were written, so "
                      "they are not in the archive");
    text += NamedLine(result.RecordsLeftUnmarked, result.UnmarkedRecords,
                      "1 record changed after its file was written, so it was not marked as exported; the "
                      "next export with status takes it again",
                      "%d records changed after their files were written, so they were not marked as "
                      "exported; the next export with status takes them again");
    text += NamedLine(result.RecordsRemoved, result.RemovedRecords,
                      "1 record was removed after its file was written, so it was not marked as exported",
                      "%d records were removed after their files were written, so they were not marked as "
                      "exported");
    return text;
}

void WaitForFolderRemovals() noexcept {
    FolderRemovals().Wait();
}

bool FolderRemovalsRunning() noexcept {
    return FolderRemovals().Running();
}

int64_t FolderRemovalsFilesRemoved() noexcept {
    return FolderRemovals().FilesRemoved.load(std::memory_order_relaxed);
}

void SetFolderRemovalHook(std::function<void(const std::string& folder)> hook) {
    FolderRemovals().SetHook(std::move(hook));
}

void RemoveExportLeftoversLater() noexcept {
    FolderRemovals().Add([] { RemoveExportLeftovers(); });
}

int RemoveExportLeftovers() noexcept {
    int removed = 0;
    try {
        const std::string temp = GetTempDir();
        DIR* dir = ::opendir(temp.c_str());
        if (dir) {
            std::vector<std::string> stale;
            while (const dirent* e = ::readdir(dir)) {
                const std::string name = e->d_name;
                if (name.rfind(kExportFolderPrefix, 0) != 0 || name.size() < kExportFolderPrefix.size() + 7)
                    continue;
                const std::string tag =
                    name.substr(kExportFolderPrefix.size(), name.size() - kExportFolderPrefix.size() - 7);
                struct stat st {};
                const std::string path = temp + "/" + name;
                if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
                    !tag.empty() && !OwnerRunning(tag) && !BearsKeptMark(path))
                    stale.push_back(path);
            }
            ::closedir(dir);
            for (const std::string& path : stale)
                removed += RemoveFolder(path) ? 1 : 0;
        }
    } catch (...) {
        // Leftovers that cannot be looked at now are tried again at the next start.
    }
    return removed + RemoveNotedStalePartialArchives();
}

TExportRun::~TExportRun() = default;

bool TExportRun::AnyRunning() {
    return gExportRunning;
}

TExportResult TExportRun::Execute(const std::string& archiveName) {
    TExportResult result;
    if (gExportRunning) {
        result.Message = SExportRunning;
        return result;
    }
    if (Trim(archiveName).empty()) {
        result.Message = "No archive file name was given.";
        return result;
    }
    TRunningGuard guard(running_);
    folder_.clear();
    written_ = 0;
    unmarked_ = removed_ = otherDocuments_ = withoutNumber_ = marksExpected_ = marked_ = 0;
    removedBeforeWriting_ = alreadyWritten_ = 0;
    unmarkedNumbers_.clear();
    removedNumbers_.clear();
    otherDocumentNames_.clear();
    removedBeforeWritingNumbers_.clear();
    alreadyWrittenRows_.clear();
    writtenKeys_.clear();
    opened_.clear();
    archive_.clear();
    // Whatever happens, an archive not put in place goes with its temporary file.
    TScopeExit archiveGuard([this] {
        files_.reset();
        zip_.reset();
    });
    try {
        folder_ = CreateTempFolder(kExportFolderPrefix + ProcessOwnerTag() + "-");
        OpenArchive(archiveName);
        const std::string profile = profileLine_ + "\r\n";
        SaveStringToFile(profile, folder_ + "/Profile.txt");
        zip_->AppendEntry("Profile.txt", profile);
        files_ = std::make_unique<TRecordFileWriter>(folder_, *zip_, recordWorkers_);
        try {
            writing_ = true;
            DoExportRecords();
            writing_ = false;
            files_->Finish();
        } catch (...) {
            writing_ = false;
            if (feedback_.RecordsDone)
                feedback_.RecordsDone();
            throw;
        }
        if (feedback_.RecordsDone)
            feedback_.RecordsDone();
        result.RecordsWritten = written_;
        result.RecordsWithReplacedChars = files_->RecordsWithReplacedChars();
        result.ReplacedCharFiles = files_->ReplacedCharFiles();
        files_.reset();

        if (CloseArchive() == TZipCloseResult::Cancelled)
            throw TExportCancelled();
    } catch (const TExportCancelled&) {
        files_.reset();
        zip_.reset();
        RemoveFolderLater(folder_);
        result.Folder.clear();
        result.Outcome = TExportOutcome::Cancelled;
        return result;
    } catch (const std::exception& e) {
        // The folder stays with the records written so far, for the user to look at; the archive
        // was not put in place.
        FinishFilesAfterFailure();
        zip_.reset();
        result.Message = e.what();
        result.Folder.clear();
        if (folder_.empty())
            return result;
        if (!HoldsRecordFile(folder_)) {
            RemoveFolderLater(folder_);
        } else {
            result.Folder = KeepFolder(folder_);
            // The failure may name a file in it.
            if (result.Folder != folder_)
                result.Message =
                    StringReplace(result.Message, folder_ + "/", result.Folder + "/", rfReplaceAll);
        }
        return result;
    }

    // The archive is complete: only now do the records count as exported.
    result.Archive = archive_;
    try {
        DoMarkRecords();
        if (feedback_.RecordsDone)
            feedback_.RecordsDone();
    } catch (const std::exception& e) {
        if (feedback_.RecordsDone)
            feedback_.RecordsDone();
        RemoveFolderLater(folder_);
        result.Folder.clear();
        result.Message =
            Format("The archive %s was written, but marking its records as exported failed: %s\n%s", archive_,
                   std::string(e.what()), MarkedSoFar(marked_, marksExpected_));
        return result;
    }
    RemoveFolderLater(folder_);
    result.Folder.clear();
    result.RecordsLeftUnmarked = unmarked_;
    result.UnmarkedRecords = unmarkedNumbers_;
    result.RecordsRemoved = removed_;
    result.RemovedRecords = removedNumbers_;
    result.RecordsOfOtherDocuments = otherDocuments_;
    result.OtherDocuments = otherDocumentNames_;
    result.RecordsWithoutNumber = withoutNumber_;
    result.RecordsRemovedBeforeWriting = removedBeforeWriting_;
    result.RemovedBeforeWriting = removedBeforeWritingNumbers_;
    result.RecordsAlreadyWritten = alreadyWritten_;
    result.AlreadyWritten = alreadyWrittenRows_;
    result.Outcome = TExportOutcome::Completed;
    return result;
}

void TExportRun::OpenArchive(const std::string& archiveName) {
    if (feedback_.ZipBegin)
        feedback_.ZipBegin();
    zip_ = std::make_unique<TZipArchive>();
    zip_->SetFileName(archiveName);
    if (chosen_)
        zip_->SetExpectedTarget(*chosen_);
    zip_->SetCompressionLevel(TZipCompressionLevel::Fastest);
    zip_->SetZip64Mode(zip64_);
    zip_->SetBaseDir(folder_);
    zip_->SetOnOverallProgress([this](double progress, TZipProgressPhase phase, bool& cancel) {
        if (feedback_.ZipProgress)
            feedback_.ZipProgress(progress, phase, cancel);
        if (feedback_.ProcessMessages)
            feedback_.ProcessMessages();
    });
    zip_->OpenArchive(TZipOpenMode::Create);
}

TZipCloseResult TExportRun::CloseArchive() {
    const TZipCloseResult result = zip_->CloseArchive();
    archive_ = zip_->CommittedName();
    zip_.reset();
    return result;
}

void TExportRun::FinishFilesAfterFailure() noexcept {
    if (!files_)
        return;
    try {
        files_->Finish();
    } catch (...) {
        // The failure that ended the export is the one reported.
    }
    files_.reset();
}

void TExportRun::HandRecord(const std::string& name, std::string content, TRecordText text) {
    const std::string clean = CleanFileName(name);
    if (clean.empty() || clean == "." || clean == "..")
        throw Exception(
            Format("The record file name \"%s\" is empty once invalid characters are removed.", name));
    files_->Add(clean, std::move(content), text);
    ++written_;
}

void TExportRun::WriteRecordFile(const std::string& name, std::string content) {
    HandRecord(name, std::move(content), TRecordText::AsIs);
}

void TExportRun::WriteRecordXml(const std::string& name, std::string xml) {
    HandRecord(name, std::move(xml), TRecordText::IndentXml);
}

TRecordDigest TExportRun::WriteOpenedRecord(const std::string& name, std::string xml, const TAutoObject& biz,
                                            TClientDataSet& packet, bool packetEdition, bool mergeChangeLog) {
    if (!opened_.empty())
        writtenKeys_.insert(std::move(opened_));
    opened_.clear();
    if (!packetEdition) {
        const TRecordDigest digest = SummarizeRecord(xml).Digest;
        WriteRecordXml(name, std::move(xml));
        return digest;
    }
    // The host's text the packet is made of, as the file's text is the dataset's own.
    const std::string hostText = biz.Get("XMLData").AsString();
    packet.SetXMLData(hostText);
    if (mergeChangeLog)
        packet.MergeChangeLog();
    WriteRecordFile(name, packet.XMLData());
    return SummarizeRecord(hostText).Digest;
}

bool TExportRun::IsListedDocument(std::string_view xml, const std::string& key,
                                  const TListedDocument& listed) {
    size_t cutFrom, cutTo;
    const TRecordSummary opened = ReadMasterRow(xml, cutFrom, cutTo);
    // A text without its row is no record at all; writing it tells the host's fault.
    if (!opened.RowFound)
        return true;
    const std::string difference = ListedDocumentDifference(xml, opened, listed);
    if (difference.empty())
        return true;
    Note(otherDocuments_, otherDocumentNames_, Format("key %s (%s)", key, difference));
    return false;
}

namespace {

// Opens the record under key, biz's parameter keyParam; false when the host no longer has it. The
// host tells that through its own lookup of the key, not through the text of the failure.
bool OpenIfThere(const TAutoObject& biz, const std::string& key, const char* keyParam = "DocKey") {
    biz.Get("Params").Call("Find", {keyParam}).Put("Value", key);
    try {
        biz.Call("Open");
        return true;
    } catch (const std::exception&) {
        bool gone = false;
        try {
            gone = biz.Call("FindKeyByRef", {keyParam, key}).IsClear();
        } catch (const std::exception&) {
            // The failure of the open is the one to tell.
        }
        if (!gone)
            throw;
        return false;
    }
}

} // namespace

bool TExportRun::HasNumber(const std::string& number) {
    return !Trim(number).empty();
}

void TExportRun::LeaveOutRemoved(const std::string& number) {
    Note(removedBeforeWriting_, removedBeforeWritingNumbers_, number);
}

bool TExportRun::OpenListedRecord(const TAutoObject& biz, const std::string& keyParam, const std::string& key,
                                  const std::string& number) {
    if (OpenIfThere(biz, key, keyParam.c_str()))
        return true;
    LeaveOutRemoved(number);
    return false;
}

bool TExportRun::WrittenAlready(const std::string& bizObject, const std::string& key,
                                const std::string& number) {
    std::string written = bizObject + '\n' + key;
    if (writtenKeys_.contains(written)) {
        Note(alreadyWritten_, alreadyWrittenRows_, Format("%s (key %s)", number, key));
        opened_.clear();
        return true;
    }
    opened_ = std::move(written);
    return false;
}

namespace {

// A save refused for another program's mark of the same record is tried again this often.
const int kMarkAttempts = 3;

} // namespace

bool TExportRun::MarkIfUnchanged(const TAutoObject& biz, const TAutoObject* statusBiz, const std::string& key,
                                 const TRecordDigest& written, const TListedDocument& listed) {
    const TAutoObject& target = statusBiz ? *statusBiz : biz;
    const auto leaveUnmarked = [&](int& count, std::vector<std::string>& numbers) {
        Note(count, numbers, listed.DocNo);
        return false;
    };
    // The status of the record as the refused save found it.
    std::optional<std::optional<std::string>> refusedStatus;
    std::exception_ptr refusal;
    for (int attempt = 1;; ++attempt) {
        // The record is saved as it is loaded here: the host refuses the save once it changed since.
        if (!OpenIfThere(target, key) || (statusBiz && !OpenIfThere(biz, key)))
            return leaveUnmarked(removed_, removedNumbers_);
        // Under its own object the key may find another document than the one written.
        if (statusBiz) {
            const std::string own = target.Get("XMLData").AsString();
            size_t cutFrom, cutTo;
            const TRecordSummary row = ReadMasterRow(own, cutFrom, cutTo);
            if (!row.RowFound || !ListedDocumentDifference(own, row, listed).empty())
                return leaveUnmarked(unmarked_, unmarkedNumbers_);
        }
        const TRecordSummary now = SummarizeRecord(biz.Get("XMLData").AsString());
        if (now.Digest != written)
            return leaveUnmarked(unmarked_, unmarkedNumbers_);
        if (refusal) {
            // Another program marked it meanwhile, and the archive holds it as it stands.
            if (now.Status == std::optional<std::string>("T")) {
                ++marked_;
                return true;
            }
            // Nothing of the record changed, so the refusal was for something else.
            if (now.Status == *refusedStatus || attempt > kMarkAttempts)
                std::rethrow_exception(refusal);
        }
        target.Call("Edit");
        target.Get("DataSets")
            .Call("Find", {"MainDataSet"})
            .Call("FindField", {"UDF_Exported"})
            .Put("AsString", "T");
        try {
            target.Call("Save");
            ++marked_;
            return true;
        } catch (const std::exception&) {
            refusal = std::current_exception();
            refusedStatus = now.Status;
        }
    }
}

void TExportRun::ExpectRecords(int count) const {
    if (zip64_ == TZip64Mode::Disabled &&
        static_cast<size_t>(written_) + static_cast<size_t>(count) + 1 > ZipMaxEntriesWithoutZip64)
        throw Exception(
            Format("The listing holds %d records, too many for one archive: without Zip64 an archive "
                   "holds at most %d files, \"Profile.txt\" among them. Select fewer records and "
                   "export them in parts.",
                   count, static_cast<int>(ZipMaxEntriesWithoutZip64)));
}

void TExportRun::ShowRecordProgress(const std::string& caption, int maximum, int position) {
    if (feedback_.RecordProgress)
        feedback_.RecordProgress(AbbreviateMiddle(caption, kCaptionLength), maximum, position);
    if (feedback_.ProcessMessages)
        feedback_.ProcessMessages();
    // The marking pass runs once the archive is in place: a Cancel then would undo nothing.
    if (writing_ && feedback_.RecordsCancelled && feedback_.RecordsCancelled())
        throw TExportCancelled();
}

TListingExport::TListingExport(TAutoObject app, std::string listingPacket, TOptions options)
    : app_(std::move(app)), packet_(std::move(listingPacket)), options_(std::move(options)) {}

std::string TListingExport::DocumentFileName(std::string_view bizObject, TClientDataSet& listing) {
    return Format("%s.%s.%s.%s", std::string(bizObject), listing.FieldByName("DocNo")->AsString(),
                  listing.FieldByName("Code")->AsString(), std::string("xml"));
}

void TListingExport::DoExportRecords() {
    exported_.clear();
    listed_.clear();
    TClientDataSet listing;
    listing.SetXMLData(packet_);
    listing.SetIndexFieldNames("DocNo");
    if (!options_.FixedFilter.empty()) {
        listing.SetFilter(options_.FixedFilter);
        listing.SetFiltered(true);
    } else {
        listing.SetFilter("UDF_Exported='F'");
        listing.SetFiltered(options_.WithStatus);
    }
    // Reused for every record, as a fresh one per record would cost a field set-up each time.
    TClientDataSet record;
    const bool packetEdition = options_.Edition == EditionV5;
    const int count = listing.RecordCount();
    ExpectRecords(count);
    int counter = 0;
    TField* docNo = listing.FieldByName("DocNo");
    TField* docKey = options_.KeyByDocNo ? nullptr : listing.FieldByName("DocKey");
    const TListedDocumentFields named(listing);
    const bool keepListed = options_.WithStatus && OwnStatusObject();
    for (listing.First(); !listing.Eof(); listing.Next()) {
        TAutoObject biz = app_.Get("BizObjects").Call("Find", {options_.BizObject});
        const std::string number = docNo->AsString();
        Variant key;
        if (docKey) {
            if (docKey->IsNull())
                continue;
            key = docKey->AsString();
        } else if (!HasNumber(number)) {
            // A key found through the number: a row without one has none.
            LeaveOutWithoutNumber();
            continue;
        } else {
            key = biz.Call("FindKeyByRef", {"DocNo", number}).Value();
            if (key.IsClear()) {
                LeaveOutRemoved(number);
                continue;
            }
        }
        ShowRecordProgress(Format("Export %s No : %s", options_.DocTypeText, number), count, ++counter);
        if (!OpenListedRecord(biz, "DocKey", VarToStr(key), number))
            continue;
        std::string xml = biz.Get("XMLData").AsString();
        // A ledger's object opens the documents posted to it by their keys, and its own record
        // may take such a key too.
        TListedDocument listed = named.Row();
        if (IsListedDocument(xml, VarToStr(key), listed) &&
            (docKey || !WrittenAlready(options_.BizObject, VarToStr(key), number))) {
            std::string name = options_.FileName ? options_.FileName(listing)
                                                 : DocumentFileName(options_.BizObject, listing);
            const TRecordDigest digest =
                WriteOpenedRecord(name, std::move(xml), biz, record, packetEdition, options_.MergeChangeLog);
            exported_.push_back({VarToStr(key), docNo->AsString(), digest});
            if (keepListed)
                listed_.push_back(std::move(listed));
        }
        if (options_.CloseRecord)
            biz.Call("Close");
    }
}

void TListingExport::DoMarkRecords() {
    if (!options_.WithStatus)
        return;
    // The record is compared under the object that wrote it and marked under the status object.
    const bool ownStatusObject = OwnStatusObject();
    const int count = static_cast<int>(exported_.size());
    ExpectMarks(count);
    int counter = 0;
    TScopeExit done([this] {
        if (options_.StatusDone)
            options_.StatusDone();
    });
    for (size_t i = 0; i < exported_.size(); ++i) {
        const TWritten& w = exported_[i];
        TAutoObject biz = app_.Get("BizObjects").Call("Find", {options_.BizObject});
        std::optional<TAutoObject> statusBiz;
        if (ownStatusObject)
            statusBiz = app_.Get("BizObjects").Call("Find", {options_.StatusBizObject});
        std::string caption = Format(options_.StatusCaption, options_.DocTypeText, w.DocNo);
        if (options_.StatusProgress)
            options_.StatusProgress(caption, count, ++counter);
        else
            ShowRecordProgress(caption, count, ++counter);
        MarkIfUnchanged(biz, statusBiz ? &*statusBiz : nullptr, w.DocKey, w.Digest,
                        ownStatusObject ? listed_[i] : TListedDocument(w.DocNo));
    }
}

bool TListingExport::OwnStatusObject() const {
    return !options_.StatusBizObject.empty() && !SameText(options_.StatusBizObject, options_.BizObject);
}
