#pragma once
// The ground every whole-export test stands on: a demo company with the host over it, the
// framework started, the application object, and an archive path in the test's own folder.

#include "framework/FWCommon.h"
#include "tests/host/HostTestSupport.h"
#include "tests/support/ArchiveReader.h"
#include "workbench/Workbench.Definitions.h"
#include "workbench/export/Export.Pipeline.h"
#include "workbench/windows/fmARAPSLPHState.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The profile line the whole-export tests give their runs.
inline constexpr const char* TestProfileLine = "Demo Company;\"Main office\"";

// The DocKey of the record each entry but Profile.txt holds, read from its file, once per file.
inline std::multiset<std::string> ArchivedDocKeys(const std::map<std::string, std::string>& entries) {
    std::multiset<std::string> keys;
    for (const auto& [name, content] : entries) {
        if (name == "Profile.txt")
            continue;
        TPacketView record = ReadPacket(content);
        EXPECT_EQ(record.rows.size(), 1u) << name;
        if (!record.rows.empty())
            keys.insert(record.rows[0]["DocKey"]);
    }
    return keys;
}

class TExportFixture : public THostFixture {
protected:
    explicit TExportFixture(std::string archiveName = "out.zip") : archiveName_(std::move(archiveName)) {}

    void SetUp() override {
        THostFixture::SetUp();
        InitializeFWCommon();
        app_ = App();
        archive_ = dir_ + "/" + archiveName_;
    }
    void TearDown() override {
        // The folders of the test's exports go before the test's own folder does.
        WaitForFolderRemovals();
        FinalizeFWCommon();
        THostFixture::TearDown();
    }

    // The listing a report gives once a window's parameters are applied to it.
    std::string ReportListing(const std::string& reportName, const std::vector<TReportParam>& params) {
        return CalculateReportListing(app_, reportName, params);
    }

    // The customer invoices listing, every filter open.
    std::string AllInvoicesListing() {
        TDocReportInput in;
        in.ModuleCode = "AR";
        in.BuildNo = TariffBuildNo;
        return ReportListing("Customer.IV.RO", BuildDocReportParams(in));
    }

    // A company need not keep its document numbers unique: the table's second document takes the
    // first one's number. keys: the table's keys in order.
    void ShareTheFirstDocNo(const std::string& table, std::vector<std::string>& keys) {
        Exec("DROP INDEX " + table + "_DocNo");
        keys = Column("SELECT DocKey FROM " + table + " ORDER BY DocKey");
        ASSERT_GE(keys.size(), 3u);
        Exec("UPDATE " + table + " SET DocNo = (SELECT DocNo FROM " + table + " WHERE DocKey = " + keys[0] +
             ") WHERE DocKey = " + keys[1]);
    }
    // After ShareTheFirstDocNo: the document the shared number finds is held once and the other
    // not at all, the marks are exactly the keys the archive holds, and the end message names the
    // second row with the key its number led to.
    void ExpectMarksAreWhatTheArchiveHolds(const std::string& table, const std::vector<std::string>& keys,
                                           const TExportResult& r) {
        const std::multiset<std::string> held = ArchivedDocKeys(ReadArchive(archive_));
        const std::set<std::string> heldKeys(held.begin(), held.end());
        EXPECT_EQ(held.size(), heldKeys.size()) << "a record written twice";
        EXPECT_EQ(heldKeys.size(), keys.size() - 1);
        EXPECT_EQ(Rows("SELECT DocKey FROM " + table + " WHERE UDF_Exported='T'"), heldKeys);
        const std::string number = Column("SELECT DocNo FROM " + table + " WHERE DocKey = " + keys[0]).at(0);
        const std::string named = number + " (key " + (heldKeys.count(keys[0]) ? keys[0] : keys[1]) + ")";
        EXPECT_EQ(r.AlreadyWritten, std::vector<std::string>{named});
        EXPECT_EQ(ExportEndMessage(r, archive_),
                  std::string(SExportSucceeded) +
                      "\n1 record was left out, as its number leads to a record already exported: " + named);
    }

    TAutoObject app_;
    std::string archive_;

private:
    std::string archiveName_;
};

// The customer invoices' export as the documents window sets it up.
inline TListingExport::TOptions InvoiceExportOptions(const std::string& edition, bool withStatus) {
    TListingExport::TOptions o;
    o.BizObject = "AR_IV";
    o.DocTypeText = "Customer Invoice";
    o.Edition = edition;
    o.WithStatus = withStatus;
    return o;
}

// Presses the zip box's Cancel as soon as the archive is being written.
inline void CancelWhileZipping(TExportFeedback& feedback) {
    feedback.ZipProgress = [](double, TZipProgressPhase phase, bool& cancel) {
        if (phase == TZipProgressPhase::Process)
            cancel = true;
    };
}

// The faults a listing export must come through: a record the host cannot open, a key it cannot
// find, a malformed record, and the user's cancel while the archive is written.
enum class TListingFault { Open, FindKey, Malformed, Cancel };
constexpr TListingFault ListingFaults[] = {TListingFault::Open, TListingFault::FindKey,
                                           TListingFault::Malformed, TListingFault::Cancel};

// Sets the fault up on the host or in the feedback; the Open failure says "host went away".
inline void Inject(TListingFault fault, TExportFeedback& feedback) {
    switch (fault) {
    case TListingFault::Open:
        THostDiagnostics::Instance().FailOn("BizObject.Open", 2, "host went away");
        break;
    case TListingFault::FindKey:
        THostDiagnostics::Instance().FailOn("FindKeyByRef", 3, "lookup refused");
        break;
    case TListingFault::Malformed:
        THostDiagnostics::Instance().SetMalformedXml(true);
        break;
    case TListingFault::Cancel:
        CancelWhileZipping(feedback);
        break;
    }
}

// The files a failed export kept in its folder for the user.
inline int KeptFiles(const std::string& folder) {
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        files += e.is_regular_file();
    return files;
}

// A completed run: exactly the expected entries, Profile.txt among them with the test's profile
// line, one record written for each other entry, and no folder left behind. Gives the entries.
inline std::map<std::string, std::string> ExpectArchiveOf(const TExportResult& r, const std::string& archive,
                                                          const std::set<std::string>& expected) {
    EXPECT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
    if (r.Outcome != TExportOutcome::Completed)
        return {};
    std::map<std::string, std::string> entries = ReadArchive(archive);
    EXPECT_EQ(Names(entries), expected);
    EXPECT_EQ(r.RecordsWritten, static_cast<int>(expected.size()) - 1);
    EXPECT_EQ(entries["Profile.txt"], std::string(TestProfileLine) + "\r\n");
    EXPECT_TRUE(r.Folder.empty());
    return entries;
}

// A run a fault stopped: no archive. A cancel keeps no folder; a failure tells why (naming the
// cause where one is given) and keeps its folder only for the records written before it, with
// Profile.txt, for the caller to look at and remove.
inline void ExpectStopped(const TExportResult& r, const std::string& archive, bool cancelled,
                          const char* cause = nullptr) {
    EXPECT_FALSE(std::filesystem::exists(archive));
    if (cancelled) {
        EXPECT_EQ(r.Outcome, TExportOutcome::Cancelled);
        EXPECT_TRUE(r.Folder.empty());
        return;
    }
    EXPECT_EQ(r.Outcome, TExportOutcome::Failed);
    EXPECT_FALSE(r.Message.empty());
    if (cause) {
        EXPECT_NE(r.Message.find(cause), std::string::npos) << r.Message;
    }
    if (!r.Folder.empty()) {
        EXPECT_TRUE(std::filesystem::exists(r.Folder + "/Profile.txt")) << r.Folder;
        EXPECT_GE(KeptFiles(r.Folder), 2) << "no record's file in " << r.Folder;
    }
}

// The lines a Python script prints for an archive it reads with its own zipfile and xml.etree, so
// that the archive is judged by a reader other than ours. The script is written into scratch; a
// script that fails fails the test, its output shown.
inline std::vector<std::string> PythonLines(const char* script, const std::string& archive,
                                            const std::string& scratch) {
    const std::string file = scratch + "/reader.py";
    std::ofstream(file) << script;
    std::vector<std::string> lines;
    FILE* pipe = ::popen(("/usr/bin/python3 " + file + " '" + archive + "' 2>&1").c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "python3 did not start";
        return lines;
    }
    std::string output;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << output;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The bytes of a field the scripts print as the hexadecimal of its UTF-8 bytes.
inline std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}
