// Stock BOM document exports against the stand-in host: the window's report parameters run by the
// host, the archive of the listed assemblies and disassemblies, and which of them are marked.

#include "workbench/Workbench.Definitions.h"
#include "workbench/export/Export.Pipeline.h"
#include "workbench/windows/fmStockState.h"

#include "framework/FileCtrlEx.h"
#include "framework/StrUtilsEx.h"
#include "platform/rtl/DateUtils.h"
#include "tests/e2e/ExportTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

namespace {

// Fixture for the two BOM document types. It hands bom.zip to the base fixture as the archive
// name, and Export builds one TListingExport run per call from the type's options, an optional
// pair of status callbacks and the feedback.
class StockBOMExport : public TExportFixture {
protected:
    // Twelve documents of every family; each BOM type holds unexported, exported and blank states.
    StockBOMExport() : TExportFixture("bom.zip") { company_.documents = 37 * 12; }
    // The flags are rewritten only after the base SetUp has run, so every test starts from the
    // same spread of marks in both tables.
    void SetUp() override {
        TExportFixture::SetUp();
        // Both tables get the same pattern from DocKey % 3. Keys 3, 6 and 9 become 'T', keys 1, 4
        // and 7 become 'F', and keys 2, 5 and 8 get a blank flag, so each type holds exported,
        // unexported and blank documents side by side.
        for (const char* table : {"ST_AS", "ST_DS"})
            Exec(std::string("UPDATE ") + table + " SET UDF_Exported = CASE WHEN DocKey % 3 = 0 THEN 'T' " +
                 "WHEN DocKey % 3 = 1 THEN 'F' ELSE '' END");
    }
    // The archive names of the documents the query's DocNo column lists.
    std::set<std::string> Expected(const std::string& biz, const std::string& docNoSql) {
        // Profile.txt starts the set because every completed archive compared against it carries
        // the profile entry next to the documents.
        std::set<std::string> names = {"Profile.txt"};
        // Names pass through the same cleaning the archive applies. For example, number
        // DS:2026/07* in ST_DS becomes ST_DS.DS202607.xml, as the key test below expects.
        for (const std::string& docNo : Rows(docNoSql))
            names.insert(RemoveInvalidFileNameChars(StockFileName(biz, docNo)));
        return names;
    }
    // Only the edition is set and every filter keeps its default, which lists every document of
    // the type, as the '1=1' case relies on.
    static TStockReportInput Input(const char* edition = EditionV5) {
        TStockReportInput in;
        in.Edition = edition;
        return in;
    }
    // The listing of a type as the window's report run gives it.
    std::string Listing(int index, const TStockReportInput& in) {
        // The type entry is a semicolon list: item 0 is passed as the report the host runs, and
        // item 1 (see Biz) is the table the tests query. Both must stay in step with StockDocTypes
        // at the same index.
        return ReportListing(GetSemicolonItem(GetStockDocTypeEntry(index), 0), BuildStockReportParams(in));
    }
    // Index 0 and 1 are the two BOM types; the marking test pairs index 1 with ST_DS and index 0
    // with ST_AS when it picks the other type's table.
    static std::string Biz(int index) { return GetSemicolonItem(GetStockDocTypeEntry(index), 1); }
    TExportResult Export(int index, const std::string& listing, const std::string& edition, bool withStatus,
                         TListingExport::TOptions* extra = nullptr, TExportFeedback feedback = {}) {
        // StockDocTypes is indexed by the same number as GetStockDocTypeEntry, so the display name
        // and the table always describe one type.
        TListingExport::TOptions o = StockExportOptions(
            Biz(index), StockDocTypes()[static_cast<size_t>(index)].Name, edition, withStatus);
        // Only the two status callbacks are copied from extra; table, name, edition and the status
        // flag stay as StockExportOptions built them.
        if (extra) {
            o.StatusProgress = extra->StatusProgress;
            o.StatusDone = extra->StatusDone;
        }
        // The options are moved into the run, so o must not be read after this line.
        TListingExport run(app_, listing, std::move(o));
        // A fixed profile line lets the archive's Profile.txt be compared exactly, including the
        // \r\n it gains.
        run.SetProfileLine("\"Demo BOM Sdn Bhd\";Main");
        run.SetFeedback(std::move(feedback));
        return run.Execute(archive_);
    }
};

// The listing must parse as a client dataset and hold exactly as many records as the type's table
// has rows, so no edition's parameters drop or repeat documents.
TEST_F(StockBOMExport, BothTypesRunWithTheParametersOfEveryEdition) {
    for (int index : {0, 1}) {
        for (const char* edition : {EditionV5, EditionSE, "QuorvelExport.exe"}) {
            SCOPED_TRACE(std::to_string(index) + " " + edition);
            TClientDataSet listing;
            ASSERT_NO_THROW(listing.SetXMLData(Listing(index, Input(edition))));
            EXPECT_EQ(listing.RecordCount(), Count("SELECT COUNT(*) FROM " + Biz(index)));
        }
    }
}

// Four filters (location, stock group, document numbers, none) are each run with and without
// status marking. For each run the test checks the archive's names, the profile, each record's
// content by edition, the marks on this type and the untouched marks on the other type.
TEST_F(StockBOMExport, ArchiveHoldsTheChosenDocumentsAndOnlyTheyAreMarked) {
    // Location and group are taken from unexported documents, so the status cases, which only hold
    // 'F' documents, have something to write and mark.
    const std::string location = Column("SELECT Location FROM ST_AS WHERE UDF_Exported='F' LIMIT 1")[0];
    const std::string group = Column("SELECT STOCKGROUP FROM ST_Item WHERE CODE IN (SELECT ItemCode FROM "
                                     "ST_DS WHERE UDF_Exported='F') LIMIT 1")[0];
    // Three numbers in order feed the DocNo filter; the assertion stops the test early if the
    // table has fewer rows.
    const std::vector<std::string> docNos = Column("SELECT DocNo FROM ST_AS ORDER BY DocNo LIMIT 3");
    ASSERT_EQ(docNos.size(), 3u);
    // A case's condition is the WHERE clause of the documents the archive should hold. The status
    // cases add UDF_Exported='F', because only unexported documents of the filter are written; the
    // other cases hold every filtered document whatever its flag.
    struct TCase {
        const char* what;
        int index;
        TStockReportInput in;
        std::string edition;
        bool status;
        std::string condition; // of the documents the archive holds
    } cases[] = {
        {"location with status", 0, Input(), "QuorvelExport.exe", true,
         "Location='" + location + "' AND UDF_Exported='F'"},
        {"stock group with status", 1, Input(), EditionV5, true,
         "ItemCode IN (SELECT CODE FROM ST_Item WHERE STOCKGROUP='" + group + "') AND UDF_Exported='F'"},
        {"document numbers without status", 0, Input(), EditionV5, false,
         "DocNo IN ('" + docNos[0] + "','" + docNos[1] + "','" + docNos[2] + "')"},
        {"every document without status", 1, Input(EditionSE), EditionSE, false, "1=1"},
    };
    // Filters are set after the array is built. Each is an on flag plus the keys as lines ending
    // in \r\n, so three numbers give three lines.
    cases[0].in.Location = {true, location + "\r\n"};
    cases[1].in.STGroup = {true, group + "\r\n"};
    cases[2].in.DocNo = {true, docNos[0] + "\r\n" + docNos[1] + "\r\n" + docNos[2] + "\r\n"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string biz = Biz(c.index);
        const std::string where = " WHERE " + c.condition;
        const std::set<std::string> expected = Expected(biz, "SELECT DocNo FROM " + biz + where);
        // More than one name means at least one document besides Profile.txt, so a filter that
        // finds nothing cannot pass by matching an empty archive.
        ASSERT_GT(expected.size(), 1u);
        // The snapshot is taken before the export. With status, the written documents join those
        // already 'T'; without status, the set of 'T' documents must stay as it is.
        const std::set<std::string> markedAfter =
            c.status ? Rows("SELECT DocNo FROM " + biz + " WHERE UDF_Exported='T' OR (" + c.condition + ")")
                     : Rows("SELECT DocNo FROM " + biz + " WHERE UDF_Exported='T'");
        // Number plus flag of every document of the other BOM type, so any mark that leaks across
        // types shows as a changed pair.
        const std::set<std::string> otherType =
            Rows(std::string("SELECT DocNo || UDF_Exported FROM ") + (c.index ? "ST_AS" : "ST_DS"));

        TExportResult r = Export(c.index, Listing(c.index, c.in), c.edition, c.status);
        ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
        // A completed run reports no kept folder; the failure tests show Folder naming the partial
        // output kept on error.
        EXPECT_EQ(r.Folder, "");
        auto entries = ReadArchive(archive_);
        EXPECT_EQ(Names(entries), expected);
        EXPECT_EQ(entries["Profile.txt"], "\"Demo BOM Sdn Bhd\";Main\r\n");
        for (const std::string& docNo : Rows("SELECT DocNo FROM " + biz + where)) {
            const std::string& content = entries[RemoveInvalidFileNameChars(StockFileName(biz, docNo))];
            // Version 5 entries are datapackets that load as a dataset carrying DocNo. The other
            // editions are checked as text for a DocNo attribute and for \r\n-indented XML.
            if (c.edition == EditionV5) {
                TClientDataSet record;
                ASSERT_NO_THROW(record.SetXMLData(content)) << docNo;
                EXPECT_EQ(record.FieldByName("DocNo")->AsString(), docNo);
            } else {
                EXPECT_NE(content.find("DocNo=\"" + docNo + "\""), std::string::npos) << docNo;
                EXPECT_NE(content.find("\r\n  <"), std::string::npos) << "indented XML";
            }
        }
        EXPECT_EQ(Rows("SELECT DocNo FROM " + biz + " WHERE UDF_Exported='T'"), markedAfter);
        EXPECT_EQ(Rows(std::string("SELECT DocNo || UDF_Exported FROM ") + (c.index ? "ST_AS" : "ST_DS")),
                  otherType);
    }
}

TEST_F(StockBOMExport, KeysComeFromTheDocumentNumberAndNamesAreCleaned) {
    // DocKey 1 is already 'F' (1 % 3 = 1). The update gives it a number whose characters ':', '/'
    // and '*' the cleaning drops, giving DS202607.
    Exec("UPDATE ST_DS SET DocNo = 'DS:2026/07*', UDF_Exported = 'F' WHERE DocKey = 1");
    // The count is taken after the update, so it includes the renamed document.
    const int64_t unexported = Count("SELECT COUNT(*) FROM ST_DS WHERE UDF_Exported='F'");
    const std::set<std::string> expected =
        Expected("ST_DS", "SELECT DocNo FROM ST_DS WHERE UDF_Exported='F'");
    // A listing whose keys are all wrong and which names one document the host does not have.
    TClientDataSet listing;
    listing.SetXMLData(Listing(1, Input()));
    // Every listed DocKey becomes 999999, so only the number can lead the run to each document.
    for (listing.First(); !listing.Eof(); listing.Next()) {
        listing.Edit();
        listing.FieldByName("DocKey")->SetAsInteger(999999);
        listing.Post();
    }
    // The appended row names a number the table lacks; it is listed as unexported, so it is
    // counted with the others.
    listing.Append();
    listing.FieldByName("DocNo")->SetAsString("DS-NOSUCH");
    listing.FieldByName("UDF_Exported")->SetAsString("F");
    listing.Post();
    // MergeChangeLog folds the edits into the data, so XMLData carries them as plain rows and not
    // as pending changes.
    listing.MergeChangeLog();

    std::vector<std::pair<int, int>> bars;
    std::vector<std::string> popup;
    int done = 0;
    TListingExport::TOptions extra;
    // popup records caption|max|pos from the marking pass; bars below records (max, pos) from the
    // export pass.
    extra.StatusProgress = [&](const std::string& caption, int max, int pos) {
        popup.push_back(caption + "|" + std::to_string(max) + "|" + std::to_string(pos));
    };
    extra.StatusDone = [&] { ++done; };
    TExportFeedback fb;
    fb.RecordProgress = [&](const std::string&, int max, int pos) { bars.emplace_back(max, pos); };
    TExportResult r = Export(1, listing.XMLData(), EditionV5, true, &extra, fb);
    ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
    auto entries = ReadArchive(archive_);
    EXPECT_EQ(Names(entries), expected);
    EXPECT_TRUE(entries.count("ST_DS.DS202607.xml"));
    EXPECT_FALSE(entries.count("ST_DS.DS-NOSUCH.xml"));
    // The unknown document counts in the export pass's maximum but moves no bar; the marking goes
    // to the pop-up only, with its caption whole.
    ASSERT_EQ(static_cast<int64_t>(bars.size()), unexported);
    for (int64_t i = 0; i < unexported; ++i)
        EXPECT_EQ(bars[static_cast<size_t>(i)],
                  std::make_pair(static_cast<int>(unexported + 1), static_cast<int>(i + 1)));
    // One pop-up event per marked document, each with max N. Exactly one caption shows the renamed
    // number uncleaned, and the positions run 1 to N in order.
    ASSERT_EQ(static_cast<int64_t>(popup.size()), unexported);
    const std::string whole =
        "Update Status Stock DisAssembly No : DS:2026/07*|" + std::to_string(unexported) + "|";
    EXPECT_EQ(std::count_if(popup.begin(), popup.end(),
                            [&](const std::string& p) { return p.rfind(whole, 0) == 0; }),
              1);
    for (size_t i = 0; i < popup.size(); ++i) {
        const std::string bar = "|" + std::to_string(unexported) + "|" + std::to_string(i + 1);
        EXPECT_TRUE(popup[i].ends_with(bar)) << popup[i];
    }
    // StatusDone fires once, at the end of the marking pass, and no 'F' document is left in ST_DS.
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ST_DS WHERE UDF_Exported='F'"), 0);
}

// Where two documents carry one number, date and item, the key found by the number is the one
// written and marked; the other document stays unmarked, as no archive holds it.
TEST_F(StockBOMExport, DocumentsSharingANumberMarkOnlyWhatTheArchiveHolds) {
    std::vector<std::string> keys;
    ASSERT_NO_FATAL_FAILURE(ShareTheFirstDocNo("ST_AS", keys));
    // The second document takes the first's date and item, so number, date and item together no
    // longer tell the two apart.
    Exec("UPDATE ST_AS SET (DocDate, ItemCode) = (SELECT DocDate, ItemCode FROM ST_AS WHERE DocKey = " +
         keys[0] + ") WHERE DocKey = " + keys[1]);
    for (const char* edition : {"QuorvelExport.exe", EditionV5}) {
        SCOPED_TRACE(edition);
        // Flags are reset to 'F' for each edition, because the previous run marked what it wrote.
        Exec("UPDATE ST_AS SET UDF_Exported = 'F'");
        TExportResult r = Export(0, Listing(0, Input(edition)), edition, true);
        ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
        ExpectMarksAreWhatTheArchiveHolds("ST_AS", keys, r);
    }
}

// A BOM document is named by its number, date and item: where its number finds a document of
// another date or item, nothing is written or marked for the listed one and the end message tells
// the key and what differs.
TEST_F(StockBOMExport, ADocumentWhoseNumberFindsAnotherDateOrItemIsToldAndLeftOut) {
    std::vector<std::string> keys;
    ASSERT_NO_FATAL_FAILURE(ShareTheFirstDocNo("ST_AS", keys));
    // valueOf reads one column expression of one document; at(0) throws if the key finds no row.
    const auto valueOf = [&](const std::string& sql, const std::string& key) {
        return Column("SELECT " + sql + " FROM ST_AS WHERE DocKey = " + key).at(0);
    };
    const std::string number = valueOf("DocNo", keys[0]);
    // The smallest item code other than the first document's, so the item case really changes the
    // item.
    const std::string otherItem =
        Column("SELECT MIN(CODE) FROM ST_Item WHERE CODE <> '" + valueOf("ItemCode", keys[0]) + "'").at(0);
    struct {
        const char* what;
        std::string change;  // to the second document, which otherwise takes the first's date and item
        const char* differs; // what the message shows of each: "date" or "item"
    } cases[] = {
        {"another item", "ItemCode = '" + otherItem + "'", "item"},
        {"another date", "DocDate = date(DocDate, '+3 days')", "date"},
    };
    for (const auto& c : cases) {
        for (const char* edition : {"QuorvelExport.exe", EditionV5}) {
            SCOPED_TRACE(std::string(c.what) + " in " + edition);
            // Each pass first restores the second document to the first's date and item, then
            // applies only this case's change, so the date change never carries over into the item
            // case or back.
            Exec("UPDATE ST_AS SET (DocDate, ItemCode) = (SELECT DocDate, ItemCode FROM ST_AS WHERE DocKey "
                 "= " +
                 keys[0] + ") WHERE DocKey = " + keys[1]);
            Exec("UPDATE ST_AS SET " + c.change + " WHERE DocKey = " + keys[1]);
            Exec("UPDATE ST_AS SET UDF_Exported = 'F'");
            TExportResult r = Export(0, Listing(0, Input(edition)), edition, true);
            ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;

            // The number finds one of the two; the other's row is told.
            const std::multiset<std::string> held = ArchivedDocKeys(ReadArchive(archive_));
            // A multiset, so a key written twice would raise the size; exactly one of the two
            // documents sharing the number is held.
            EXPECT_EQ(held.size(), keys.size() - 1);
            const std::set<std::string> heldKeys(held.begin(), held.end());
            ASSERT_EQ(heldKeys.size(), keys.size() - 1);
            // Which of the two the number finds is not fixed, so found and listed are worked out
            // from what the archive holds.
            ASSERT_NE(heldKeys.count(keys[0]), heldKeys.count(keys[1]));
            const std::string found = heldKeys.count(keys[0]) ? keys[0] : keys[1];
            const std::string listed = found == keys[0] ? keys[1] : keys[0];
            EXPECT_EQ(Rows("SELECT DocKey FROM ST_AS WHERE UDF_Exported = 'T'"), heldKeys);
            const auto shown = [&](const std::string& key) {
                return std::string(c.differs) == "item"
                           ? " for item " + valueOf("ItemCode", key)
                           : " of " + valueOf("strftime('%d/%m/%Y', DocDate)", key);
            };
            // For found key K, number N and the item case, this reads "key K (listed as N for item
            // B, opened as N for item A)", where B is the listed document's item and A the found
            // one's.
            const std::string told = "key " + found + " (listed as " + number + shown(listed) +
                                     ", opened as " + number + shown(found) + ")";
            EXPECT_EQ(r.OtherDocuments, std::vector<std::string>{told});
            EXPECT_EQ(ExportEndMessage(r, archive_),
                      std::string(SExportSucceeded) +
                          "\n1 record was neither written nor marked as exported, as its key opened another "
                          "document than the listed one: " +
                          told);
        }
    }
}

TEST_F(StockBOMExport, EmptyListingGivesProfileOnly) {
    TStockReportInput in = Input();
    // A January 1990 range, which the test expects to match no document, so the archive holds only
    // Profile.txt.
    in.SelectDate = true;
    in.DateFrom = EncodeDate(1990, 1, 1);
    in.DateTo = EncodeDate(1990, 1, 31);
    TExportResult r = Export(0, Listing(0, in), EditionV5, true);
    ASSERT_EQ(r.Outcome, TExportOutcome::Completed) << r.Message;
    EXPECT_EQ(Names(ReadArchive(archive_)), std::set<std::string>{"Profile.txt"});
}

TEST_F(StockBOMExport, ClearedEndOfARangeIsOpen) {
    TStockReportInput in = Input();
    in.SelectDate = true;
    in.DateFrom = EncodeDate(2026, 7, 1);
    // Clearing DateTo to EmptyDocDate leaves the range open at the end, so the listing counts
    // every document from 1 July on.
    in.DateTo = EmptyDocDate;
    TClientDataSet listing;
    listing.SetXMLData(Listing(0, in));
    const int64_t fromJuly = Count("SELECT COUNT(*) FROM ST_AS WHERE DocDate >= '2026-07-01'");
    // Guards against 0 = 0 passing when no July document exists.
    EXPECT_GT(fromJuly, 0);
    EXPECT_EQ(listing.RecordCount(), fromJuly);
}

TEST_F(StockBOMExport, FailureOrCancelLeavesNoArchiveAndMarksNothing) {
    const std::string listing = Listing(0, Input());
    for (TListingFault fault : ListingFaults) {
        SCOPED_TRACE(static_cast<int>(fault));
        // Number plus flag before the run, so a mark made before the failure would show.
        const std::set<std::string> before = Rows("SELECT DocNo || UDF_Exported FROM ST_AS");
        // Diagnostics are reset before the fault is injected and again after the run, so one fault
        // cannot reach the next iteration or the checks below.
        THostDiagnostics::Instance().Reset();
        TExportFeedback fb;
        Inject(fault, fb);
        int done = 0;
        TListingExport::TOptions extra;
        extra.StatusProgress = [](const std::string&, int, int) {};
        extra.StatusDone = [&] { ++done; };
        TExportResult r = Export(0, listing, EditionV5, true, &extra, fb);
        THostDiagnostics::Instance().Reset();
        EXPECT_EQ(r.Outcome,
                  fault == TListingFault::Cancel ? TExportOutcome::Cancelled : TExportOutcome::Failed);
        EXPECT_FALSE(std::filesystem::exists(archive_));
        EXPECT_EQ(Rows("SELECT DocNo || UDF_Exported FROM ST_AS"), before);
        EXPECT_EQ(done, 0); // the marking pass never started
        if (fault == TListingFault::Cancel) {
            EXPECT_EQ(r.Folder, "");
        } else {
            EXPECT_FALSE(r.Message.empty());
            // Malformed XML fails the first record: no record's file, no folder kept.
            if (fault == TListingFault::Malformed) {
                EXPECT_EQ(r.Folder, "");
                continue;
            }
            // Faults after the first record keep a folder holding the profile and at least one
            // record's file; it is removed so the next iteration starts clean.
            ASSERT_FALSE(r.Folder.empty());
            EXPECT_TRUE(std::filesystem::exists(r.Folder + "/Profile.txt"));
            EXPECT_GE(KeptFiles(r.Folder), 2);
            std::filesystem::remove_all(r.Folder);
        }
    }
}

TEST_F(StockBOMExport, FailureWhileMarkingEndsThePopupAndKeepsTheMarksMadeSoFar) {
    const int64_t marked = Count("SELECT COUNT(*) FROM ST_AS WHERE UDF_Exported='T'");
    int done = 0, shown = 0;
    TListingExport::TOptions extra;
    extra.StatusProgress = [&](const std::string&, int, int) { ++shown; };
    extra.StatusDone = [&] { ++done; };
    // The third Save fails. The first two marks are kept (marked + 2), the pop-up was shown three
    // times and still ended once, and the archive written before marking stays.
    THostDiagnostics::Instance().FailOn("BizObject.Save", 3, "record locked");
    TExportResult r = Export(0, Listing(0, Input()), EditionV5, true, &extra);
    EXPECT_EQ(r.Outcome, TExportOutcome::Failed);
    EXPECT_NE(r.Message.find("record locked"), std::string::npos) << r.Message;
    EXPECT_TRUE(std::filesystem::exists(archive_));
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ST_AS WHERE UDF_Exported='T'"), marked + 2);
}

} // namespace
