#pragma once
// The record files of one export, written on a worker thread so that the thread calling the host
// only hands each record over: the host's XML is indented there where asked, written into the
// export folder under a name no file there has yet ("~2", "~3", ... before the extension, since
// the folder is the set of names taken), and appended to the archive from the same buffer.
// Records are written in the order they were handed over. A failure on the worker stops it and
// comes out of the next Add or of Finish, with its own message.

#include "platform/zip/ZipArchive.h"

#include <condition_variable>
#include <cstddef>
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
    // Entries go to zip, which no other thread uses until Finish has returned.
    TRecordFileWriter(std::string folder, TZipArchive& zip);
    // Stops the worker; records not written by then are dropped.
    ~TRecordFileWriter();
    TRecordFileWriter(const TRecordFileWriter&) = delete;
    TRecordFileWriter& operator=(const TRecordFileWriter&) = delete;

    // name is the file name already cleaned of what a file name cannot hold; a long one is
    // shortened (FitFileName). Waits while the worker is behind by a full queue.
    void Add(std::string name, std::string content, TRecordText text);
    // Waits until every record handed over is written and the worker has ended; raises the
    // worker's failure.
    void Finish();

    // Once Finish has returned: records whose files hold U+FFFD, and the first few of them.
    int RecordsWithReplacedChars() const { return replacedRecords_; }
    const std::vector<std::string>& ReplacedCharFiles() const { return replacedFiles_; }

private:
    struct TRecord {
        std::string Name;
        std::string Content;
        TRecordText Text = TRecordText::AsIs;
    };

    void Work();
    // Leaves in record what the caller's thread allocated and frees again (the name, and the host's
    // text a record was indented from): freed here, it would take the lock of the caller's heap
    // while the host's calls need it.
    void Write(TRecord& record);
    void Stop() noexcept;
    void ThrowIfFailed();

    const std::string folder_;
    TZipArchive& zip_;
    std::vector<std::string> freeing_; // the caller's own: the spent texts it frees
    // The worker's own, read by others only after it ended.
    int replacedRecords_ = 0;
    std::vector<std::string> replacedFiles_;

    // Shared with the worker, under mutex_.
    std::mutex mutex_;
    std::condition_variable ready_; // a record, or the end, for the worker
    std::condition_variable room_;  // room in the queue, or a failure, for the caller
    std::deque<TRecord> records_;
    std::vector<std::string> spent_; // freed by the caller at its next Add (see Write)
    bool idle_ = false;              // the worker waits for a batch of records
    bool finishing_ = false;         // the worker ends once the queue is empty
    bool stopping_ = false;          // the worker ends at once
    std::exception_ptr failure_;
    std::thread worker_;
};
