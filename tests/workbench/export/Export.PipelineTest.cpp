/*
 * Tests the export steps that work on a record's text as a data packet. SummarizeRecord reads the
 * master row's DocNo and UDF_Exported status and digests the text with only that status attribute
 * left out. A record marked after its file was written therefore still matches the digest taken at
 * writing. ListedDocumentDifference compares the listing's row with the record its key opened,
 * returning empty text when they agree or a sentence naming what differs. ExportEndMessage and
 * MarkedSoFar build the text shown when an export ends, and Record and OneRow build packets by
 * hand so that each case controls every attribute.
 */
#include "workbench/export/Export.Pipeline.h"

#include "platform/crypto/Cipher.h"
#include "platform/data/DBClient.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// A record's text as the host gives it: one master row with its attributes and, when given, lines.
std::string Record(const std::string& master, const std::string& lines = "") {
    // The fields declare only DocKey, DocNo and UDF_Exported, yet rows carry others such as
    // DESCRIPTION. The cases rely on the summary reading the row's attributes as written, declared
    // or not.
    std::string text =
        "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"DocKey\" fieldtype=\"i4\"/><FIELD attrname=\"DocNo\" fieldtype=\"string\" "
        "WIDTH=\"30\"/><FIELD attrname=\"UDF_Exported\" fieldtype=\"string\" WIDTH=\"1\"/>"
        "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW " +
        master;
    // Lines become a nested cdsDocDetail element holding ROWcdsDocDetail rows. Without lines, the
    // master row closes itself.
    text += lines.empty() ? "/>" : "><cdsDocDetail>" + lines + "</cdsDocDetail></ROW>";
    return text + "</ROWDATA></DATAPACKET>";
}

TEST(SummarizeRecordTest, LeavesOutOnlyTheMasterRowsExportStatus) {
    // This is the text as it was when its file was written, with status F. Each case below is the
    // same record later, with the verdict on whether its digest still matches.
    const std::string written = Record(R"(DocKey="7" DocNo="IV-7" DESCRIPTION="Boxes" UDF_Exported="F")",
                                       R"(<ROWcdsDocDetail Seq="1" UDF_Exported="F"/>)");
    // Only the master row's own status is ignored, whether it changed, is missing or is named in
    // another case. The same name on a line, any other field, an added field or a removed line all
    // change the digest.
    struct {
        const char* what;
        std::string now;
        bool same;
    } cases[] = {
        {"marked",
         Record(R"(DocKey="7" DocNo="IV-7" DESCRIPTION="Boxes" UDF_Exported="T")",
                R"(<ROWcdsDocDetail Seq="1" UDF_Exported="F"/>)"),
         true},
        {"its status null",
         Record(R"(DocKey="7" DocNo="IV-7" DESCRIPTION="Boxes")",
                R"(<ROWcdsDocDetail Seq="1" UDF_Exported="F"/>)"),
         true},
        {"its status's name in another case",
         Record(R"(DocKey="7" DocNo="IV-7" DESCRIPTION="Boxes" udf_exported="T")",
                R"(<ROWcdsDocDetail Seq="1" UDF_Exported="F"/>)"),
         true},
        {"a line's field of that name changed",
         Record(R"(DocKey="7" DocNo="IV-7" DESCRIPTION="Boxes" UDF_Exported="F")",
                R"(<ROWcdsDocDetail Seq="1" UDF_Exported="T"/>)"),
         false},
        {"another field changed",
         Record(R"(DocKey="7" DocNo="IV-7" DESCRIPTION="Crates" UDF_Exported="T")",
                R"(<ROWcdsDocDetail Seq="1" UDF_Exported="F"/>)"),
         false},
        {"a field added",
         Record(R"(DocKey="7" DocNo="IV-7" DESCRIPTION="Boxes" Project="P" UDF_Exported="F")",
                R"(<ROWcdsDocDetail Seq="1" UDF_Exported="F"/>)"),
         false},
        {"a line removed", Record(R"(DocKey="7" DocNo="IV-7" DESCRIPTION="Boxes" UDF_Exported="F")"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SummarizeRecord(c.now).Digest == SummarizeRecord(written).Digest, c.same);
    }
}

// A value may end in what looks like the status field, up to its closing quote: only the field
// itself is left out.
TEST(SummarizeRecordTest, AValueThatEndsLikeTheStatusFieldIsNotTakenForIt) {
    // Each description ends in text shaped like the status attribute, so a plain text search would
    // find a false status. a and b differ only in the real status, a and c only in the
    // description.
    const std::string a = Record(R"(DocKey="7" DESCRIPTION="x UDF_Exported=" UDF_Exported="F")");
    const std::string b = Record(R"(DocKey="7" DESCRIPTION="x UDF_Exported=" UDF_Exported="T")");
    const std::string c = Record(R"(DocKey="7" DESCRIPTION="y UDF_Exported=" UDF_Exported="F")");
    EXPECT_EQ(SummarizeRecord(a).Digest, SummarizeRecord(b).Digest);
    EXPECT_NE(SummarizeRecord(a).Digest, SummarizeRecord(c).Digest);
    // The status comes from the real attribute, not from the look-alike inside the description.
    EXPECT_EQ(SummarizeRecord(b).Status, std::optional<std::string>("T"));
}

TEST(SummarizeRecordTest, ReadsTheNumberAndStatusAndDigestsATextWithoutItsRowWhole) {
    // A complete record, cut further down right after the F of its status and before the closing
    // quote.
    const std::string cut = Record(R"(DocKey="7" DocNo="IV-7" UDF_Exported="F")");
    // Named references such as &amp; and numeric ones in decimal or hex are decoded to UTF-8 in
    // DocNo. An unknown name or a malformed number stays as written.
    struct {
        const char* what;
        std::string text;
        bool rowFound;
        std::optional<std::string> docNo, status;
    } cases[] = {
        {"references",
         Record(R"(DocKey="7" DocNo="A&amp;B &lt;1&gt; &quot;q&quot; &#1;&#233;&#x20AC;" UDF_Exported="T")"),
         true, "A&B <1> \"q\" \x01\xC3\xA9\xE2\x82\xAC", "T"},
        {"an unknown reference kept", Record(R"(DocNo="A&nbsp;B&#xZZ;")"), true, "A&nbsp;B&#xZZ;",
         std::nullopt},
        {"no number, no status", Record(R"(DocKey="7")"), true, std::nullopt, std::nullopt},
        {"an empty row", Record(""), true, std::nullopt, std::nullopt},
        {"cut short in the row", cut.substr(0, cut.find("UDF_Exported=\"F") + 15), false, std::nullopt,
         std::nullopt},
        {"no rows", "<DATAPACKET Version=\"2.0\"><METADATA/></DATAPACKET>", false, std::nullopt,
         std::nullopt},
        {"no packet", "not XML", false, std::nullopt, std::nullopt},
    };
    // An empty row, or one without the attributes, still counts as found with both values absent.
    // RowFound is false when no whole row can be read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TRecordSummary s = SummarizeRecord(c.text);
        EXPECT_EQ(s.RowFound, c.rowFound);
        EXPECT_EQ(s.DocNo, c.docNo);
        EXPECT_EQ(s.Status, c.status);
        // Without a whole row nothing can be left out, so the digest is SHA-256 of the entire
        // text.
        if (!c.rowFound) {
            EXPECT_EQ(s.Digest, Sha256(c.text));
        }
    }
}

// The data packets the program itself writes take the same way.
TEST(SummarizeRecordTest, APacketsStatusLeftOutAsTheDataPacketWriterWritesIt) {
    // Builds one record through the data set's own writer, so attribute order, escaping and a null
    // field come out as the program writes them.
    const auto packet = [](const char* status, const char* description) {
        TClientDataSet ds;
        ds.FieldDefs().Add("DocKey", TFieldType::ftInteger);
        ds.FieldDefs().Add("DocNo", TFieldType::ftString, 30);
        ds.FieldDefs().Add("UDF_Exported", TFieldType::ftString, 1);
        ds.FieldDefs().Add("DESCRIPTION", TFieldType::ftString, 200);
        ds.CreateDataSet();
        ds.Append();
        ds.FieldByName("DocKey")->SetAsInteger(7);
        // The writer escapes the ampersand and quotes, and the summary must decode them back for
        // DocNo.
        ds.FieldByName("DocNo")->SetAsString("IV/7 & \"8\"");
        // With nullptr the status is never set and stays null.
        if (status)
            ds.FieldByName("UDF_Exported")->SetAsString(status);
        ds.FieldByName("DESCRIPTION")->SetAsString(description);
        ds.Post();
        // Merges the change log into the data before the packet is taken.
        ds.MergeChangeLog();
        return ds.XMLData();
    };
    const TRecordSummary written = SummarizeRecord(packet("F", "Boxes"));
    EXPECT_EQ(written.DocNo, std::optional<std::string>("IV/7 & \"8\""));
    EXPECT_EQ(written.Status, std::optional<std::string>("F"));
    // Changing or nulling the status keeps the digest, while one added character in the
    // description changes it.
    EXPECT_EQ(SummarizeRecord(packet("T", "Boxes")).Digest, written.Digest);
    EXPECT_EQ(SummarizeRecord(packet(nullptr, "Boxes")).Digest, written.Digest);
    EXPECT_NE(SummarizeRecord(packet("F", "Boxes.")).Digest, written.Digest);
}

// A packet of one row: its fields and the row's attributes.
std::string OneRow(const std::string& fields, const std::string& row) {
    // The row is given as raw attribute text and closes itself, with no lines.
    return "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + fields +
           "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW " + row + "/></ROWDATA></DATAPACKET>";
}

// The listing row, read as the export reads it, against the record its key opened.
TEST(ListedDocumentTest, TheOpenedRecordIsTheListedOneOnlyWhereEveryFieldThatNamesItAgrees) {
    // The listing layouts differ in the fields that name a document: invoices carry a customer
    // Code, stamped invoices a date-time DocDate and CODE, journals no account, and assemblies an
    // ItemCode. The opened record carries all of them plus fields the comparison ignores, such as
    // DocAmt.
    const std::string invoices = R"(<FIELD attrname="DocKey" fieldtype="i4"/>)"
                                 R"(<FIELD attrname="DocNo" fieldtype="string" WIDTH="30"/>)"
                                 R"(<FIELD attrname="DocDate" fieldtype="date"/>)"
                                 R"(<FIELD attrname="Code" fieldtype="string" WIDTH="20"/>)";
    const std::string stampedInvoices = R"(<FIELD attrname="DocNo" fieldtype="string" WIDTH="30"/>)"
                                        R"(<FIELD attrname="DocDate" fieldtype="dateTime"/>)"
                                        R"(<FIELD attrname="CODE" fieldtype="string" WIDTH="20"/>)";
    const std::string journals = R"(<FIELD attrname="DocNo" fieldtype="string" WIDTH="30"/>)"
                                 R"(<FIELD attrname="DocDate" fieldtype="date"/>)";
    const std::string assemblies = R"(<FIELD attrname="DocNo" fieldtype="string" WIDTH="30"/>)"
                                   R"(<FIELD attrname="DocDate" fieldtype="date"/>)"
                                   R"(<FIELD attrname="ItemCode" fieldtype="string" WIDTH="30"/>)";
    const std::string record = R"(<FIELD attrname="DocKey" fieldtype="i4"/>)"
                               R"(<FIELD attrname="DocNo" fieldtype="string" WIDTH="30"/>)"
                               R"(<FIELD attrname="DocDate" fieldtype="date"/>)"
                               R"(<FIELD attrname="CODE" fieldtype="string" WIDTH="20"/>)"
                               R"(<FIELD attrname="ItemCode" fieldtype="string" WIDTH="30"/>)"
                               R"(<FIELD attrname="DocAmt" fieldtype="r8" SUBTYPE="Money"/>)";
    // Its lines have an account, the record itself none.
    const std::string recordWithoutAccount =
        R"(<FIELD attrname="DocNo" fieldtype="string" WIDTH="30"/><FIELD attrname="DocDate" fieldtype="date"/>)"
        R"(<FIELD attrname="cdsDocDetail" fieldtype="nested"><FIELDS>)"
        R"(<FIELD attrname="CODE" fieldtype="string" WIDTH="20"/></FIELDS><PARAMS/></FIELD>)";
    // The listing row shared by most invoice cases, with DocDate as yyyymmdd.
    const std::string listed = R"(DocKey="5" DocNo="IV-00028" DocDate="20261217" Code="300-C0001")";
    // Field names match in any case, and dates match by day whatever the time or ISO form on
    // either side. The account compares exactly, so 300-c0001 differs from 300-C0001. An empty
    // account differs from a null one, and two nulls agree. A naming field absent from either
    // packet's top level, such as a CODE only on lines, is not compared.
    struct {
        const char* what;
        // Bound by reference to the field lists above, which live for the whole test.
        const std::string& listingFields;
        std::string listingRow;
        const std::string& recordFields;
        std::string recordRow;
        std::string difference; // empty: the listed document
    } cases[] = {
        {"the listed document", invoices, listed, record,
         R"(DocKey="5" DocNo="IV-00028" DocDate="20261217" CODE="300-C0001" DocAmt="5003.55")", ""},
        {"names in another case, a time of the same day", invoices, listed, record,
         R"(docno="IV-00028" DOCDATE="20261217T09:30:00000" code="300-C0001")", ""},
        {"an ISO date of the same day", invoices, listed, record,
         R"(DocNo="IV-00028" DocDate="2026-12-17" CODE="300-C0001")", ""},
        {"a date-time listing field late in the same day", stampedInvoices,
         R"(DocNo="IV-00028" DocDate="20261217T23:59:59000" CODE="300-C0001")", record,
         R"(DocNo="IV-00028" DocDate="20261217" CODE="300-C0001")", ""},
        {"another customer", invoices, listed, record,
         R"(DocKey="5" DocNo="IV-00028" DocDate="20261217" CODE="300-C0026" DocAmt="9055.12")",
         "listed as IV-00028 for 300-C0001, opened as IV-00028 for 300-C0026"},
        {"the account's letters in another case", invoices, listed, record,
         R"(DocNo="IV-00028" DocDate="20261217" CODE="300-c0001")",
         "listed as IV-00028 for 300-C0001, opened as IV-00028 for 300-c0001"},
        {"another date", invoices, listed, record, R"(DocNo="IV-00028" DocDate="20261218" CODE="300-C0001")",
         "listed as IV-00028 of 17/12/2026, opened as IV-00028 of 18/12/2026"},
        {"a date that is no day", invoices, listed, record,
         R"(DocNo="IV-00028" DocDate="20261317" CODE="300-C0001")",
         "listed as IV-00028 of 17/12/2026, opened as IV-00028 of 20261317"},
        {"another number alone", invoices, listed, record,
         R"(DocNo="IV-00029" DocDate="20261217" CODE="300-C0001")", "listed as IV-00028, opened as IV-00029"},
        {"everything else", invoices, listed, record,
         R"(DocNo="IV-00029" DocDate="20261218" CODE="300-C0026")",
         "listed as IV-00028 of 17/12/2026 for 300-C0001, opened as IV-00029 of 18/12/2026 for 300-C0026"},
        {"a null date opened", invoices, listed, record, R"(DocNo="IV-00028" CODE="300-C0001")",
         "listed as IV-00028 of 17/12/2026, opened as IV-00028 of no date"},
        {"a null account listed", invoices, R"(DocNo="IV-00028" DocDate="20261217")", record,
         R"(DocNo="IV-00028" DocDate="20261217" CODE="300-C0001")",
         "listed as IV-00028 for no account, opened as IV-00028 for 300-C0001"},
        {"an empty account against a null one", invoices, R"(DocNo="IV-00028" DocDate="20261217" Code="")",
         record, R"(DocNo="IV-00028" DocDate="20261217")",
         "listed as IV-00028 for \"\", opened as IV-00028 for no account"},
        {"null dates and accounts on both sides", invoices, R"(DocNo="IV-00028")", record,
         R"(DocNo="IV-00028")", ""},
        {"a record without an account", invoices, listed, recordWithoutAccount,
         R"(DocNo="IV-00028" DocDate="20261217")", ""},
        {"a listing without an account", journals, R"(DocNo="JE-00007" DocDate="20260301")", record,
         R"(DocNo="JE-00007" DocDate="20260301" CODE="300-C0026")", ""},
        {"an assembly of another item", assemblies,
         R"(DocNo="AS-00012" DocDate="20260305" ItemCode="FG-100")", record,
         R"(DocNo="AS-00012" DocDate="20260305" ItemCode="FG-200")",
         "listed as AS-00012 for item FG-100, opened as AS-00012 for item FG-200"},
    };
    // The listing is loaded into a data set and its current row is read through
    // TListedDocumentFields, as the export reads it. The opened record is passed both as text and
    // as its summary.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TClientDataSet listing;
        listing.SetXMLData(OneRow(c.listingFields, c.listingRow));
        const std::string opened = OneRow(c.recordFields, c.recordRow);
        // A difference names the number on both sides. It adds "of" a date, "for" an account or
        // "for item" only for the parts that differ. Dates show as dd/mm/yyyy, an unreadable one
        // as written, nulls as "no date" or "no account", and an empty account in quotes.
        EXPECT_EQ(
            ListedDocumentDifference(opened, SummarizeRecord(opened), TListedDocumentFields(listing).Row()),
            c.difference);
    }
}

// Each kind of record adds one line after the success text, in singular or plural. It names up to
// ten records, then ", ...". The count comes from the counter, not from the list's length, so
// eleven with ten names reads "11 records".
TEST(ExportEndMessageTest, TellsEachKindOfRecordLeftOutOrUnmarkedInOneAndManyAndNamesTheFirstTen) {
    std::vector<std::string> eleven;
    for (int i = 1; i <= 11; ++i)
        eleven.push_back("IV-" + std::to_string(i));
    // What ten names look like once cut short: each name followed by ", ", then "...".
    const std::vector<std::string> ten(eleven.begin(), eleven.begin() + 10);
    std::string tenNamed;
    for (const std::string& n : ten)
        tenNamed += n + ", ";
    tenNamed += "...";
    // Every case starts from a completed outcome, so only the fields its setter touches differ.
    const auto result = [](const std::function<void(TExportResult&)>& set) {
        TExportResult r;
        r.Outcome = TExportOutcome::Completed;
        set(r);
        return r;
    };
    struct {
        const char* what;
        TExportResult result;
        std::string told;
    } cases[] = {
        {"nothing", result([](TExportResult&) {}), ""},
        {"one without a number", result([](TExportResult& r) { r.RecordsWithoutNumber = 1; }),
         "\n1 record has no number, so it was left out of the archive."},
        {"many without a number", result([](TExportResult& r) { r.RecordsWithoutNumber = 12; }),
         "\n12 records have no number, so they were left out of the archive."},
        {"one of another document", result([](TExportResult& r) {
             r.RecordsOfOtherDocuments = 1;
             // A name carries its own context, such as the key, and the message shows it as given.
             r.OtherDocuments = {"key 9 (listed as IV-9, opened as IV-COLLIDE)"};
         }),
         "\n1 record was neither written nor marked as exported, as its key opened another document than the "
         "listed one: key 9 (listed as IV-9, opened as IV-COLLIDE)"},
        {"many of other documents", result([&](TExportResult& r) {
             r.RecordsOfOtherDocuments = 11;
             r.OtherDocuments = ten;
         }),
         "\n11 records were neither written nor marked as exported, as their keys opened other documents "
         "than "
         "the listed ones: " +
             tenNamed},
        {"one removed", result([](TExportResult& r) {
             r.RecordsRemoved = 1;
             r.RemovedRecords = {"IV-5017"};
         }),
         "\n1 record was removed after its file was written, so it was not marked as exported: IV-5017"},
        {"many removed", result([&](TExportResult& r) {
             r.RecordsRemoved = 11;
             r.RemovedRecords = ten;
         }),
         "\n11 records were removed after their files were written, so they were not marked as exported: " +
             tenNamed},
        {"two removed, both named", result([](TExportResult& r) {
             r.RecordsRemoved = 2;
             r.RemovedRecords = {"IV-1", "IV-2"};
         }),
         "\n2 records were removed after their files were written, so they were not marked as exported: "
         "IV-1, "
         "IV-2"},
        {"one removed before its file", result([](TExportResult& r) {
             r.RecordsRemovedBeforeWriting = 1;
             r.RemovedBeforeWriting = {"IV/05403"};
         }),
         "\n1 record was removed by another program before its file was written, so it is not in the "
         "archive: IV/05403"},
        {"many removed before their files", result([&](TExportResult& r) {
             r.RecordsRemovedBeforeWriting = 11;
             r.RemovedBeforeWriting = ten;
         }),
         "\n11 records were removed by another program before their files were written, so they are not in "
         "the archive: " +
             tenNamed},
        {"one leading to a record written", result([](TExportResult& r) {
             r.RecordsAlreadyWritten = 1;
             r.AlreadyWritten = {"JE-0001 (key 12)"};
         }),
         "\n1 record was left out, as its number leads to a record already exported: JE-0001 (key 12)"},
        {"many leading to records written", result([&](TExportResult& r) {
             r.RecordsAlreadyWritten = 11;
             r.AlreadyWritten = ten;
         }),
         "\n11 records were left out, as their numbers lead to records already exported: " + tenNamed},
        {"removed before and after their files", result([](TExportResult& r) {
             // When several kinds occur, each gets its own line, with removed before writing ahead
             // of removed after, and unmarked ahead of removed.
             r.RecordsRemovedBeforeWriting = 1;
             r.RemovedBeforeWriting = {"IV-1"};
             r.RecordsRemoved = 1;
             r.RemovedRecords = {"IV-2"};
         }),
         "\n1 record was removed by another program before its file was written, so it is not in the "
         "archive: IV-1\n1 record was removed after its file was written, so it was not marked as exported: "
         "IV-2"},
        {"changed and removed", result([](TExportResult& r) {
             r.RecordsLeftUnmarked = 1;
             r.UnmarkedRecords = {"IV-1"};
             r.RecordsRemoved = 1;
             r.RemovedRecords = {"IV-2"};
         }),
         "\n1 record changed after its file was written, so it was not marked as exported; the next export "
         "with status takes it again: IV-1\n1 record was removed after its file was written, so it was not "
         "marked as exported: IV-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The second argument is empty in every case, and SExportSucceeded opens every message,
        // even when nothing else is told.
        EXPECT_EQ(ExportEndMessage(c.result, ""), std::string(SExportSucceeded) + c.told);
    }
}

// In these cases "record" is singular only for a total of one. "was" and "the one" go with exactly
// one record left unmarked, and the total has no thousands separators.
TEST(ExportEndMessageTest, AStoppedMarkingPassTellsHowManyItMarked) {
    struct {
        int marked, total;
        const char* told;
    } cases[] = {
        {0, 1,
         "0 of 1 record was marked as exported; the next export with status takes the one not marked again."},
        {1, 2,
         "1 of 2 records was marked as exported; the next export with status takes the one not marked "
         "again."},
        {0, 5,
         "0 of 5 records were marked as exported; the next export with status takes those not marked again."},
        {3, 10016,
         "3 of 10016 records were marked as exported; the next export with status takes those not marked "
         "again."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkedSoFar(c.marked, c.total), c.told);
}

} // namespace
