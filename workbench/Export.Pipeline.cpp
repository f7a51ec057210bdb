#include "workbench/Export.Pipeline.h"

#include "framework/FileCtrlEx.h"
#include "framework/StrUtilsEx.h"
#include "framework/SystemEx.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XMLDoc.h"
#include "workbench/Workbench.Helpers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

std::string WithSuffix(const std::string& name, int n) {
    std::string::size_type dot = name.rfind('.');
    std::string suffix = "~" + std::to_string(n);
    if (dot == std::string::npos || dot == 0)
        return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

const int kCaptionLength = 40;

// Thrown between records when the user pressed Cancel; not an error.
struct TExportCancelled {};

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
    // Whatever happens, an archive not put in place goes with its temporary file.
    struct TArchiveGuard {
        std::unique_ptr<TZipArchive>& zip;
        ~TArchiveGuard() { zip.reset(); }
    } archiveGuard{zip_};
    try {
        folder_ = CreateTempFolder("");
        result.Folder = folder_;
        OpenArchive(archiveName);
        const std::string profile = profileLine_ + "\r\n";
        SaveStringToFile(profile, folder_ + "/Profile.txt");
        zip_->AppendEntry("Profile.txt", profile);
        try {
            writing_ = true;
            DoExportRecords();
            writing_ = false;
        } catch (...) {
            writing_ = false;
            if (feedback_.RecordsDone)
                feedback_.RecordsDone();
            throw;
        }
        if (feedback_.RecordsDone)
            feedback_.RecordsDone();
        result.RecordsWritten = written_;

        if (CloseArchive() == TZipCloseResult::Cancelled)
            throw TExportCancelled();
    } catch (const TExportCancelled&) {
        zip_.reset();
        DeleteDirectory(folder_);
        result.Folder.clear();
        result.Outcome = TExportOutcome::Cancelled;
        return result;
    } catch (const std::exception& e) {
        // The folder stays with what was written so far; the archive was not put in place.
        zip_.reset();
        result.Message = e.what();
        return result;
    }

    // The archive is complete: only now do the records count as exported.
    try {
        DoMarkRecords();
        if (feedback_.RecordsDone)
            feedback_.RecordsDone();
    } catch (const std::exception& e) {
        if (feedback_.RecordsDone)
            feedback_.RecordsDone();
        DeleteDirectory(folder_);
        result.Folder.clear();
        result.Message = Format("The archive %s was written, but marking its records as exported failed: %s",
                                archiveName, std::string(e.what()));
        return result;
    }
    DeleteDirectory(folder_);
    result.Folder.clear();
    result.Outcome = TExportOutcome::Completed;
    return result;
}

void TExportRun::OpenArchive(const std::string& archiveName) {
    if (feedback_.ZipBegin)
        feedback_.ZipBegin();
    zip_ = std::make_unique<TZipArchive>();
    zip_->SetFileName(archiveName);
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
    zip_.reset();
    return result;
}

std::string TExportRun::WriteRecordFile(const std::string& name, std::string_view content) {
    std::string clean = RemoveInvalidFileNameChars(name);
    if (clean.empty() || clean == "." || clean == "..")
        throw Exception(
            Format("The record file name \"%s\" is empty once invalid characters are removed.", name));
    std::string unique = clean;
    // "Profile.txt" is in the folder from the start, so no record takes its name either.
    for (int n = 2; !CreateRecordFile(folder_ + "/" + unique, content); ++n)
        unique = WithSuffix(clean, n);
    zip_->AppendEntry(unique, std::string(content));
    ++written_;
    return unique;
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
    const bool packetEdition = options_.Edition == "QuorvelExportV5.exe";
    const int count = listing.RecordCount();
    int counter = 0;
    TField* docNo = listing.FieldByName("DocNo");
    TField* docKey = options_.KeyByDocNo ? nullptr : listing.FieldByName("DocKey");
    for (listing.First(); !listing.Eof(); listing.Next()) {
        TAutoObject biz = app_.Get("BizObjects").Call("Find", {options_.BizObject});
        Variant key = docKey ? (docKey->IsNull() ? Variant::Null() : Variant(docKey->AsString()))
                             : biz.Call("FindKeyByRef", {"DocNo", docNo->AsString()}).Value();
        biz.Get("Params").Call("Find", {"DocKey"}).Put("Value", VarToStr(key));
        if (key.IsClear())
            continue;
        ShowRecordProgress(Format("Export %s No : %s", options_.DocTypeText, docNo->AsString()), count,
                           ++counter);
        biz.Call("Open");
        std::string xml = biz.Get("XMLData").AsString();
        std::string name =
            options_.FileName ? options_.FileName(listing) : DocumentFileName(options_.BizObject, listing);
        if (packetEdition) {
            record.SetXMLData(biz.Get("XMLData").AsString());
            if (options_.MergeChangeLog)
                record.MergeChangeLog();
            WriteRecordFile(name, record.XMLData());
        } else {
            WriteRecordFile(name, FormatXMLData(xml));
        }
        if (options_.CloseRecord)
            biz.Call("Close");
        exported_.emplace_back(VarToStr(key), docNo->AsString());
    }
}

void TListingExport::DoMarkRecords() {
    if (!options_.WithStatus)
        return;
    const std::string& bizName =
        options_.StatusBizObject.empty() ? options_.BizObject : options_.StatusBizObject;
    const int count = static_cast<int>(exported_.size());
    int counter = 0;
    struct TDone {
        const std::function<void()>& done;
        ~TDone() {
            if (done)
                done();
        }
    } done{options_.StatusDone};
    for (const auto& [key, number] : exported_) {
        TAutoObject biz = app_.Get("BizObjects").Call("Find", {bizName});
        TAutoObject main = biz.Get("DataSets").Call("Find", {"MainDataSet"});
        biz.Get("Params").Call("Find", {"DocKey"}).Put("Value", key);
        std::string caption = Format(options_.StatusCaption, options_.DocTypeText, number);
        if (options_.StatusProgress)
            options_.StatusProgress(caption, count, ++counter);
        else
            ShowRecordProgress(caption, count, ++counter);
        biz.Call("Open");
        biz.Call("Edit");
        main.Call("FindField", {"UDF_Exported"}).Put("AsString", "T");
        biz.Call("Save");
    }
}
