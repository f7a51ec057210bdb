#pragma once
// The record files of one export, written on worker threads so that the thread calling the host
// only hands each record over: the host's XML is indented there where asked, written into the
// export folder under a name no file there has yet ("~2", "~3", ... before the extension, since
// the folder is the set of names taken), and appended to the archive from the same buffer.
// The workers indent and write their records side by side, but each record claims its name and
// is appended to the archive in the order it was handed over, so the archive is the same whatever
// the number of workers. A failure stops the records handed over after it and comes out of the
// next Add or of Finish, with its own message: of several, the first in hand-over order.

#include "platform/zip/ZipArchive.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

enum class TRecordText {
    AsIs,      // written as handed over
    IndentXml, // the host's XML, indented first (FormatXMLData)
};

class TRecordFileWriter {
public:
    // The workers for this machine: its cores (those the process may run on) but the one that
    // calls the host, at least one, and no more than help.
    static int DefaultWorkers();

    // Entries go to zip, which no other thread uses until Finish has returned.
    TRecordFileWriter(std::string folder, TZipArchive& zip, int workers = DefaultWorkers());
    // Stops the workers; records not written by then are dropped.
    ~TRecordFileWriter();
    TRecordFileWriter(const TRecordFileWriter&) = delete;
    TRecordFileWriter& operator=(const TRecordFileWriter&) = delete;

    int Workers() const { return static_cast<int>(workers_.size()); }

    // name is the file name already cleaned of what a file name cannot hold; a long one is
    // shortened (FitFileName). Waits while the workers are behind by a full queue.
    void Add(std::string name, std::string content, TRecordText text);
    // Waits until every record handed over is written and the workers have ended; raises the
    // failure.
    void Finish();

    // Once Finish has returned: records whose files hold U+FFFD, and the first few of them.
    int RecordsWithReplacedChars() const { return replacedRecords_; }
    const std::vector<std::string>& ReplacedCharFiles() const { return replacedFiles_; }

private:
    struct TRecord {
        uint64_t Seq = 0; // its place in hand-over order
        std::string Name;
        std::string Content;
        TRecordText Text = TRecordText::AsIs;
    };

    void Work();
    // Leaves in record what the caller's thread allocated and frees again (the name, and the host's
    // text a record was indented from): freed here, it would take the lock of the caller's heap
    // while the host's calls need it.
    void Write(TRecord& record);
    // Waits until seq is next at turn; false when the record is not to go on (a failure before it,
    // or a stop). The caller then has the turn alone until PassTurn.
    bool AwaitTurn(uint64_t& turn, uint64_t seq);
    void PassTurn(uint64_t& turn);
    bool Dropped(uint64_t seq) const { return stopping_ || (failure_ && seq > failedSeq_); }
    void Stop() noexcept;
    void Join() noexcept;
    void ThrowIfFailed();

    const std::string folder_;
    TZipArchive& zip_;
    std::vector<std::string> freeing_; // the caller's own: the spent texts it frees
    uint64_t handed_ = 0;              // the caller's own: records handed over
    // Kept by the worker whose turn it is at the archive, so in hand-over order; read by others
    // once the workers ended.
    int replacedRecords_ = 0;
    std::vector<std::string> replacedFiles_;

    // Shared with the workers, under mutex_.
    std::mutex mutex_;
    std::condition_variable ready_; // records, or the end, for the workers
    std::condition_variable room_;  // room in the queue, or a failure, for the caller
    std::condition_variable turn_;  // a turn passed, a failure or a stop, for the workers
    std::deque<TRecord> records_;
    std::vector<std::string> spent_; // freed by the caller at its next Add (see Write)
    int idle_ = 0;                   // workers waiting for records
    bool batch_ = false;             // idle workers take records before a full batch is waiting
    bool finishing_ = false;         // the workers end once the queue is empty
    bool stopping_ = false;          // the workers end at once
    uint64_t nameTurn_ = 0;          // the record whose turn it is to claim its file's name
    uint64_t appendTurn_ = 0;        // the record whose turn it is to go into the archive
    std::exception_ptr failure_;     // of the record failedSeq_, the first failing in hand-over order
    uint64_t failedSeq_ = 0;

    std::vector<std::thread> workers_;
};
