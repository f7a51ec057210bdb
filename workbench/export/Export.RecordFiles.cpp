#include "workbench/export/Export.RecordFiles.h"

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/XmlChars.h"
#include "platform/xml/XMLDoc.h"
#include "workbench/export/Export.Pipeline.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// Records waiting for the workers: enough to ride out a slow file, few enough to stay small.
constexpr size_t kQueuedRecords = 16;
// Idle workers are woken once this many are waiting, not for each: a wake-up is a system call
// on the caller's thread.
constexpr size_t kWakeBatch = 8;
// Past this many workers the archive's one thread, which compresses every entry, sets the pace
// (bench_export's BM_RecordFiles: two keep it busy, a third covers a slow file, more only contend).
constexpr int kMaxWorkers = 3;
// The end message names this many of the files that hold replacement characters.
constexpr size_t kNamedReplacedFiles = 3;

std::string WithSuffix(const std::string& name, int n) {
    std::string::size_type dot = name.rfind('.');
    std::string suffix = "~" + std::to_string(n);
    if (dot == std::string::npos || dot == 0)
        return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

// A new file at path, open for writing; -1 when a file of the name is already there.
int CreateNewFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST)
        throw Exception(Format("Cannot create file \"%s\". %s", path, std::string(std::strerror(errno))));
    return fd;
}

// Writes content into the new file fd and closes it; a file not completely written goes.
void WriteNewFile(int fd, const std::string& path, std::string_view content) {
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    const int error = done < content.size() ? (errno ? errno : EIO) : 0;
    if (::close(fd) != 0 || error) {
        const std::string text = std::strerror(error ? error : errno);
        ::unlink(path.c_str());
        throw Exception(Format("Could not write file \"%s\": %s", path, text));
    }
}

} // namespace

int TRecordFileWriter::DefaultWorkers() {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = ::sched_getaffinity(0, sizeof set, &set) == 0
                          ? CPU_COUNT(&set)
                          : static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 1, kMaxWorkers);
}

TRecordFileWriter::TRecordFileWriter(std::string folder, TZipArchive& zip, int workers)
    : folder_(std::move(folder)), zip_(zip) {
    try {
        for (int i = 0; i < std::max(workers, 1); ++i)
            workers_.emplace_back([this] { Work(); });
    } catch (...) {
        Stop();
        throw;
    }
}

TRecordFileWriter::~TRecordFileWriter() {
    Stop();
}

void TRecordFileWriter::Stop() noexcept {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    turn_.notify_all();
    Join();
}

void TRecordFileWriter::Join() noexcept {
    for (std::thread& worker : workers_)
        if (worker.joinable())
            worker.join();
}

void TRecordFileWriter::ThrowIfFailed() {
    std::exception_ptr failure;
    {
        std::lock_guard lock(mutex_);
        failure = failure_;
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TRecordFileWriter::Add(std::string name, std::string content, TRecordText text) {
    bool wake = false;
    bool failed = false;
    {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return failure_ || records_.size() < kQueuedRecords; });
        failed = failure_ != nullptr;
        if (!failed) {
            records_.push_back({handed_++, std::move(name), std::move(content), text});
            wake = idle_ > 0 && records_.size() >= kWakeBatch;
        }
        // The two lists trade places, so neither's storage is freed on the other thread.
        freeing_.swap(spent_);
    }
    freeing_.clear();
    if (failed) {
        // A record before the failing one may still fail: its failure is the one to tell.
        Join();
        ThrowIfFailed();
    }
    if (wake)
        ready_.notify_one();
}

void TRecordFileWriter::Finish() {
    {
        std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    ready_.notify_all();
    Join();
    ThrowIfFailed();
}

void TRecordFileWriter::Work() {
    TRecord record;
    for (;;) {
        bool wakeAnother = false;
        {
            std::unique_lock lock(mutex_);
            // What the last record leaves goes back to the caller's thread (see Write).
            for (std::string* spent : {&record.Name, &record.Content})
                if (spent->capacity() > std::string().capacity())
                    spent_.push_back(std::move(*spent));
            if (records_.empty() && !stopping_ && !finishing_ && !failure_) {
                batch_ = false;
                ++idle_;
                ready_.wait(lock, [&] {
                    return stopping_ || finishing_ || failure_ || records_.size() >= kWakeBatch ||
                           (batch_ && !records_.empty());
                });
                --idle_;
            }
            if (stopping_ || failure_ || records_.empty())
                return;
            record = std::move(records_.front());
            records_.pop_front();
            // The rest of the batch is for the other idle workers, woken here rather than by the
            // caller.
            batch_ = true;
            wakeAnother = idle_ > 0 && !records_.empty();
        }
        room_.notify_one();
        if (wakeAnother)
            ready_.notify_one();
        try {
            Write(record);
        } catch (...) {
            {
                std::lock_guard lock(mutex_);
                if (!failure_ || record.Seq < failedSeq_) {
                    failure_ = std::current_exception();
                    failedSeq_ = record.Seq;
                }
                // Every record still queued was handed over after this one: none is written.
                records_.clear();
            }
            room_.notify_one();
            ready_.notify_all();
            turn_.notify_all();
        }
    }
}

bool TRecordFileWriter::AwaitTurn(uint64_t& turn, uint64_t seq) {
    std::unique_lock lock(mutex_);
    turn_.wait(lock, [&] { return turn == seq || Dropped(seq); });
    return !Dropped(seq);
}

void TRecordFileWriter::PassTurn(uint64_t& turn) {
    {
        std::lock_guard lock(mutex_);
        ++turn;
    }
    turn_.notify_all();
}

void TRecordFileWriter::Write(TRecord& record) {
    std::string indented;
    if (record.Text == TRecordText::IndentXml)
        indented = FormatXMLData(record.Content);
    std::string& content = record.Text == TRecordText::IndentXml ? indented : record.Content;
    const bool replaced = content.find(SReplacementChar) != std::string::npos;

    // The name is decided in hand-over order, so "~2" goes to the same record however many write.
    if (!AwaitTurn(nameTurn_, record.Seq))
        return;
    std::string unique = FitFileName(record.Name);
    std::string path = folder_ + "/" + unique;
    // "Profile.txt" is in the folder from the start, so no record takes its name either.
    int fd;
    for (int n = 2; (fd = CreateNewFile(path)) < 0; ++n) {
        unique = FitFileName(WithSuffix(record.Name, n));
        path = folder_ + "/" + unique;
    }
    PassTurn(nameTurn_);
    WriteNewFile(fd, path, content);

    if (!AwaitTurn(appendTurn_, record.Seq)) {
        ::unlink(path.c_str()); // handed over after a failure: as if never written
        return;
    }
    if (replaced) {
        ++replacedRecords_;
        if (replacedFiles_.size() < kNamedReplacedFiles)
            replacedFiles_.push_back(unique);
    }
    zip_.AppendEntry(std::move(unique), std::move(content));
    PassTurn(appendTurn_);
}
