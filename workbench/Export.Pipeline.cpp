/*
 * Exports business-object records as files into a temporary folder, zips the folder into the named
 * archive, and marks the records as exported only once the archive is closed. TExportRun::Execute
 * owns that sequence and the folder. Its DoExportRecords step writes each file through
 * WriteRecordFile, and DoMarkRecords runs afterwards. TListingExport walks a listing packet, opens
 * each record through the automation object, and keeps the key and number of each record it writes
 * in exported_ for the marking pass.
 */
#include "workbench/Export.Pipeline.h"

#include "framework/FileCtrlEx.h"
#include "framework/StrUtilsEx.h"
#include "framework/SystemEx.h"
#include "platform/rtl/Scope.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XMLDoc.h"
#include "workbench/Workbench.Definitions.h"
#include "workbench/Workbench.Helpers.h"

namespace {

// Only one export at a time: the progress boxes are shared and the loops let messages through.
bool gExportRunning = false;

// Raises both the module flag and the run's own flag, and clears both on any exit from Execute,
// exceptions included. Copying is deleted so that no second object can clear the flags early.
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

// Puts "~n" before the last dot, so "AS-1.xml" with 2 gives "AS-1~2.xml". A name with no dot, or
// whose last dot is its first character, gets the suffix appended.
std::string WithSuffix(const std::string& name, int n) {
    std::string::size_type dot = name.rfind('.');
    std::string suffix = "~" + std::to_string(n);
    if (dot == std::string::npos || dot == 0)
        return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

const int kCaptionLength = 40;

} // namespace

bool TExportRun::AnyRunning() {
    return gExportRunning;
}

// The running check comes before the guard, so a refused call leaves the other run's flags alone.
// A blank archive name is refused before any folder is made.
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
    written_.clear();
    try {
        folder_ = CreateTempFolder("");
        result.Folder = folder_;
        SaveStringToFile(profileLine_ + "\r\n", folder_ + "/Profile.txt");
        try {
            DoExportRecords();
        } catch (...) {
            if (feedback_.RecordsDone)
                feedback_.RecordsDone();
            throw;
        }
        if (feedback_.RecordsDone)
            feedback_.RecordsDone();
        result.RecordsWritten = static_cast<int>(written_.size());

        if (ZipFolder(archiveName) == TZipCloseResult::Cancelled) {
            DeleteDirectory(folder_);
            result.Folder.clear();
            result.Outcome = TExportOutcome::Cancelled;
            return result;
        }
    } catch (const std::exception& e) {
        // The folder stays with what was written so far; the archive was not put in place.
        result.Message = e.what();
        return result;
    }

    // The archive is complete: only now do the records count as exported.
    try {
        DoMarkRecords();
        if (feedback_.RecordsDone)
            feedback_.RecordsDone();
    } catch (const std::exception& e) {
        // The archive stays in place. The folder is deleted, and Message reports the marking
        // error, so the outcome is not Completed.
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

// BaseDir makes the entries relative to the folder, and "*.*" takes Profile.txt along with the
// records. The progress callback passes the cancel flag through and lets messages be processed
// while zipping.
TZipCloseResult TExportRun::ZipFolder(const std::string& archiveName) {
    if (feedback_.ZipBegin)
        feedback_.ZipBegin();
    TZipArchive zip;
    zip.SetFileName(archiveName);
    zip.SetCompressionLevel(TZipCompressionLevel::Fastest);
    zip.SetZip64Mode(zip64_);
    zip.SetBaseDir(folder_);
    zip.SetOnOverallProgress([this](double progress, TZipProgressPhase phase, bool& cancel) {
        if (feedback_.ZipProgress)
            feedback_.ZipProgress(progress, phase, cancel);
        if (feedback_.ProcessMessages)
            feedback_.ProcessMessages();
    });
    zip.OpenArchive(TZipOpenMode::Create);
    zip.AddFiles("*.*");
    return zip.CloseArchive();
}

// The name is cleaned first and must not come out empty, "." or ".."; the throw ends the run
// through Execute's catch. Profile.txt is reserved, and a name already taken gets ~2, ~3 and so
// on. Two records named "X.xml" are written as "X.xml" and "X~2.xml". The name actually used is
// returned.
std::string TExportRun::WriteRecordFile(const std::string& name, std::string_view content) {
    std::string clean = RemoveInvalidFileNameChars(name);
    if (clean.empty() || clean == "." || clean == "..")
        throw Exception(
            Format("The record file name \"%s\" is empty once invalid characters are removed.", name));
    std::string unique = clean;
    for (int n = 2; written_.count(unique) || unique == "Profile.txt"; ++n)
        unique = WithSuffix(clean, n);
    SaveStringToFile(content, folder_ + "/" + unique);
    written_.insert(unique);
    return unique;
}

void TExportRun::ShowRecordProgress(const std::string& caption, int maximum, int position) {
    if (feedback_.RecordProgress)
        feedback_.RecordProgress(AbbreviateMiddle(caption, kCaptionLength), maximum, position);
    if (feedback_.ProcessMessages)
        feedback_.ProcessMessages();
}

TListingExport::TListingExport(TAutoObject app, std::string listingPacket, TOptions options)
    : app_(std::move(app)), packet_(std::move(listingPacket)), options_(std::move(options)) {}

// Joins the object, DocNo and Code with dots and ends in xml, for example "ST_RC.RC-1.C1.xml"; no
// cleaning is done here.
std::string TListingExport::DocumentFileName(std::string_view bizObject, TClientDataSet& listing) {
    return Format("%s.%s.%s.%s", std::string(bizObject), listing.FieldByName("DocNo")->AsString(),
                  listing.FieldByName("Code")->AsString(), std::string("xml"));
}

void TListingExport::DoExportRecords() {
    exported_.clear();
    TClientDataSet listing;
    listing.SetXMLData(packet_);
    listing.SetIndexFieldNames("DocNo");
    // A fixed filter always takes precedence. Otherwise the listing keeps only records not yet
    // exported, and only when status will be marked.
    if (!options_.FixedFilter.empty()) {
        listing.SetFilter(options_.FixedFilter);
        listing.SetFiltered(true);
    } else {
        listing.SetFilter("UDF_Exported='F'");
        listing.SetFiltered(options_.WithStatus);
    }
    // Reused for every record, as a fresh one per record would cost a field set-up each time.
    TClientDataSet record;
    // The V5 edition writes the object's data packet through the reused dataset; other editions
    // write the reformatted XML.
    const bool packetEdition = options_.Edition == EditionV5;
    const int count = listing.RecordCount();
    int counter = 0;
    TField* docNo = listing.FieldByName("DocNo");
    // With KeyByDocNo the key is looked up for each record by DocNo. Otherwise it comes from the
    // listing's DocKey field, and a null field gives a null key.
    TField* docKey = options_.KeyByDocNo ? nullptr : listing.FieldByName("DocKey");
    for (listing.First(); !listing.Eof(); listing.Next()) {
        TAutoObject biz = app_.Get("BizObjects").Call("Find", {options_.BizObject});
        Variant key = docKey ? (docKey->IsNull() ? Variant::Null() : Variant(docKey->AsString()))
                             : biz.Call("FindKeyByRef", {"DocNo", docNo->AsString()}).Value();
        biz.Get("Params").Call("Find", {"DocKey"}).Put("Value", VarToStr(key));
        // Records without a key are skipped before the counter moves, so the progress position can
        // end below count.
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
        // The key and number are kept only after the file is written, so marking covers just the
        // records that went into the folder.
        exported_.emplace_back(VarToStr(key), docNo->AsString());
    }
}

// The scope guard calls StatusDone on every exit, a failed save included; a failure ends the loop
// with the earlier records already saved. StatusCaption is a format that takes the document type
// text and then the number.
void TListingExport::DoMarkRecords() {
    if (!options_.WithStatus)
        return;
    const std::string& bizName =
        options_.StatusBizObject.empty() ? options_.BizObject : options_.StatusBizObject;
    const int count = static_cast<int>(exported_.size());
    int counter = 0;
    TScopeExit done([this] {
        if (options_.StatusDone)
            options_.StatusDone();
    });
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
