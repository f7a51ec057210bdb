#include "workbench/export/Export.RecordFiles.h"

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/XmlChars.h"
#include "platform/xml/XMLDoc.h"
#include "workbench/export/Export.Pipeline.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// Records waiting for the worker: enough to ride out a slow file, few enough to stay small.
constexpr size_t kQueuedRecords = 16;
// An idle worker is woken once this many are waiting, not for each: a wake-up is a system call
// on the caller's thread.
constexpr size_t kWakeBatch = 8;
// The end message names this many of the files that hold replacement characters.
constexpr size_t kNamedReplacedFiles = 3;

std::string WithSuffix(const std::string& name, int n) {
    std::string::size_type dot = name.rfind('.');
    std::string suffix = "~" + std::to_string(n);
    if (dot == std::string::npos || dot == 0)
        return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

// Creates path with content; false when a file of the name is already there.
bool CreateRecordFile(const std::string& path, std::string_view content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        throw Exception(Format("Cannot create file \"%s\". %s", path, std::string(std::strerror(errno))));
    }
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
    return true;
}

} // namespace

TRecordFileWriter::TRecordFileWriter(std::string folder, TZipArchive& zip)
    : folder_(std::move(folder)), zip_(zip) {
    worker_ = std::thread([this] { Work(); });
}

TRecordFileWriter::~TRecordFileWriter() {
    Stop();
}

void TRecordFileWriter::Stop() noexcept {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_one();
    if (worker_.joinable())
        worker_.join();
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
    std::exception_ptr failure;
    {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return failure_ || records_.size() < kQueuedRecords; });
        failure = failure_;
        if (!failure) {
            records_.push_back({std::move(name), std::move(content), text});
            wake = idle_ && records_.size() >= kWakeBatch;
        }
        // The two lists trade places, so neither's storage is freed on the other thread.
        freeing_.swap(spent_);
    }
    freeing_.clear();
    if (failure)
        std::rethrow_exception(failure);
    if (wake)
        ready_.notify_one();
}

void TRecordFileWriter::Finish() {
    {
        std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    ready_.notify_one();
    if (worker_.joinable())
        worker_.join();
    ThrowIfFailed();
}

void TRecordFileWriter::Work() {
    TRecord record;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // What the last record leaves goes back to the caller's thread (see Write).
            for (std::string* spent : {&record.Name, &record.Content})
                if (spent->capacity() > std::string().capacity())
                    spent_.push_back(std::move(*spent));
            if (records_.empty()) {
                idle_ = true;
                ready_.wait(lock, [&] { return stopping_ || finishing_ || records_.size() >= kWakeBatch; });
                idle_ = false;
            }
            if (stopping_ || records_.empty())
                return;
            record = std::move(records_.front());
            records_.pop_front();
        }
        room_.notify_one();
        try {
            Write(record);
        } catch (...) {
            {
                std::lock_guard lock(mutex_);
                failure_ = std::current_exception();
            }
            room_.notify_one();
            return; // the export fails: nothing after this record is written
        }
    }
}

void TRecordFileWriter::Write(TRecord& record) {
    std::string indented;
    if (record.Text == TRecordText::IndentXml)
        indented = FormatXMLData(record.Content);
    std::string& content = record.Text == TRecordText::IndentXml ? indented : record.Content;
    std::string unique = FitFileName(record.Name);
    // "Profile.txt" is in the folder from the start, so no record takes its name either.
    for (int n = 2; !CreateRecordFile(folder_ + "/" + unique, content); ++n)
        unique = FitFileName(WithSuffix(record.Name, n));
    if (content.find(SReplacementChar) != std::string::npos) {
        ++replacedRecords_;
        if (replacedFiles_.size() < kNamedReplacedFiles)
            replacedFiles_.push_back(unique);
    }
    zip_.AppendEntry(std::move(unique), std::move(content));
}
