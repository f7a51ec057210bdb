// GL document exports against the stand-in host: the GL window's report
// parameters run by the host, the archive of the listed vouchers, and which of
// them the export marks.

#include "workbench/Workbench.Definitions.h"
#include "workbench/export/Export.Pipeline.h"
#include "workbench/windows/fmGLState.h"

#include "framework/FileCtrlEx.h"
#include "framework/StrUtilsEx.h"
#include "platform/rtl/DateUtils.h"
#include "tests/e2e/ExportTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>

namespace {

// Each test runs on a company of 37 × 12 documents, with the archive named gl.zip. SetUp puts
// every voucher family into mixed states. Listing runs the window's report for a type, and Export
// passes that listing to a TListingExport that writes archive_. Expected then gives the archive
// names the result must match.
class GLExport : public TExportFixture {
protected:
    // Twelve documents of every family, so that every voucher state below has several.
    GLExport() : TExportFixture("gl.zip") { company_.documents = 37 * 12; }
    // The resets come before the per-type marks, so every run starts from the same states whatever
    // the company held before.
    void SetUp() override {
        TExportFixture::SetUp();
        // Mixed states in every family: each has vouchers exported before and not
        // yet, and the cash book has receipts and payments made from another
        // document.
        Exec("UPDATE GL_CB SET FromDocType = NULL, UDF_Exported = 'F'");
        Exec("UPDATE GL_JE SET UDF_Exported = 'F'");
        Exec("UPDATE GL_BA SET UDF_Exported = 'F'");
        // For each of OR and PV, the voucher with the lowest DocKey becomes one made from a PM
        // document, and the one with the highest DocKey is marked as exported before.
        for (const char* type : {"OR", "PV"}) {
            std::string first = "(SELECT MIN(DocKey) FROM GL_CB WHERE DocType = '" + std::string(type) + "')";
            std::string last = "(SELECT MAX(DocKey) FROM GL_CB WHERE DocType = '" + std::string(type) + "')";
            Exec("UPDATE GL_CB SET FromDocType = 'PM' WHERE DocKey = " + first);
            Exec("UPDATE GL_CB SET UDF_Exported = 'T' WHERE DocKey = " + last);
        }
        // Only the highest DocKey of each table is marked 'T', so an export with the status must
        // leave exactly that journal or adjustment out.
        for (const char* table : {"GL_JE", "GL_BA"})
            Exec(std::string("UPDATE ") + table +
                 " SET UDF_Exported = 'T' WHERE DocKey = (SELECT MAX(DocKey) FROM " + table + ")");
    }
    // The archive names of the documents the query's DocNo column lists.
    std::set<std::string> Expected(const std::string& biz, const std::string& docNoSql) {
        // Profile.txt is always expected, so a query that lists nothing gives just
        // {"Profile.txt"}, as EmptyListingGivesProfileOnly relies on.
        std::set<std::string> names = {"Profile.txt"};
        for (const std::string& docNo : Rows(docNoSql))
            names.insert(RemoveInvalidFileNameChars(GLFileName(biz, docNo)));
        return names;
    }
    // The listing of a type as the window's report run gives it.
    std::string Listing(TGLReportInput in) {
        // The type entry is semicolon separated: item 0 names the report that is run, and item 1
        // (read in Export) is the business object.
        return ReportListing(GetSemicolonItem(GetGLDocTypeEntry(in.TypeIndex), 0), BuildGLReportParams(in));
    }
    // Only the type index and the V5 edition are set, so every filter of the window keeps its
    // default and the listing covers the whole type.
    static TGLReportInput Input(int index) {
        TGLReportInput in;
        in.TypeIndex = index;
        in.Edition = EditionV5;
        return in;
    }
    TExportResult Export(int index, const std::string& listing, const std::string& edition, bool withStatus,
                         TExportFeedback feedback = {}) {
        // The same index picks both the business object and the GLDocTypes name, so it must lie
        // within that table.
        std::string biz = GetSemicolonItem(GetGLDocTypeEntry(index), 1);
        TListingExport run(
            app_, listing,
            GLExportOptions(index, biz, GLDocTypes()[static_cast<size_t>(index)].Name, edition, withStatus));
        // ArchiveHoldsTheListedVouchersAndMarksByType expects Profile.txt to hold exactly this
        // line followed by CRLF.
        run.SetProfileLine("\"Demo GL Sdn Bhd\";Main");
        run.SetFeedback(std::move(feedback));
        return run.Execute(archive_);
    }
};

TEST_F(GLExport, ArchiveHoldsTheListedVouchersAndMarksByType) {
    struct TCase {
        int index;
        bool status;
        const char* exported; // DocNo of what the archive holds
        // The DocNos that should carry UDF_Exported='T' after the export. The query is read before
        // the export runs, so for PV without the status it is only the voucher marked in SetUp.
        const char* markedAfter;
    } cases[] = {
        // Receipts and payments never filter on the status: every voucher not
        // made from another
        // document goes, also one exported before, and all of them are marked.
        {0, true, "SELECT DocNo FROM GL_CB WHERE DocType='OR' AND FromDocType IS NULL",
         "SELECT DocNo FROM GL_CB WHERE DocType='OR' AND FromDocType IS NULL"},
        {1, false, "SELECT DocNo FROM GL_CB WHERE DocType='PV' AND FromDocType IS NULL",
         "SELECT DocNo FROM GL_CB WHERE DocType='PV' AND UDF_Exported='T'"},
        // Journals take only the unexported with the status, and everything
        // without it.
        {2, true, "SELECT DocNo FROM GL_JE WHERE UDF_Exported='F'", "SELECT DocNo FROM GL_JE"},
        {2, false, "SELECT DocNo FROM GL_JE", "SELECT DocNo FROM GL_JE WHERE UDF_Exported='T'"},
        {3, true, "SELECT DocNo FROM GL_BA WHERE UDF_Exported='F'", "SELECT DocNo FROM GL_BA"},
        {3, false, "SELECT DocNo FROM GL_BA", "SELECT DocNo FROM GL_BA WHERE UDF_Exported='T'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + (c.status ? " with status" : ""));
        // The first case uses the fixture's own SetUp. Later cases rebuild the company, so marks
        // written by one case never show up in the next.
        if (&c != cases) { // each case on a fresh company
            TearDown();
            SetUp();
        }
        std::string biz = GetSemicolonItem(GetGLDocTypeEntry(c.index), 1);
        // Cash book indices 0 and 1 share GL_CB, while for journals and adjustments the business
        // object is itself the table name.
        std::string table = c.index < 2 ? "GL_CB" : biz;
        std::set<std::string> expected = Expected(biz, c.exported);
        // Read before the export, so the expected marks describe the states SetUp left.
        std::set<std::string> marked = Rows(c.markedAfter);
        // Vouchers of the other cash book type are never touched.
        std::set<std::string> otherType =
            Rows("SELECT DocNo || UDF_Exported FROM GL_CB WHERE DocType <> '" + GLDocTypeOf(biz) + "'");
        // More than two means Profile.txt plus at least two vouchers.
        ASSERT_GT(expected.size(), 2u);

        TExportResult r = Export(c.index, Listing(Input(c.index)), "QuorvelExport.exe", c.status);
        ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
        auto entries = ReadArchive(archive_);
        EXPECT_EQ(Names(entries), expected);
        EXPECT_EQ(entries["Profile.txt"], "\"Demo GL Sdn Bhd\";Main\r\n");
        for (const std::string& docNo : Rows(c.exported)) {
            const std::string& xml = entries[RemoveInvalidFileNameChars(GLFileName(biz, docNo))];
            EXPECT_NE(xml.find("DocNo=\"" + docNo + "\""), std::string::npos) << docNo;
            // Checks that the XML is indented and uses CRLF line ends.
            EXPECT_NE(xml.find("\r\n  <"), std::string::npos) << "indented XML";
        }
        // For the cash book, the check of marks is limited to the case's own DocType, since the
        // other type is checked separately.
        std::string scope = c.index < 2 ? " WHERE DocType='" + GLDocTypeOf(biz) + "' AND " : " WHERE ";
        EXPECT_EQ(Rows("SELECT DocNo FROM " + table + scope + "UDF_Exported='T'"), marked);
        EXPECT_EQ(Rows("SELECT DocNo || UDF_Exported FROM GL_CB WHERE DocType <> '" + GLDocTypeOf(biz) + "'"),
                  otherType);
    }
}

TEST_F(GLExport, FiltersOfTheWindowNarrowTheListing) {
    // Takes the payment method of the lowest-DocKey payment voucher not made from another
    // document, so the filtered listing holds at least that voucher.
    const std::string method = *Rows("SELECT PaymentMethod FROM GL_CB WHERE "
                                     "DocType='PV' AND FromDocType IS NULL "
                                     "ORDER BY DocKey LIMIT 1")
                                    .begin();
    // The two smallest journal DocNos, joined into CRLF-terminated lines to form the document
    // number filter text.
    std::set<std::string> twoJournals = Rows("SELECT DocNo FROM GL_JE ORDER BY DocNo LIMIT 2");
    ASSERT_EQ(twoJournals.size(), 2u);
    std::string keyLines;
    for (const auto& d : twoJournals)
        keyLines += d + "\r\n";
    struct TCase {
        const char* what;
        TGLReportInput in;
        std::string exported;
    } cases[] = {
        {"payment method", Input(1),
         "SELECT DocNo FROM GL_CB WHERE DocType='PV' AND FromDocType IS NULL AND "
         "PaymentMethod='" +
             method + "'"},
        {"document numbers", Input(2), "SELECT DocNo FROM GL_JE ORDER BY DocNo LIMIT 2"},
        {"dates", Input(0),
         "SELECT DocNo FROM GL_CB WHERE DocType='OR' AND FromDocType IS NULL AND "
         "DocDate "
         "BETWEEN '2026-01-01' AND '2026-06-30'"},
    };
    // Filters are set after the array is built. Each pair switches its filter on and carries
    // CRLF-ended lines, the same shape keyLines has.
    cases[0].in.PaymentMethod = {true, method + "\r\n"};
    cases[1].in.DocNo = {true, keyLines};
    cases[2].in.SelectDate = true;
    // The range runs from 1 January to 30 June 2026 and matches the BETWEEN bounds of the expected
    // query, both ends inclusive.
    cases[2].in.DateFrom = EncodeDate(2026, 1, 1);
    cases[2].in.DateTo = EncodeDate(2026, 6, 30);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string biz = GetSemicolonItem(GetGLDocTypeEntry(c.in.TypeIndex), 1);
        std::set<std::string> expected = Expected(biz, c.exported);
        // More than one means Profile.txt plus at least one filtered voucher.
        ASSERT_GT(expected.size(), 1u);
        TExportResult r = Export(c.in.TypeIndex, Listing(c.in), EditionV5, false);
        ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
        auto entries = ReadArchive(archive_);
        EXPECT_EQ(Names(entries), expected);
        for (const auto& [name, content] : entries) {
            if (name != "Profile.txt") {
                // The DATAPACKET element marks every voucher file written for the V5 edition.
                EXPECT_NE(content.find("<DATAPACKET"), std::string::npos) << name; // the V5 edition's packet
            }
        }
    }
}

TEST_F(GLExport, KeysComeFromTheDocumentNumberAndNamesAreCleaned) {
    // After cleaning, this DocNo loses ':', '/' and '*', so "JV:2026/07*" becomes the archive name
    // GL_JE.JV202607.xml checked below.
    Exec("UPDATE GL_JE SET DocNo = 'JV:2026/07*' WHERE DocKey = (SELECT MIN(DocKey) FROM GL_JE)");
    const int64_t journals = Count("SELECT COUNT(*) FROM GL_JE");
    // Counted before the export, because with the status only these journals are written and they
    // are marked as it runs.
    const int64_t unexported = Count("SELECT COUNT(*) FROM GL_JE WHERE UDF_Exported='F'");
    const std::set<std::string> expected =
        Expected("GL_JE", "SELECT DocNo FROM GL_JE WHERE UDF_Exported='F'");
    // A listing whose keys are all gone and which names one document the host does not have.
    TClientDataSet listing;
    listing.SetXMLData(Listing(Input(2)));
    // Every DocKey is cleared, so each record's key has to be found through its DocNo.
    for (listing.First(); !listing.Eof(); listing.Next()) {
        listing.Edit();
        listing.FieldByName("DocKey")->Clear();
        listing.Post();
    }
    // An appended row with a DocNo the host has no journal for; it must end up in
    // RemovedBeforeWriting and not in the archive.
    listing.Append();
    listing.FieldByName("DocNo")->SetAsString("JV-NOSUCH");
    listing.FieldByName("UDF_Exported")->SetAsString("F");
    listing.Post();
    // Folds the edits into the data, so XMLData hands the export plain rows rather than a change
    // log.
    listing.MergeChangeLog();

    std::vector<std::pair<int, int>> bars;
    TExportFeedback fb;
    fb.RecordProgress = [&](const std::string&, int max, int pos) { bars.emplace_back(max, pos); };
    TExportResult r = Export(2, listing.XMLData(), "QuorvelExport.exe", true, fb);
    ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
    auto entries = ReadArchive(archive_);
    EXPECT_EQ(Names(entries), expected);
    EXPECT_TRUE(entries.count("GL_JE.JV202607.xml"));
    EXPECT_FALSE(entries.count("GL_JE.JV-NOSUCH.xml"));
    EXPECT_EQ(r.RemovedBeforeWriting, std::vector<std::string>{"JV-NOSUCH"});
    // The unknown document counts in the export pass's maximum but moves no bar.
    ASSERT_EQ(static_cast<int64_t>(bars.size()), 2 * unexported);
    for (int64_t i = 0; i < unexported; ++i)
        EXPECT_EQ(bars[static_cast<size_t>(i)],
                  std::make_pair(static_cast<int>(unexported + 1), static_cast<int>(i + 1)));
    // The one journal marked in SetUp plus each one this export wrote means every journal ends up
    // marked.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GL_JE WHERE UDF_Exported='T'"), journals);
}

TEST_F(GLExport, StatusPassShowsTheExportCaption) {
    std::vector<std::string> captions;
    TExportFeedback fb;
    fb.RecordProgress = [&](const std::string& caption, int, int) { captions.push_back(caption); };
    TExportResult r = Export(2, Listing(Input(2)), "QuorvelExport.exe", true, fb);
    ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
    ASSERT_FALSE(captions.empty());
    for (const std::string& caption : captions)
        EXPECT_EQ(caption.rfind("Export Journal Voucher No : ", 0), 0u) << caption;
}

// A January 1990 range is expected to list no bank adjustments, so the archive holds only the
// profile.
TEST_F(GLExport, EmptyListingGivesProfileOnly) {
    TGLReportInput in = Input(3);
    in.SelectDate = true;
    in.DateFrom = EncodeDate(1990, 1, 1);
    in.DateTo = EncodeDate(1990, 1, 31);
    TExportResult r = Export(3, Listing(in), EditionV5, true);
    ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
    EXPECT_EQ(Names(ReadArchive(archive_)), std::set<std::string>{"Profile.txt"});
}

TEST_F(GLExport, FailureOrCancelLeavesNoArchiveAndMarksNothing) {
    for (int index : {0, 2}) {
        // The listing is built once per type and reused for every fault, since each fault must
        // leave the tables as they were.
        const std::string listing = Listing(Input(index));
        for (TListingFault fault : ListingFaults) {
            SCOPED_TRACE(std::to_string(index) + " fault " + std::to_string(static_cast<int>(fault)));
            const std::set<std::string> before =
                Rows("SELECT DocNo || UDF_Exported FROM " + std::string(index < 2 ? "GL_CB" : "GL_JE"));
            // Diagnostics are reset before the run and again after it, so an injected host fault
            // cannot carry into the next case.
            THostDiagnostics::Instance().Reset();
            TExportFeedback fb;
            Inject(fault, fb);
            TExportResult r = Export(index, listing, "QuorvelExport.exe", true, fb);
            THostDiagnostics::Instance().Reset();
            EXPECT_NE(r.Outcome, TExportOutcome::Completed);
            // Cancelled is the outcome for the Cancel fault alone; every other fault must end in
            // some other non-completed outcome.
            EXPECT_EQ(r.Outcome == TExportOutcome::Cancelled, fault == TListingFault::Cancel);
            if (fault == TListingFault::Open) {
                EXPECT_NE(r.Message.find("host went away"), std::string::npos) << r.Message;
            }
            EXPECT_FALSE(std::filesystem::exists(archive_));
            EXPECT_EQ(Rows("SELECT DocNo || UDF_Exported FROM " + std::string(index < 2 ? "GL_CB" : "GL_JE")),
                      before);
            // The work folder is removed whenever one is reported, so the next fault starts
            // without files left by this one.
            if (!r.Folder.empty())
                std::filesystem::remove_all(r.Folder);
        }
    }
}

} // namespace
