// Document exports of the four ledgers: the report parameters the documents window builds, run by
// the stand-in host, and the archive of the listed documents.

#include "workbench/Workbench.Definitions.h"
#include "workbench/export/Export.Pipeline.h"
#include "workbench/windows/fmARAPSLPHState.h"

#include "framework/FileCtrlEx.h"
#include "framework/StrUtilsEx.h"
#include "platform/rtl/DateUtils.h"
#include "tests/e2e/ExportTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

class DocumentsReport : public TExportFixture {
protected:
    // Turns the window input into report parameters and returns the listing the named report
    // produces, as packet text.
    std::string Run(const std::string& reportName, const TDocReportInput& in) {
        return ReportListing(reportName, BuildDocReportParams(in));
    }
};

TEST_F(DocumentsReport, EveryTypeOfEveryLedgerRunsWithItsParameters) {
    for (const char* module : {"AR", "AP", "SL", "PH"}) {
        for (const TDocType& type : DocTypesOf(module)) {
            SCOPED_TRACE(type.Entry);
            // A type entry is semicolon-separated: item 0 is the report name and item 1 the table,
            // as in "Customer.IV.RO;AR_IV;".
            std::string biz = GetSemicolonItem(type.Entry, 1);
            // Each report is run for two build numbers.
            for (int build : {448, 776}) {
                TDocReportInput in;
                in.ModuleCode = module;
                in.Edition = EditionV5;
                in.BuildNo = build;
                std::string packet;
                ASSERT_NO_THROW(packet = Run(GetSemicolonItem(type.Entry, 0), in));
                TClientDataSet listing;
                listing.SetXMLData(packet);
                // No filter is set, so the listing should have one row for each record in the
                // table.
                EXPECT_EQ(listing.RecordCount(), Count("SELECT COUNT(*) FROM " + biz));
            }
        }
    }
}

TEST_F(DocumentsReport, ArchiveHoldsExactlyTheChosenDocuments) {
    struct TCase {
        const char* module;
        const char* entry;
    } cases[] = {
        {"AR", "Customer.IV.RO;AR_IV;"},
        {"AP", "Supplier.SD.RO;AP_SD;"},
        {"SL", "Sales.DO.RO;SL_DO;"},
        {"PH", "Purchase.GR.RO;PH_GR;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        std::string biz = GetSemicolonItem(c.entry, 1);
        std::set<std::string> agents =
            Rows("SELECT AGENT FROM " + biz + " WHERE AGENT <> '' AND UDF_Exported = 'F' LIMIT 1");
        ASSERT_EQ(agents.size(), 1u);
        const std::string agent = *agents.begin();
        TDocReportInput in;
        in.ModuleCode = c.module;
        in.Edition = EditionV5;
        in.BuildNo = 800;
        in.Agent = {true, agent + "\r\n"};
        std::string listing = Run(GetSemicolonItem(c.entry, 0), in);

        TListingExport::TOptions o;
        o.BizObject = biz;
        o.DocTypeText = "type";
        o.Edition = "QuorvelExport.exe";
        o.WithStatus = true;
        // The same filter the window input expresses, written as SQL for the expected names and
        // the counts afterwards.
        std::string condition = " WHERE AGENT = '" + agent + "' AND UDF_Exported = 'F'";
        std::set<std::string> expected =
            Rows("SELECT '" + biz + ".' || DocNo || '.' || CODE || '.xml' FROM " + biz + condition);
        std::set<std::string> clean = {"Profile.txt"};
        for (const auto& name : expected)
            clean.insert(RemoveInvalidFileNameChars(name));
        ASSERT_GT(expected.size(), 0u);
        // Unexported documents of other agents; this count must not change after the export.
        const int64_t others = Count("SELECT COUNT(*) FROM " + biz + " WHERE UDF_Exported = 'F'") -
                               static_cast<int64_t>(expected.size());

        TListingExport run(app_, std::move(listing), o);
        run.SetProfileLine("Demo");
        const std::string archive = dir_ + "/" + biz + ".zip";
        TExportResult result = run.Execute(archive);
        ASSERT_EQ(result.Outcome, TExportOutcome::Completed) << result.Message;

        EXPECT_EQ(ArchiveNames(archive), clean);
        // Only the exported documents are marked; other agents' stay unexported.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM " + biz + condition), 0);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM " + biz + " WHERE UDF_Exported = 'F'"), others);
    }
}

// The documents window's date range over the first thousand years finds the documents dated
// there; each edition writes them with their four-digit year and marks them.
TEST_F(DocumentsReport, DocumentsDatedBeforeTheYear1000AreExported) {
    const std::vector<std::string> keys = Column("SELECT DocKey FROM AR_IV ORDER BY DocKey");
    ASSERT_GE(keys.size(), 3u);
    Exec("UPDATE AR_IV SET DocDate='0001-01-01' WHERE DocKey=" + keys[0]);
    Exec("UPDATE AR_IV SET DocDate='0999-12-31' WHERE DocKey=" + keys[1]);
    // Maps each moved document to the eight-digit date text its record file should carry.
    const std::map<std::string, std::string> dates = {{keys[0], "00010101"}, {keys[1], "09991231"}};
    for (const char* edition : {EditionV5, "QuorvelExport.exe"}) {
        SCOPED_TRACE(edition);
        // Every document is made unexported again, so each edition's pass exports and marks from
        // the same start.
        Exec("UPDATE AR_IV SET UDF_Exported='F'");
        TDocReportInput in;
        in.ModuleCode = "AR";
        in.Edition = edition;
        in.BuildNo = 800;
        in.SelectDate = true;
        in.DateFrom = EncodeDate(1, 1, 1);
        in.DateTo = EncodeDate(999, 12, 31);
        TListingExport run(app_, Run("Customer.IV.RO", in), InvoiceExportOptions(edition, true));
        run.SetProfileLine(TestProfileLine);
        const TExportResult r = run.Execute(archive_);
        std::set<std::string> names = {"Profile.txt"};
        for (const std::string& name : Column("SELECT 'AR_IV.' || DocNo || '.' || CODE || '.xml' FROM AR_IV "
                                              "WHERE DocDate < '1000-01-01'"))
            names.insert(RemoveInvalidFileNameChars(name));
        // The two moved documents plus Profile.txt.
        ASSERT_EQ(names.size(), 3u);
        for (const auto& [name, content] : ExpectArchiveOf(r, archive_, names)) {
            if (name == "Profile.txt")
                continue;
            const TPacketView record = ReadPacket(content);
            ASSERT_EQ(record.rows.size(), 1u) << name;
            std::map<std::string, std::string> row = record.rows[0];
            // Each row's DocKey picks its expected text, which shows the year written with its
            // leading zeros.
            EXPECT_EQ(row["DocDate"], dates.at(row["DocKey"])) << name;
        }
        // Only the two documents in the range are marked.
        EXPECT_EQ(Rows("SELECT DocKey FROM AR_IV WHERE UDF_Exported='T'"),
                  (std::set<std::string>{keys[0], keys[1]}));
    }
}

// A value the host cannot give fails the report, or the export of the document holding it, with a
// message naming that document; the export leaves no archive and marks nothing.
TEST_F(DocumentsReport, AnUnreadableValueNamesItsDocument) {
    Exec("UPDATE AR_IV SET UDF_Exported='F'");
    const std::vector<std::string> keys = Column("SELECT DocKey FROM AR_IV ORDER BY DocNo");
    ASSERT_GE(keys.size(), 3u);
    // The document number of the second invoice by DocNo, whose lines get the unreadable amount.
    const std::string docNo = Column("SELECT DocNo FROM AR_IV WHERE DocKey=" + keys[1]).at(0);
    TDocReportInput in;
    in.ModuleCode = "AR";
    in.BuildNo = 800;
    for (const char* edition : {EditionV5, "QuorvelExport.exe"}) {
        SCOPED_TRACE(edition);
        in.Edition = edition;
        const std::string listing = Run("Customer.IV.RO", in);
        // A line's amount is in the record only, so the listing still runs.
        Exec("UPDATE AR_IVDTL SET Amount=9e999 WHERE DocKey=" + keys[1]);
        TListingExport run(app_, listing, InvoiceExportOptions(edition, true));
        run.SetProfileLine(TestProfileLine);
        const TExportResult r = run.Execute(archive_);
        // Expects the run to stop, not cancelled, with a message naming the document and the
        // field.
        ExpectStopped(r, archive_, false,
                      ("AR_IV document " + docNo + ": Field Amount: 'inf' is not a number").c_str());
        std::filesystem::remove_all(r.Folder);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM AR_IV WHERE UDF_Exported='T'"), 0);
        // Restores the amount so the next edition's pass starts from readable data.
        Exec("UPDATE AR_IVDTL SET Amount=1 WHERE DocKey=" + keys[1]);
    }
    // An impossible date in the header, which the listing reads itself, so the report run throws.
    Exec("UPDATE AR_IV SET DocDate='2026-02-30' WHERE DocKey=" + keys[1]);
    try {
        // in still holds the last edition set in the loop.
        Run("Customer.IV.RO", in);
        ADD_FAILURE() << "the listing ran";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "AR_IV document " + docNo + ": Field DocDate: '2026-02-30' is not a date");
    }
}

} // namespace
