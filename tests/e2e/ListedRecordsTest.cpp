// Every record a listing holds is accounted for once an export ends: it is in the archive (and
// marked, with status), or the end message tells it with its reason. Another program removes
// records through its own connection while the export runs; listings hold rows without a number
// and rows whose numbers lead to one record.

#include "workbench/export/Export.Pipeline.h"

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "tests/e2e/ExportTestSupport.h"
#include "workbench/windows/fmFastExportState.h"
#include "workbench/windows/fmGLState.h"
#include "workbench/windows/fmMaintainARAPState.h"
#include "workbench/windows/fmMaintainState.h"
#include "workbench/windows/fmSTItemState.h"
#include "workbench/windows/fmStockState.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

const char* const kPlain = "QuorvelExport.exe";

// A listing export as its window sets it up, over every record of its table.
struct TListedExport {
    const char* Name;
    const char* Table;
    const char* Number; // the column of the record's number or code
    bool WithStatus;
    bool KeyByNumber; // its key is found through the number or is the code, not read from the listing
};

const TListedExport kDocuments = {"documents", "AR_IV", "DocNo", true, false};
const TListedExport kGL = {"GL", "GL_JE", "DocNo", true, true};
const TListedExport kExports[] = {
    kDocuments,
    kGL,
    {"stock BOM", "ST_AS", "DocNo", true, true},
    {"master files' stock documents", "ST_RC", "DocNo", true, true},
    {"customer masters", "AR_Customer", "CODE", false, true},
    {"stock items", "ST_Item", "CODE", false, true},
    {"Fast Export's stock transfers", "ST_XF", "DocNo", false, false},
    {"Fast Export's areas", "Area", "CODE", false, true},
};

class ListedRecords : public TExportFixture {
protected:
    // Each export loses two records to another program and still has several to write.
    ListedRecords() { company_.documents = 37 * 8; }
    void SetUp() override {
        TExportFixture::SetUp();
        for (const char* table : {"AR_IV", "GL_JE", "ST_AS", "ST_RC"})
            Exec(std::string("UPDATE ") + table + " SET UDF_Exported = 'F', Cancelled = 'F'");
    }

    // The listing the export's window would hand it.
    std::string Listing(const TListedExport& e) {
        const std::string table = e.Table;
        if (table == "AR_IV")
            return AllInvoicesListing();
        if (table == "GL_JE") {
            TGLReportInput in;
            in.TypeIndex = 2;
            in.Edition = kPlain;
            return ReportListing("GL.JE.RO", BuildGLReportParams(in));
        }
        if (table == "ST_AS") {
            TStockReportInput in;
            in.Edition = kPlain;
            return ReportListing("Stock.AS.RO", BuildStockReportParams(in));
        }
        if (table == "ST_Item")
            return ReportListing(SSTItemReport, BuildSTItemReportParams({}));
        return {};
    }

    TExportResult Export(const TListedExport& e, const TExportFeedback& feedback, std::string listing = {}) {
        const std::string table = e.Table;
        if (listing.empty())
            listing = Listing(e);
        std::unique_ptr<TExportRun> run;
        if (table == "AR_IV") {
            run = std::make_unique<TListingExport>(app_, listing, InvoiceExportOptions(kPlain, true));
        } else if (table == "GL_JE") {
            run = std::make_unique<TListingExport>(
                app_, listing, GLExportOptions(2, "GL_JE", "Journal Voucher", kPlain, true));
        } else if (table == "ST_AS") {
            run = std::make_unique<TListingExport>(
                app_, listing, StockExportOptions("ST_AS", "Stock Assembly", kPlain, true));
        } else if (table == "ST_RC") {
            TMaintainExport::TOptions o;
            o.ModuleCode = StockDocModule;
            o.Entries = {{"Stock Received", "ST_RC"}};
            o.Condition = StockDocCondition(false, 0, 0, true);
            o.WithStatus = true;
            o.Edition = kPlain;
            run = std::make_unique<TMaintainExport>(app_, o);
        } else if (table == "AR_Customer") {
            run = std::make_unique<TMastersExport>(
                app_, TMastersExport::TOptions{CustomerMastersModule, "0=0", kPlain});
        } else if (table == "ST_Item") {
            run = std::make_unique<TSTItemExport>(app_, listing, kPlain);
        } else {
            const std::string biz = table == "Area" ? "AREA" : table;
            TFastJob job;
            for (const TFastJobDef& d : FastExportJobs())
                if (d.BizObject == biz)
                    job = {d.BizObject, d.Description, d.Kind, EncodeDate(2026, 1, 1),
                           EncodeDate(2026, 12, 31)};
            EXPECT_FALSE(job.BizObject.empty()) << biz;
            run = std::make_unique<TFastExportRun>(app_, std::vector<TFastJob>{job},
                                                   TFastExportRun::TOptions{});
        }
        run->SetProfileLine(TestProfileLine);
        run->SetFeedback(feedback);
        return run->Execute(archive_);
    }

    // The numbers of the records the archive holds, each as often as it is held.
    std::multiset<std::string> Archived(const TListedExport& e) {
        std::multiset<std::string> numbers;
        for (const auto& [name, content] : ReadArchive(archive_)) {
            if (name == "Profile.txt")
                continue;
            const TPacketView record = ReadPacket(content);
            EXPECT_EQ(record.rows.size(), 1u) << name;
            if (!record.rows.empty())
                numbers.insert(record.rows[0].count(e.Number) ? record.rows[0].at(e.Number) : "<null>");
        }
        return numbers;
    }
    std::multiset<std::string> Numbers(const TListedExport& e, const std::string& where = "1=1") {
        const std::vector<std::string> numbers =
            Column(std::string("SELECT ") + e.Number + " FROM " + e.Table + " WHERE " + where);
        return {numbers.begin(), numbers.end()};
    }
    std::multiset<std::string> Marked(const TListedExport& e) { return Numbers(e, "UDF_Exported = 'T'"); }
};

// The number a progress caption ("Export ... No : N") names.
std::string CaptionNumber(const std::string& caption) {
    const size_t at = caption.find(" No : ");
    return at == std::string::npos ? std::string() : caption.substr(at + 6);
}

// A record removed as its turn comes fails its open, or (where the bar moves before the key is
// found) its lookup; one removed further down the listing, before its turn, is not found by its
// number. Either way the export of the others goes on, and the end message names it.
TEST_F(ListedRecords, ARecordRemovedBeforeItsFileIsWrittenIsLeftOutAndNamedAndTheOthersAreExported) {
    for (const TListedExport& e : kExports) {
        for (const bool atItsTurn : {true, false}) {
            SCOPED_TRACE(std::string(e.Name) +
                         (atItsTurn ? ", removed at its turn" : ", removed further down"));
            const std::string table = e.Table, column = e.Number;
            ASSERT_GE(Numbers(e).size(), 4u);
            std::string removed;
            TExportFeedback fb;
            fb.RecordProgress = [&](const std::string& caption, int, int position) {
                if (!removed.empty() || position != (atItsTurn ? 2 : 1))
                    return;
                const std::string current = CaptionNumber(caption);
                removed = atItsTurn ? current
                                    : Column("SELECT " + column + " FROM " + table + " WHERE " + column +
                                             " <> '" + current + "' ORDER BY " + column + " DESC LIMIT 1")
                                          .at(0);
                ASSERT_EQ(
                    Count("SELECT COUNT(*) FROM " + table + " WHERE " + column + " = '" + removed + "'"), 1)
                    << removed;
                Exec("DELETE FROM " + table + " WHERE " + column + " = '" + removed + "'");
            };
            TExportResult r = Export(e, fb);
            ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
            ASSERT_FALSE(removed.empty());
            const std::multiset<std::string> others = Numbers(e);
            EXPECT_EQ(others.count(removed), 0u);
            EXPECT_EQ(Archived(e), others);
            if (e.WithStatus) {
                EXPECT_EQ(Marked(e), others);
            }
            EXPECT_EQ(r.RemovedBeforeWriting, std::vector<std::string>{removed});
            EXPECT_EQ(ExportEndMessage(r, archive_),
                      std::string(SExportSucceeded) +
                          "\n1 record was removed by another program before its file was written, so it is "
                          "not in the archive: " +
                          removed);
            if (e.WithStatus)
                Exec("UPDATE " + table + " SET UDF_Exported = 'F'");
        }
    }
}

// Rows numbered NULL, '' and blanks have no number: none is looked up by it, written or marked,
// and each is counted. A code is a master row's key, so the same holds for codes; a code cannot be
// NULL in the company.
TEST_F(ListedRecords, RowsWithoutANumberAreCountedAndNeverLookedUp) {
    for (const TListedExport& e : kExports) {
        if (!e.KeyByNumber)
            continue;
        SCOPED_TRACE(e.Name);
        const std::string table = e.Table;
        const std::multiset<std::string> numbered = Numbers(e);
        int blanks = 0;
        if (table == "AR_Customer" || table == "Area") {
            Exec("INSERT INTO " + table +
                 " (CODE, CreationDate) VALUES ('', '2026-02-02'), ('  ', '2026-02-02')");
            blanks = 2;
        } else {
            const std::string date = table == "ST_Item" ? "CreationDate" : "DocDate";
            const std::string rest = table == "ST_Item" ? "" : ", UDF_Exported, Cancelled";
            const std::string flags = table == "ST_Item" ? "" : ", 'F', 'F'";
            Exec("INSERT INTO " + table + " (DocKey, " + e.Number + ", " + date + rest +
                 ") VALUES (990001, NULL, '2026-02-02'" + flags + "), (990002, '', '2026-02-02'" + flags +
                 "), (990003, NULL, '2026-02-02'" + flags + "), (990004, '  ', '2026-02-02'" + flags + ")");
            blanks = 4;
        }
        THostDiagnostics::Instance().ClearCalls();
        THostDiagnostics::Instance().SetLogging(true);
        TExportResult r = Export(e, {});
        THostDiagnostics::Instance().SetLogging(false);
        ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
        EXPECT_EQ(Archived(e), numbered);
        if (e.WithStatus) {
            EXPECT_EQ(Marked(e), numbered);
        }
        for (const THostCall& call : THostDiagnostics::Instance().CallsOf("BizObject.FindKeyByRef")) {
            ASSERT_EQ(call.args.size(), 2u);
            EXPECT_FALSE(Trim(call.args[1]).empty() || call.args[1] == "(null)")
                << "looked up: " << call.args[1];
        }
        EXPECT_EQ(THostDiagnostics::Instance().CallsOf("BizObject.Open").size(),
                  numbered.size() * (e.WithStatus ? 2 : 1));
        EXPECT_EQ(r.RecordsWithoutNumber, blanks);
        EXPECT_EQ(ExportEndMessage(r, archive_),
                  std::string(SExportSucceeded) + "\n" + std::to_string(blanks) +
                      " records have no number, so they were left out of the archive.");
    }
}

// Two journals share a number, so both rows lead to the key the number finds: it is written and
// marked once, the other row is named, and the other journal waits for an export that finds it.
TEST_F(ListedRecords, TwoRowsWhoseNumbersLeadToOneRecordWriteItOnceAndNameTheOther) {
    std::vector<std::string> keys;
    ASSERT_NO_FATAL_FAILURE(ShareTheFirstDocNo("GL_JE", keys));
    // The same date too, or the second would be another document of that number.
    Exec("UPDATE GL_JE SET DocDate = (SELECT DocDate FROM GL_JE WHERE DocKey = " + keys[0] +
         ") WHERE DocKey = " + keys[1]);
    TExportResult r = Export(kGL, {});
    ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
    ExpectMarksAreWhatTheArchiveHolds("GL_JE", keys, r);
}

} // namespace
