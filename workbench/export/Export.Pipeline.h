#pragma once
// The road every export window shares: a fresh export folder with "Profile.txt", one file per
// record, each appended to the archive as soon as it is written, and only once the archive is in
// place the marking of the records that went into it.
//
// One TExportRun object serves one export. Execute validates, keeps the books and calls the
// protected Do... steps the window's export supplies. A failure or a cancel never marks a record
// and never leaves an archive under the chosen name.

#include "platform/automation/Automation.h"
#include "platform/data/DBClient.h"
#include "platform/zip/ZipArchive.h"
#include "workbench/export/Export.RecordFiles.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

enum class TExportOutcome { Completed, Cancelled, Failed };

struct TExportResult {
    TExportOutcome Outcome = TExportOutcome::Failed;
    std::string Message; // the failure's text; empty otherwise
    // The export folder kept on disk after a failure that wrote a record's file, renamed
    // "quorvel-export-kept-<date>-<time>" so that it stays until the user removes it (or, when no
    // such name can be had, marked under its own name so that the start's sweep leaves it); empty
    // otherwise, as the folder is removed once the export ends (RemoveFolderLater's thread).
    std::string Folder;
    int RecordsWritten = 0; // record files in the folder (Profile.txt not counted)
    // Where the archive is: the chosen name, or a free name beside it when a file appeared or
    // changed there meanwhile.
    std::string Archive;
    // Records whose files hold U+FFFD, written for what XML cannot carry, and the first of them.
    int RecordsWithReplacedChars = 0;
    std::vector<std::string> ReplacedCharFiles;
    // Records the host gave otherwise at the marking pass than when they were written, left
    // unmarked for the next export with status, and the numbers of the first of them.
    int RecordsLeftUnmarked = 0;
    std::vector<std::string> UnmarkedRecords;
    // Records the host no longer had at the marking pass, left unmarked, and the first numbers.
    int RecordsRemoved = 0;
    std::vector<std::string> RemovedRecords;
    // Listed records whose key opened another document, neither written nor marked, and the
    // first of them as "key K (listed as N, opened as M)", where N and M add the date ("of D") and
    // the account or item ("for C", "for item I") when these differ.
    int RecordsOfOtherDocuments = 0;
    std::vector<std::string> OtherDocuments;
    // Listed records left out because they have no number, so no key is found for them.
    int RecordsWithoutNumber = 0;
    // Listed records another program removed before their files were written, left out, and the
    // first numbers.
    int RecordsRemovedBeforeWriting = 0;
    std::vector<std::string> RemovedBeforeWriting;
    // Listed rows whose number led to a record this export had written already, left out, and the
    // first of them as "N (key K)".
    int RecordsAlreadyWritten = 0;
    std::vector<std::string> AlreadyWritten;
};

// A digest of the host's text of a record, kept from its writing to its marking.
using TRecordDigest = std::array<uint8_t, 32>;

// What the pipeline reads of the host's text of a record (the data packet its XMLData gives): a
// digest of the text with the master row's export status field ("UDF_Exported") left out, since
// another program marking the record changes nothing its file holds, that field's value, and the
// values that name the document: its number ("DocNo"), date ("DocDate"), account ("CODE") and a
// BOM document's item ("ItemCode"). Only the master row's own tag is read; a text where that tag
// is not found is digested whole. A value is none where the row has no attribute for it (null).
struct TRecordSummary {
    TRecordDigest Digest{};
    bool RowFound = false;
    std::optional<std::string> Status;
    std::optional<std::string> DocNo, DocDate, Code, ItemCode;
};
TRecordSummary SummarizeRecord(std::string_view hostText);

// A field of a listing row that names its document: whether the listing holds the field, and the
// row's value (none: null).
struct TListedValue {
    bool Held = false;
    std::optional<std::string> Value;
};

// What a listing row says of the document it names, checked against the record its key opens.
// The date is "yyyymmdd" where it reads as a date.
struct TListedDocument {
    TListedDocument() = default;
    // A listing that holds the number alone.
    explicit TListedDocument(std::string docNo) : DocNo(std::move(docNo)) {}

    std::string DocNo;
    TListedValue DocDate, Code, ItemCode;
};

// Reads the naming fields of a listing's current row; the fields are found once, by name without
// regard to case. A listing without a field holds none of it (GL listings have no account).
class TListedDocumentFields {
public:
    explicit TListedDocumentFields(const TClientDataSet& listing);
    TListedDocument Row() const;

private:
    TField* docNo_;
    TField* docDate_;
    TField* code_;
    TField* itemCode_;
};

// Where the record of text, its master row read as opened, is not the listed document: "listed as
// N, opened as M", with the date and the account or item on both sides where they differ. Empty
// where every field both hold agrees: the number, the same day whatever the date's text, the
// account and the item exactly, a null agreeing only with a null. A field the listing holds and
// the record's row leaves out counts as null only where the record's fields declare it.
std::string ListedDocumentDifference(std::string_view text, const TRecordSummary& opened,
                                     const TListedDocument& listed);

// What the pipeline shows while it runs; every member may be left empty.
struct TExportFeedback {
    // The record progress box: caption, maximum, position.
    std::function<void(const std::string&, int, int)> RecordProgress;
    std::function<void()> RecordsDone;
    // True once the user pressed Cancel in the record progress box; asked between records.
    std::function<bool()> RecordsCancelled;
    // Before each archive, which begins with the export: the boxes clear their cancel flags here.
    std::function<void()> ZipBegin;
    // What remains of the archive after the last record.
    TZipOverallProgressEvent ZipProgress;
    // Lets pending messages through between records.
    std::function<void()> ProcessMessages;
};

inline constexpr const char* SExportSucceeded = "The selected document are successfully exported.";
inline constexpr const char* SExportCancelled = "The export was cancelled; no archive was written.";
inline constexpr const char* SExportRunning = "Another export is running. Please wait until it has finished.";

// The message that ends a completed export: the success text, then where the archive went when it
// is not under the chosen name, the records that held characters XML cannot carry, the records left
// out because they have no number, because their number led to a record written already, because
// their key opened another document or because they were removed before their files were written,
// and the records left unmarked because they changed or were removed after they were written.
std::string ExportEndMessage(const TExportResult& result, const std::string& chosenName);

// What the failure of a marking pass that stopped adds: how many of the total records it marked,
// and that the next export with status takes the others.
std::string MarkedSoFar(int marked, int total);

// The export folders and partial archives of runs that ended without cleaning up, also when they
// were partly removed (a running program's are left alone, and so is a folder a failure kept for
// the user). Returns how many were removed.
int RemoveExportLeftovers() noexcept;
// The same on the thread that removes the folders of ended exports, after what it has queued.
void RemoveExportLeftoversLater() noexcept;
// An export's folder is removed on that thread once the export ends (Execute has returned), and
// nothing waits for it but this, which returns once everything queued there is done: at the
// program's end, and in tests.
void WaitForFolderRemovals() noexcept;
// Whether that thread still has something to remove.
bool FolderRemovalsRunning() noexcept;
// The files that thread has removed since the program started, as they go.
int64_t FolderRemovalsFilesRemoved() noexcept;
// For tests: called on that thread before each folder goes, so that a test can hold it back.
void SetFolderRemovalHook(std::function<void(const std::string& folder)> hook);

// Record file names fit the file system's 255 bytes: the part between the first and the last dot
// is cut in its middle, at a character's boundary, to make room for the rest.
std::string FitFileName(const std::string& name, size_t limit = 255);

class TExportRun {
public:
    TExportRun() = default;
    virtual ~TExportRun();
    TExportRun(const TExportRun&) = delete;
    TExportRun& operator=(const TExportRun&) = delete;

    void SetProfileLine(std::string line) { profileLine_ = std::move(line); }
    void SetFeedback(TExportFeedback feedback) { feedback_ = std::move(feedback); }
    // Zip64 records where needed (Fast Export) or refused.
    void SetZip64Mode(TZip64Mode mode) { zip64_ = mode; }
    TZip64Mode Zip64Mode() const { return zip64_; }
    // What stood at the archive's name when the user chose it; unset, what stands there when the
    // archive is opened. Only that file is replaced.
    void SetChosenTarget(const TArchiveTarget& target) { chosen_ = target; }
    // The threads that write the record files; the machine's rule (TRecordFileWriter) by default.
    void SetRecordWorkers(int workers) { recordWorkers_ = workers; }

    // The whole road into archiveName. Never raises: the outcome tells what happened. While it runs
    // every other Execute is refused, since the progress boxes serve one export at a time.
    [[nodiscard]] TExportResult Execute(const std::string& archiveName);

    // True while any export of the program runs; a window refuses to close then.
    static bool AnyRunning();
    bool Running() const { return running_; }

protected:
    // Writes the record files with WriteRecordFile and reports progress with ShowRecordProgress.
    virtual void DoExportRecords() = 0;
    // Marks the records that the finished archive holds; nothing by default.
    virtual void DoMarkRecords() {}

    // Hands content over to be written under name and appended to the archive on the record
    // files' workers (a name already written in this export gets "~2", "~3", ... before its
    // extension, so no record overwrites another; control characters are dropped and a long name
    // is shortened, FitFileName). A failure there comes out of a later call or ends the export.
    void WriteRecordFile(const std::string& name, std::string content);
    // The same for the host's XML, indented on a worker (FormatXMLData) before it is written.
    void WriteRecordXml(const std::string& name, std::string xml);
    // Writes the opened business object's record by the edition rule: the V5 edition takes its
    // XMLData a second time into packet (the scratch dataset the run reuses), merges the change log
    // when asked, and writes the data packet; any other edition writes xml, the first XMLData,
    // indented. Answers the digest of the host's text the file was made of (SummarizeRecord). The
    // key WrittenAlready passed counts as written from here.
    TRecordDigest WriteOpenedRecord(const std::string& name, std::string xml, const TAutoObject& biz,
                                    TClientDataSet& packet, bool packetEdition, bool mergeChangeLog = false);
    // Whether xml, the opened record's XMLData, is the listed document (ListedDocumentDifference).
    // One that is not is told in the result under key and what differs; the caller writes and
    // marks nothing for it.
    bool IsListedDocument(std::string_view xml, const std::string& key, const TListedDocument& listed);
    // A listed record left out as it has no number, so no key is found for it.
    void LeaveOutWithoutNumber() { ++withoutNumber_; }
    // Whether a listed number is one: NULL, empty and only blanks are none, and such a row is never
    // looked up by it.
    static bool HasNumber(const std::string& number);
    // A listed record whose number the host's lookup no longer finds: another program removed it.
    void LeaveOutRemoved(const std::string& number);
    // Opens the listed record, numbered number, under key as biz's parameter keyParam. Answers
    // false, telling it in the result, when the open fails and the host's own lookup of the key says
    // it no longer has it (another program removed it); any other failure of the open ends the
    // export.
    bool OpenListedRecord(const TAutoObject& biz, const std::string& keyParam, const std::string& key,
                          const std::string& number);
    // For a key found through a listed number, once the opened record is known to be the listed
    // one: whether this export wrote bizObject's record under key already, which is told under
    // number and left out; otherwise the next WriteOpenedRecord counts it as written. Keys read from
    // a listing are the listing's own, so nothing per record is kept for them.
    bool WrittenAlready(const std::string& bizObject, const std::string& key, const std::string& number);
    // The marking pass is about to mark count records; a failure tells how many of them it marked.
    void ExpectMarks(int count) { marksExpected_ = count; }
    // The marking of one written record: statusBiz (biz when it is null) opens it under key and,
    // while biz, which wrote it, gives for it the text of the digest written (its export status
    // aside) and statusBiz's record is the listed document (ListedDocumentDifference), sets its
    // "UDF_Exported" to "T" and saves it. A record changed meanwhile, also one whose save the host
    // refuses as changed since it was opened, is left unmarked and told in the result under its
    // listed number, and so is one the host no longer has; one that another program marked
    // meanwhile counts as marked. Answers whether it was marked.
    bool MarkIfUnchanged(const TAutoObject& biz, const TAutoObject* statusBiz, const std::string& key,
                         const TRecordDigest& written, const TListedDocument& listed);
    // Refuses, before any of its files is written, a listing that the archive could not hold: more
    // files than an archive without Zip64 takes.
    void ExpectRecords(int count) const;
    // While records are written, a Cancel pressed meanwhile ends the export here.
    void ShowRecordProgress(const std::string& caption, int maximum, int position);
    const std::string& Folder() const { return folder_; }

private:
    void OpenArchive(const std::string& archiveName);
    [[nodiscard]] TZipCloseResult CloseArchive();
    void HandRecord(const std::string& name, std::string content, TRecordText text);
    // After a failure: the files handed over so far are written, for the user to look at.
    void FinishFilesAfterFailure() noexcept;

    std::string profileLine_;
    TExportFeedback feedback_;
    TZip64Mode zip64_ = TZip64Mode::Disabled;
    std::optional<TArchiveTarget> chosen_;
    int recordWorkers_ = TRecordFileWriter::DefaultWorkers();
    std::string archive_; // where the archive was put
    std::string folder_;
    // Records handed over; the export folder is the set of names taken, so nothing per record is
    // kept here.
    int written_ = 0;
    bool writing_ = false;
    int unmarked_ = 0;
    std::vector<std::string> unmarkedNumbers_;
    int removed_ = 0;
    std::vector<std::string> removedNumbers_;
    int otherDocuments_ = 0;
    std::vector<std::string> otherDocumentNames_;
    int withoutNumber_ = 0;
    int removedBeforeWriting_ = 0;
    std::vector<std::string> removedBeforeWritingNumbers_;
    int alreadyWritten_ = 0;
    std::vector<std::string> alreadyWrittenRows_;
    // The keys found through numbers and written so far, per business object ("object\nkey"), so
    // that a record is written once however many rows lead to it; opened_ is the one WrittenAlready
    // passed last.
    std::unordered_set<std::string> writtenKeys_;
    std::string opened_;
    int marksExpected_ = 0;
    int marked_ = 0;
    std::unique_ptr<TZipArchive> zip_;
    std::unique_ptr<TRecordFileWriter> files_; // after zip_, so it ends first: its workers use zip_
    bool running_ = false;
};

// The export of a host listing, as the document windows run it: one business object opened per
// listed row by its "DocKey", its XMLData written as a data packet (edition QuorvelExportV5.exe)
// or as indented XML (any other edition); with export status, only rows whose "UDF_Exported" is
// "F" are exported and, once the archive is complete, each of them that the host still gives as it
// was written is set to "T" and saved. The options let a window find keys through the document
// number, keep its business object open, or filter its listing its own way.
class TListingExport : public TExportRun {
public:
    struct TOptions {
        std::string BizObject;       // the name the records are opened under (after any remap)
        std::string StatusBizObject; // the name the status is saved under; empty: BizObject
        std::string DocTypeText;     // for the progress captions
        std::string Edition;         // the InternalName of the running program
        bool WithStatus = false;
        // The per-record file name (before invalid characters are removed) from the row.
        std::function<std::string(TClientDataSet& listing)> FileName;
        // The record's key is found through its "DocNo" (FindKeyByRef) instead of being read from
        // the listing's "DocKey"; the listing then needs no "DocKey".
        bool KeyByDocNo = false;
        // The V5 edition's per-record dataset merges its change log before it is saved.
        bool MergeChangeLog = true;
        // The business object is closed after each record's file is written.
        bool CloseRecord = true;
        // A filter the listing always takes, in place of the export-status filter.
        std::string FixedFilter;
        // The marking pass's caption, filled with DocTypeText and the DocNo.
        std::string StatusCaption = "Update Status %s No : %s";
        // Where the marking pass shows its progress (caption not shortened) in place of the record
        // progress box; StatusDone runs once the pass ends, also when it fails.
        std::function<void(const std::string& caption, int maximum, int position)> StatusProgress;
        std::function<void()> StatusDone;
    };

    TListingExport(TAutoObject app, std::string listingPacket, TOptions options);

    // "%s.%s.%s.%s" of business object, DocNo, Code and "xml".
    static std::string DocumentFileName(std::string_view bizObject, TClientDataSet& listing);

protected:
    void DoExportRecords() override;
    void DoMarkRecords() override;

private:
    // The status is saved under an object of its own, which opens the document anew.
    bool OwnStatusObject() const;

    TAutoObject app_;
    std::string packet_;
    TOptions options_;
    struct TWritten {
        std::string DocKey, DocNo;
        TRecordDigest Digest;
    };
    std::vector<TWritten> exported_;
    // What each written record's listing row said of it, in the order of exported_: kept only
    // where a status object of its own marks, as only that one opens the document anew.
    std::vector<TListedDocument> listed_;
};
