/*
 * Drives the host's automation objects against a demo company database: the application, its
 * business objects, report objects and database manager, and the settings the host starts from.
 * Each test reaches members by name through TAutoObject Get, Put and Call, reads the answers as
 * XML data packets through ReadPacket, and checks row counts against direct SQL on the same file
 * through Count, Column and Exec. Host settings are process-wide: a test sets them before App() or
 * CreateBizApp() builds the object that reads them, and the HostSettings tests put them back with
 * ResetHostSettings. ExpectError turns a thrown Exception into its message, and CustomerInvoices
 * with Listing form the report path from parameters through CalculateReport to the first dataset's
 * packet.
 */
#include "HostTestSupport.h"

#include "host/Host.Database.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/StrHelpers.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using THost = THostFixture;

// Runs the call and returns the message of the Exception it throws. When nothing throws, it
// records a non-fatal failure and returns an empty string, so a comparison with the expected
// message fails as well instead of passing. Exceptions of other types pass through to the test.
std::string ExpectError(const std::function<void()>& call) {
    try {
        call();
    } catch (const Exception& e) {
        return e.Message();
    }
    ADD_FAILURE() << "no exception";
    return "";
}

// Looks a parameter up by name through the object's Params collection, for report and business
// objects alike. An unknown name fails inside Find, with the message checked in
// ReportsAcceptExactlyTheirParameters.
TAutoObject Param(const TAutoObject& obj, const char* name) {
    return obj.Get("Params").Call("Find", {name});
}

// The document window's road for one ledger report, everything unfiltered unless set after.
TAutoObject CustomerInvoices(TAutoObject app) {
    // Every call sets each parameter named below, so a caller starts from the same known state
    // whatever an earlier case left on the report, and then narrows only what it sets afterwards.
    TAutoObject rpt = app.Get("RptObjects").Call("Find", {"Customer.IV.RO"});
    // SelectDate false switches date filtering off, so the zero dates on the next two lines take
    // no effect until a case turns it back on.
    Param(rpt, "SelectDate").Put("AsBoolean", false);
    Param(rpt, "DateFrom").Put("AsDate", Variant::FromDateTime(0));
    Param(rpt, "DateTo").Put("AsDate", Variant::FromDateTime(0));
    // Each All flag set to true means no narrowing on that dimension, so the matching Data blobs
    // are left unset here. IncludeCancelled true keeps cancelled invoices in the listing.
    for (const char* all :
         {"AllAgent", "AllArea", "AllCompany", "AllCurrency", "AllDocProject", "AllCompanyCategory",
          "AllDocument", "IncludeCancelled", "AllItemProject", "AllPaymentMethod"})
        Param(rpt, all).Put("AsBoolean", true);
    Param(rpt, "PrintDocumentStyle").Put("AsBoolean", false);
    return rpt;
}

// CalculateReport has to run before XMLData is read: reading the dataset of an uncalculated report
// throws "The report has not been calculated". Only the first dataset of the report is returned.
TPacketView Listing(const TAutoObject& rpt) {
    rpt.Call("CalculateReport");
    return ReadPacket(rpt.Get("DataSets").Call("Items", {0}).Get("XMLData").AsString());
}

// Default settings give a logged-in application with build number 776, and both profile tables
// answer exactly one row with the same company name and a non-empty remark.
TEST_F(THost, StartUpMembers) {
    TAutoObject app = App();
    EXPECT_TRUE(app.Get("IsLogin").AsBoolean());
    EXPECT_EQ(app.Get("BuildNo").AsInteger(), 776);
    for (const char* sql : {"SELECT * FROM SY_PROFILE", "SELECT * FROM PROFILE"}) {
        TPacketView p = ReadPacket(app.Get("DBManager").Call("Execute", {sql}).AsString());
        ASSERT_EQ(p.rows.size(), 1u);
        EXPECT_EQ(p.rows[0]["CompanyName"], "Demo Trading Company");
        EXPECT_FALSE(p.rows[0]["Remark"].empty());
    }
    // Starts from a copy of the current settings so that only the two changed fields differ. The
    // application made afterwards reports the new values, which shows that App() reads the
    // settings when it is created.
    THostSettings s = CurrentHostSettings();
    s.loggedOut = true;
    s.buildNo = 448;
    SetHostSettings(s);
    TAutoObject other = App();
    EXPECT_FALSE(other.Get("IsLogin").AsBoolean());
    EXPECT_EQ(other.Get("BuildNo").AsInteger(), 448);
}

// The company's file by its full name, also when the setting names it from the folder the host
// started in, which need not be the caller's.
TEST_F(THost, CompanyFileIsTheOpenCompanysFullName) {
    // The working folder is saved here and put back at the end. Every check in between is
    // non-fatal, so the restore still runs when a check fails.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(db_).parent_path());
    THostSettings s = CurrentHostSettings();
    // A bare file name, which only resolves against the folder made current on the line above.
    s.companyDatabase = std::filesystem::path(db_).filename().string();
    SetHostSettings(s);
    TAutoObject app = App();
    // The working folder moves away after the host has started, so a CompanyFile that still equals
    // the full path proves the name was resolved when the company was opened, not when the
    // property is read.
    std::filesystem::current_path("/");
    EXPECT_EQ(app.Get("CompanyFile").AsString(), db_);
    std::filesystem::current_path(before);
}

TEST_F(THost, ReportListingFollowsItsParameters) {
    TAutoObject app = App();
    // More than two invoices are needed for the ordering check and for a one-document case that
    // leaves other rows out.
    const int64_t all = Count("SELECT COUNT(*) FROM AR_IV");
    ASSERT_GT(all, 2);
    std::string firstDoc, firstAgent;
    {
        TPacketView p = Listing(CustomerInvoices(app));
        // With every filter open, the listing holds every invoice in the table.
        ASSERT_EQ(static_cast<int64_t>(p.rows.size()), all);
        for (const char* f : {"DocNo", "DocKey", "CODE", "UDF_Exported"})
            EXPECT_NE(std::find(p.fields.begin(), p.fields.end(), f), p.fields.end()) << f;
        // The first document number is kept for the "one document" case further down.
        firstDoc = p.rows[0]["DocNo"];
        // Strictly increasing by string comparison: the listing is sorted by DocNo and no number
        // appears twice.
        for (size_t i = 1; i < p.rows.size(); ++i)
            EXPECT_LT(p.rows[i - 1]["DocNo"], p.rows[i]["DocNo"]);
    }
    struct TCase {
        const char* name;
        std::function<void(TAutoObject&)> set;
        std::string expectedCountSql;
    };
    // A selection packet in place of key lines: only rows with CHECKED="T" count, so A01 and A03
    // are chosen and A02 is left out, which gives the same count as the key-lines case.
    const std::string selectionPacket =
        "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"CHECKED\" fieldtype=\"string\" WIDTH=\"1\"/>"
        "<FIELD attrname=\"Code\" fieldtype=\"string\" WIDTH=\"20\"/></FIELDS><PARAMS/></METADATA><ROWDATA>"
        "<ROW CHECKED=\"T\" Code=\"A01\"/><ROW CHECKED=\"F\" Code=\"A02\"/><ROW CHECKED=\"T\" Code=\"A03\"/>"
        "</ROWDATA></DATAPACKET>";
    // Each case changes the report after CustomerInvoices has reset it, and the listing must hold
    // as many rows as the SQL next to it counts.
    const std::vector<TCase> cases = {
        {"date range of the first half year",
         [](TAutoObject& r) {
             Param(r, "SelectDate").Put("AsBoolean", true);
             Param(r, "DateFrom").Put("AsDate", Variant::FromDateTime(EncodeDate(2026, 1, 1)));
             Param(r, "DateTo").Put("AsDate", Variant::FromDateTime(EncodeDate(2026, 6, 30)));
         },
         "SELECT COUNT(*) FROM AR_IV WHERE DocDate BETWEEN '2026-01-01' AND '2026-06-30'"},
        {"agents as key lines",
         [](TAutoObject& r) {
             Param(r, "AllAgent").Put("AsBoolean", false);
             // Key lines are CRLF-terminated codes, one per line.
             Param(r, "AgentData").Put("AsBlob", "A01\r\nA03\r\n");
         },
         "SELECT COUNT(*) FROM AR_IV WHERE AGENT IN ('A01','A03')"},
        {"agents as a selection packet, unchecked rows left out",
         [&](TAutoObject& r) {
             Param(r, "AllAgent").Put("AsBoolean", false);
             Param(r, "AgentData").Put("AsBlob", selectionPacket);
         },
         "SELECT COUNT(*) FROM AR_IV WHERE AGENT IN ('A01','A03')"},
        {"one document",
         [&](TAutoObject& r) {
             Param(r, "AllDocument").Put("AsBoolean", false);
             // "SELECT 1" expects exactly one row, which holds because DocNo was just shown to be
             // unique.
             Param(r, "DocumentData").Put("AsBlob", firstDoc + "\r\n");
         },
         "SELECT 1"},
        {"a ticked frame with nothing chosen lists nothing",
         [](TAutoObject& r) { Param(r, "AllCurrency").Put("AsBoolean", false); }, "SELECT 0"},
        {"cancelled left out", [](TAutoObject& r) { Param(r, "IncludeCancelled").Put("AsBoolean", false); },
         "SELECT COUNT(*) FROM AR_IV WHERE Cancelled <> 'T'"},
        {"company category through the customer",
         [](TAutoObject& r) {
             Param(r, "AllCompanyCategory").Put("AsBoolean", false);
             // The category is not a column of the invoice: it is reached through the invoice's
             // customer CODE in AR_Customer.
             Param(r, "CompanyCategoryData").Put("AsBlob", "RETAIL\r\n");
         },
         "SELECT COUNT(*) FROM AR_IV WHERE CODE IN (SELECT CODE FROM AR_Customer WHERE "
         "CompanyCategory='RETAIL')"},
    };
    // SCOPED_TRACE labels any failure inside the loop with the case name.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TAutoObject rpt = CustomerInvoices(app);
        c.set(rpt);
        EXPECT_EQ(static_cast<int64_t>(Listing(rpt).rows.size()), Count(c.expectedCountSql));
    }
}

// Each report accepts only its own parameter names. An accepted name must take a boolean write
// without throwing; a rejected one must fail already at the lookup, with a message naming the
// report and the parameter.
TEST_F(THost, ReportsAcceptExactlyTheirParameters) {
    TAutoObject app = App();
    TAutoObject rpts = app.Get("RptObjects");
    struct TCase {
        const char* report;
        const char* param;
        bool accepted;
    };
    const std::vector<TCase> cases = {
        {"Customer.IV.RO", "AllPaymentMethod", true},
        {"Customer.IV.RO", "AllTariff", false},
        {"Sales.IV.RO", "AllTariff", true},
        {"Sales.IV.RO", "AllPaymentMethod", false},
        {"GL.CB.RO", "DocType", true},
        {"GL.CB.RO", "PaymentMethodData", true},
        {"GL.JE.RO", "AllDocAgent", true},
        {"Stock.AS.RO", "MasterStockGroupData", true},
        {"Stock.AS.RO", "AgentData", false},
        {"Stock.AS.RO", "AllDetailStockGroup", true},
        {"Stock.DS.RO", "AllMasterBatch", true},
        {"Stock.DS.RO", "AllBatch", false},
        {"Stock.Item.RO", "SelectCategory", true},
        {"Stock.Item.RO", "PrintNonStockControl", true},
        {"Stock.Item.RO", "DocumentData", false},
        {"Supplier.Invoice.RO", "CompanyData", true},
        {"Purchase.SC.RO", "AllBatch", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.report) + " " + c.param);
        TAutoObject rpt = rpts.Call("Find", {c.report});
        if (c.accepted)
            EXPECT_NO_THROW(Param(rpt, c.param).Put("AsBoolean", false));
        else
            EXPECT_EQ(ExpectError([&] { Param(rpt, c.param); }),
                      std::string(c.report) + " has no parameter '" + c.param + "'");
    }
    // An unknown report name fails in RptObjects.Find itself.
    EXPECT_EQ(ExpectError([&] { rpts.Call("Find", {"Customer.XX.RO"}); }),
              "Report object 'Customer.XX.RO' not found");
    // GL.CB.RO has not been calculated in this test, so reading its dataset's XMLData is refused.
    EXPECT_EQ(ExpectError(
                  [&] { rpts.Call("Find", {"GL.CB.RO"}).Get("DataSets").Call("Items", {0}).Get("XMLData"); }),
              "The report has not been calculated");
    // A broken packet in AgentData is accepted by the Put and only fails when CalculateReport
    // parses it. The message starts with the report and parameter names, and the rest, which comes
    // from the parser, is not compared.
    TAutoObject rpt = CustomerInvoices(app);
    Param(rpt, "AllAgent").Put("AsBoolean", false);
    Param(rpt, "AgentData").Put("AsBlob", "<DATAPACKET><broken");
    EXPECT_NE(ExpectError([&] { rpt.Call("CalculateReport"); }).find("Customer.IV.RO: parameter AgentData:"),
              std::string::npos);
}

// The cash book report narrowed to DocType PV lists only PV vouchers, and each voucher object
// finds only its own type even though both read GL_CB.
TEST_F(THost, CashBookReportAndObjectsKeepToTheirVoucherType) {
    TAutoObject app = App();
    TAutoObject rpt = app.Get("RptObjects").Call("Find", {"GL.CB.RO"});
    Param(rpt, "DocType").Put("AsString", "PV");
    TPacketView p = Listing(rpt);
    EXPECT_EQ(static_cast<int64_t>(p.rows.size()), Count("SELECT COUNT(*) FROM GL_CB WHERE DocType='PV'"));
    for (auto& r : p.rows)
        EXPECT_EQ(r["DocType"], "PV");
    // The lookups below need at least one PV row.
    ASSERT_FALSE(p.rows.empty());
    const std::string pvNo = p.rows[0]["DocNo"];
    // FindKeyByRef answers a null Variant when no record matches: the receipt object does not find
    // a payment voucher's number.
    EXPECT_TRUE(app.Get("BizObjects").Call("Find", {"GL_OR"}).Call("FindKeyByRef", {"DocNo", pvNo}).IsNull());
    TAutoObject pvKey = app.Get("BizObjects").Call("Find", {"GL_PV"}).Call("FindKeyByRef", {"DocNo", pvNo});
    // The key found by number through the voucher object equals the DocKey the report listed for
    // that row.
    EXPECT_EQ(pvKey.AsString(), p.rows[0]["DocKey"]);
    // The Fast Export listing of receipts not made from another document.
    TPacketView fast =
        ReadPacket(app.Get("DBManager")
                       .Call("Execute", {"SELECT Dockey, DocNo FROM GL_CB  WHERE DocDate BETWEEN "
                                         "'01 Jan 2026' AND '31 Dec 2026'  AND FROMDOCTYPE IS NULL AND "
                                         "DOCTYPE='OR'"})
                       .AsString());
    // The query spells the column "Dockey", yet the field comes back as "DocKey", in the schema's
    // spelling. The count below has no date range, so the two counts agree only when every such
    // receipt falls within the queried year.
    EXPECT_EQ(fast.fields, (std::vector<std::string>{"DocKey", "DocNo"}));
    EXPECT_EQ(static_cast<int64_t>(fast.rows.size()),
              Count("SELECT COUNT(*) FROM GL_CB WHERE FromDocType IS NULL AND DocType='OR'"));
}

// Opening one record by its key parameter, reading its packet, closing it, and the error for each
// kind of key that opens nothing.
TEST_F(THost, OneRecordRoad) {
    TAutoObject app = App();
    TAutoObject biz = app.Get("BizObjects").Call("Find", {"AR_IV"});
    // Reading XMLData before any Open fails with a message containing "no record is open".
    EXPECT_NE(ExpectError([&] { biz.Get("XMLData"); }).find("no record is open"), std::string::npos);
    Param(biz, "DocKey").Put("Value", "2");
    biz.Call("Open");
    const std::string first = biz.Get("XMLData").AsString();
    // Reading XMLData twice gives identical text, so a read does not change the open record.
    EXPECT_EQ(biz.Get("XMLData").AsString(), first);
    TPacketView p = ReadPacket(first);
    ASSERT_EQ(p.rows.size(), 1u);
    EXPECT_EQ(p.rows[0]["DocKey"], "2");
    // The detail lines travel as a nested dataset in the last field, cdsDocDetail, and its row
    // count equals the invoice's detail lines in AR_IVDTL.
    EXPECT_EQ(p.fields.back(), "cdsDocDetail");
    EXPECT_EQ(static_cast<int64_t>(p.nestedRows[0]), Count("SELECT COUNT(*) FROM AR_IVDTL WHERE DocKey=2"));
    EXPECT_EQ(p.rows[0]["DocDate"].size(), 8u); // yyyymmdd
    biz.Call("Close");
    // After Close, XMLData fails again as an EOleException.
    EXPECT_THROW(biz.Get("XMLData"), EOleException);
    // A master opens by its code; a stock item by key or code.
    TAutoObject agent = app.Get("BizObjects").Call("Find", {"Agent"});
    // A master object such as Agent opens by its Code parameter.
    Param(agent, "Code").Put("Value", "A02");
    agent.Call("Open");
    EXPECT_EQ(ReadPacket(agent.Get("XMLData").AsString()).rows[0]["DESCRIPTION"], "Bernard Lim");
    TAutoObject item = app.Get("BizObjects").Call("Find", {"ST_ITEM"});
    // With DocKey emptied, the stock item opens by Code and yields key 7. An empty DocKey on
    // AR_IV, in the first bad case below, is an error instead.
    Param(item, "DocKey").Put("Value", "");
    Param(item, "Code").Put("Value", "ABC/1");
    item.Call("Open");
    EXPECT_EQ(ReadPacket(item.Get("XMLData").AsString()).rows[0]["DocKey"], "7");
    // An empty key, a key that is not a number and a key with no row each fail with their own
    // message prefixed by the object name. The object is the AR_IV one opened above.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"", "AR_IV: parameter DocKey is empty, no record to open"},
        {"abc", "AR_IV: DocKey 'abc' is not a number"},
        {"999999", "AR_IV: no record with DocKey '999999'"}};
    for (const auto& [key, message] : bad) {
        Param(biz, "DocKey").Put("Value", key);
        EXPECT_EQ(ExpectError([&] { biz.Call("Open"); }), message);
    }
}

// The sales and purchase documents that post to a customer or supplier ledger are that ledger's
// documents too: its object opens them by key and finds them by number, and a mark it saves is
// the posted document's own. The ledger's own documents stay apart from them.
TEST_F(THost, PostedDocumentsAreTheirLedgersDocumentsToo) {
    // Each pair maps a posted-document object to the ledger object that also serves it; SL_IV and
    // SL_CS both post to AR_IV, and PH_PI and PH_CP both to AP_PI.
    TAutoObject app = App();
    const std::pair<std::string, std::string> pairs[] = {
        {"SL_IV", "AR_IV"}, {"SL_CS", "AR_IV"}, {"SL_DN", "AR_DN"}, {"SL_CN", "AR_CN"},
        {"PH_PI", "AP_PI"}, {"PH_CP", "AP_PI"}, {"PH_SD", "AP_SD"}, {"PH_SC", "AP_SC"}};
    for (const auto& [posted, ledger] : pairs) {
        SCOPED_TRACE(posted);
        // Precondition: no posted document shares a key or a number with a ledger document, so
        // each lookup below can match in one table only.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM " + posted + " WHERE DocKey IN (SELECT DocKey FROM " + ledger +
                        ") OR DocNo IN (SELECT DocNo FROM " + ledger + ")"),
                  0);
        TAutoObject led = app.Get("BizObjects").Call("Find", {ledger});
        TAutoObject own = app.Get("BizObjects").Call("Find", {posted});
        // The keys come in ascending order, so keys[0] and keys[1] are the two lowest.
        const std::vector<std::string> keys = Column("SELECT DocKey FROM " + posted + " ORDER BY DocKey");
        ASSERT_FALSE(keys.empty());
        for (const std::string& key : keys) {
            Param(led, "DocKey").Put("Value", key);
            led.Call("Open");
            Param(own, "DocKey").Put("Value", key);
            own.Call("Open");
            // Opened through the ledger object, a posted document gives exactly the packet its own
            // object gives.
            EXPECT_EQ(led.Get("XMLData").AsString(), own.Get("XMLData").AsString()) << key;
        }
        // The posted document's number is found through the ledger object and maps back to its
        // key.
        const std::string number = Column("SELECT DocNo FROM " + posted + " WHERE DocKey = " + keys[1])[0];
        EXPECT_EQ(VarToStr(led.Call("FindKeyByRef", {"DocNo", number})), keys[1]);

        Param(led, "DocKey").Put("Value", keys[0]);
        led.Call("Open");
        // Edit, a field write and Save through the ledger object. The mark has to land in the
        // posted table, and the ledger table must hold no row marked X.
        led.Call("Edit");
        led.Get("DataSets")
            .Call("Find", {"MainDataSet"})
            .Call("FindField", {"UDF_Exported"})
            .Put("AsString", "X");
        led.Call("Save");
        EXPECT_EQ(Column("SELECT UDF_Exported FROM " + posted + " WHERE DocKey = " + keys[0]),
                  std::vector<std::string>{"X"});
        EXPECT_EQ(Count("SELECT COUNT(*) FROM " + ledger + " WHERE UDF_Exported = 'X'"), 0);

        // The ledger's own documents open as before; the posted family does not reach them.
        const std::string ledgerKey = Column("SELECT MIN(DocKey) FROM " + ledger)[0];
        Param(led, "DocKey").Put("Value", ledgerKey);
        led.Call("Open");
        EXPECT_EQ(ReadPacket(led.Get("XMLData").AsString()).rows.at(0)["DocNo"],
                  Column("SELECT DocNo FROM " + ledger + " WHERE DocKey = " + ledgerKey)[0]);
        Param(own, "DocKey").Put("Value", ledgerKey);
        EXPECT_EQ(ExpectError([&] { own.Call("Open"); }),
                  posted + ": no record with DocKey '" + ledgerKey + "'");
    }
}

// Marks are made only in edit mode, Cancel and a new Open drop an unsaved edit, a saved mark is
// read by a second client and by direct SQL, and the length check counts characters.
TEST_F(THost, MarkingIsSeenByAnotherClient) {
    TAutoObject a = App();
    TAutoObject biz = a.Get("BizObjects").Call("Find", {"SL_IV"});
    // The main dataset is taken before the record is opened and follows it.
    TAutoObject main = biz.Get("DataSets").Call("Find", {"MainDataSet"});
    // The first SL_IV document by key; its number is then turned back into the key through
    // FindKeyByRef.
    const std::string number = Column("SELECT DocNo FROM SL_IV ORDER BY DocKey LIMIT 1").at(0);
    Variant key = biz.Call("FindKeyByRef", {"DocNo", number});
    ASSERT_FALSE(key.IsNull());
    Param(biz, "DocKey").Put("Value", VarToStr(key));
    biz.Call("Open");
    // A field write before Edit is refused with this message.
    EXPECT_EQ(ExpectError([&] { main.Call("FindField", {"UDF_Exported"}).Put("AsString", "T"); }),
              "Dataset not in edit or insert mode");
    biz.Call("Edit");
    // Field names are found without regard to case.
    main.Call("FindField", {"udf_exported"}).Put("AsString", "X");
    biz.Call("Cancel"); // drops the edit and leaves edit mode
    EXPECT_NE(main.Call("FindField", {"UDF_Exported"}).Get("AsString").AsString(), "X");
    // After Cancel, the dataset is out of edit mode again, so a write throws.
    EXPECT_THROW(main.Call("FindField", {"UDF_Exported"}).Put("AsString", "X"), EOleException);
    biz.Call("Edit");
    main.Call("FindField", {"UDF_Exported"}).Put("AsString", "X");
    biz.Call("Open"); // replaces the unsaved edit
    EXPECT_NE(main.Call("FindField", {"UDF_Exported"}).Get("AsString").AsString(), "X");
    biz.Call("Edit");
    main.Call("FindField", {"UDF_Exported"}).Put("AsString", "T");
    // Save keeps the dataset on the saved value.
    biz.Call("Save");
    EXPECT_EQ(main.Call("FindField", {"UDF_Exported"}).Get("AsString").AsString(), "T");

    // A second application reads the same record through Select with a field list, a condition on
    // the quoted number, and an order; it must see the saved mark.
    TAutoObject b = App();
    TPacketView seen = ReadPacket(
        b.Get("BizObjects")
            .Call("Find", {"SL_IV"})
            .Call("Select", {"DocNo,UDF_Exported", "DocNo=" + QuotedStr(number), "DocNo", "SX", "", ""})
            .AsString());
    ASSERT_EQ(seen.rows.size(), 1u);
    EXPECT_EQ(seen.rows[0]["UDF_Exported"], "T");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SL_IV WHERE DocNo=" + QuotedStr(number) + " AND UDF_Exported='T'"),
              1);

    // Another program writes elsewhere: the saved record is still the one held, so the next save
    // of it is no change of another program's.
    Exec("UPDATE SY_PROFILE SET Remark = Remark || ''");
    // A value the column cannot hold is refused and nothing is written.
    biz.Call("Edit");
    // The value is longer than the column's width of 1, so Save is refused and the stored mark
    // stays "T". The dataset stays in edit mode after the refusal, which is why the next write
    // needs no Edit first.
    main.Call("FindField", {"UDF_Exported"}).Put("AsString", "TOO LONG");
    EXPECT_NE(ExpectError([&] { biz.Call("Save"); }).find("longer than 1"), std::string::npos);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SL_IV WHERE DocNo=" + QuotedStr(number) + " AND UDF_Exported='T'"),
              1);
    // Two bytes that form one character are within the width of 1, so the limit counts characters,
    // not bytes.
    main.Call("FindField", {"UDF_Exported"}).Put("AsString", "\xC3\x9C"); // one character, two bytes
    EXPECT_NO_THROW(biz.Call("Save"));
    EXPECT_EQ(
        Count("SELECT COUNT(*) FROM SL_IV WHERE DocNo=" + QuotedStr(number) + " AND UDF_Exported='\xC3\x9C'"),
        1);
    // Looking up an unknown field fails with a message that names it.
    EXPECT_NE(
        ExpectError([&] { main.Call("FindField", {"NoSuchField"}); }).find("field 'NoSuchField' not found"),
        std::string::npos);
}

// Save is refused when another program changed the header, changed or deleted a detail line, or
// deleted the record after it was opened; it goes through when the record is opened after the
// change.
TEST_F(THost, SaveRefusesARecordAnotherProgramChangedSinceItWasOpened) {
    TAutoObject biz = App().Get("BizObjects").Call("Find", {"SL_IV"});
    TAutoObject main = biz.Get("DataSets").Call("Find", {"MainDataSet"});
    const std::vector<std::string> keys = Column("SELECT DocKey FROM SL_IV ORDER BY DocKey");
    // Every mark starts as F, so a count of T marks on a key tells whether that Save wrote.
    Exec("UPDATE SL_IV SET UDF_Exported = 'F'");
    struct TCase {
        const char* change; // the record's key follows; empty: none
        bool refused;
    } cases[] = {
        {"UPDATE SL_IV SET DocAmt = 999999.99, DESCRIPTION = 'CHANGED' WHERE DocKey = ", true},
        {"UPDATE SL_IVDTL SET DESCRIPTION = 'CHANGED' WHERE DocKey = ", true},
        {"DELETE FROM SL_IVDTL WHERE DocKey = ", true},
        {"DELETE FROM SL_IV WHERE DocKey = ", true},
        // The first record again, opened as the other program left it.
        {"", false},
    };
    // The four changing cases each need a key of their own.
    ASSERT_GE(keys.size(), std::size(cases) - 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.change);
        // Cases 0 to 3 take keys 0 to 3; the last case, i = 4, takes 4 % 4 = 0, the first key
        // again, after its header was changed in case 0.
        const std::string& key = keys[i % (std::size(cases) - 1)];
        Param(biz, "DocKey").Put("Value", key);
        biz.Call("Open");
        // The change is made after Open and Edit, so Save has to compare with the record as it was
        // when it was opened.
        biz.Call("Edit");
        main.Call("FindField", {"UDF_Exported"}).Put("AsString", "T");
        // The header's amount and description before the change, compared below with what stands
        // after the refused save.
        const std::string before = Column("SELECT DocAmt || DESCRIPTION FROM SL_IV WHERE DocKey = " + key)[0];
        // An empty change string means the record is saved untouched.
        if (*c.change)
            Exec(c.change + key);
        const std::string marked = "SELECT COUNT(*) FROM SL_IV WHERE UDF_Exported = 'T' AND DocKey = " + key;
        if (!c.refused) {
            biz.Call("Save");
            EXPECT_EQ(Count(marked), 1);
            continue;
        }
        // Refused with a message naming the object, and the mark is not written.
        EXPECT_EQ(ExpectError([&] { biz.Call("Save"); }),
                  "SL_IV: the record was changed by another program since it was opened");
        EXPECT_EQ(Count(marked), 0);
        // The other program's change stands, and the company is free for the next writer.
        Exec("UPDATE SL_IV SET CODE = CODE WHERE DocKey = " + key);
        // Only the first case changes the header's amount and description; there they must still
        // differ from the snapshot.
        if (std::string(c.change).find("SET DocAmt") != std::string::npos) {
            EXPECT_NE(Column("SELECT DocAmt || DESCRIPTION FROM SL_IV WHERE DocKey = " + key)[0], before);
        }
    }

    // Another client of this process, which shares the connection, changes it the same way.
    Param(biz, "DocKey").Put("Value", keys[1]);
    // The record is reopened and marked by the first client, then the second client, made in the
    // same process, opens, changes and saves it first.
    biz.Call("Open");
    biz.Call("Edit");
    main.Call("FindField", {"UDF_Exported"}).Put("AsString", "T");
    TAutoObject other = App().Get("BizObjects").Call("Find", {"SL_IV"});
    Param(other, "DocKey").Put("Value", keys[1]);
    other.Call("Open");
    other.Call("Edit");
    other.Get("DataSets")
        .Call("Find", {"MainDataSet"})
        .Call("FindField", {"DESCRIPTION"})
        .Put("AsString", "MINE");
    other.Call("Save");
    // The first client's save is refused even though the change came from the same process. The
    // stored row keeps the other client's description and the F mark, so the first client's T was
    // never written.
    EXPECT_EQ(ExpectError([&] { biz.Call("Save"); }),
              "SL_IV: the record was changed by another program since it was opened");
    EXPECT_EQ(Column("SELECT DESCRIPTION || UDF_Exported FROM SL_IV WHERE DocKey = " + keys[1]),
              std::vector<std::string>{"MINEF"});
}

// Statements handed out from the cache for the same SQL while one is still stepping must be
// distinct, and the cache is exercised twice so that statements returned at the end of a round are
// used again.
TEST_F(THost, ACachedStatementIsNeverSharedWhileInUseAndComesBackReset) {
    std::shared_ptr<TCompanyDatabase> db = TCompanyDatabase::Open(db_);
    const std::vector<std::string> keys = Column("SELECT DocKey FROM SL_IV ORDER BY DocKey");
    const std::vector<std::string> numbers = Column("SELECT DocNo FROM SL_IV ORDER BY DocKey");
    ASSERT_GE(keys.size(), 2u);
    const std::string sql = "SELECT DocNo FROM SL_IV WHERE DocKey = ?";
    for (int round = 0; round < 2; ++round) {
        // The outer statement is still on its row when the inner one is prepared from the same
        // text; if both shared one statement, the inner bind and step would move the outer one off
        // its row.
        TStatement outer = db->PrepareCached(sql);
        outer.Bind(1, StrToInt64(keys[0]));
        ASSERT_TRUE(outer.Step());
        TStatement inner = db->PrepareCached(sql);
        inner.Bind(1, StrToInt64(keys[1]));
        ASSERT_TRUE(inner.Step());
        // Each statement still reads the number of its own key after both have stepped.
        EXPECT_EQ(outer.Text(0), numbers[0]);
        EXPECT_EQ(inner.Text(0), numbers[1]);
    }
    // Without its last bindings: a null key finds nothing.
    EXPECT_FALSE(db->PrepareCached(sql).Step());
}

// Select returns exactly the requested columns in the schema's spelling, filters by the condition,
// and rejects unknown field names.
TEST_F(THost, SelectAnswersTheRequestedColumns) {
    TAutoObject app = App();
    TAutoObject agents = app.Get("BizObjects").Call("Find", {"Agent"});
    TPacketView p = ReadPacket(
        agents.Call("Select", {"Code,Description", "ISACTIVE='T'", "Code", "SX", "", ""}).AsString());
    // The names come back in the schema's spelling, not the caller's: upper case here, mixed case
    // for the currency rates.
    EXPECT_EQ(p.fields, (std::vector<std::string>{"CODE", "DESCRIPTION"}));
    EXPECT_EQ(static_cast<int64_t>(p.rows.size()), Count("SELECT COUNT(*) FROM Agent WHERE ISACTIVE='T'"));
    TPacketView cur = ReadPacket(
        app.Get("BizObjects")
            .Call("Find", {"Currency"})
            .Call("Select", {"Code,Description,Symbol,BuyingRate,SellingRate", "", "Code", "SX", "", ""})
            .AsString());
    EXPECT_EQ(cur.fields,
              (std::vector<std::string>{"CODE", "DESCRIPTION", "SYMBOL", "BuyingRate", "SellingRate"}));
    // Dates in conditions are US-English texts and compare as dates, not as text.
    TAutoObject inv = app.Get("BizObjects").Call("Find", {"AR_IV"});
    // The field list has spaces after commas, and the condition has English date texts and a
    // trailing space; the count must equal the ISO-date count made directly.
    TPacketView feb = ReadPacket(
        inv.Call("Select", {"DocNo,Code, DocDate, DocAmt", "DocDate BETWEEN '01 Feb 2026' AND '30 Sep 2026' ",
                            "DocNo", "SX", "", ""})
            .AsString());
    EXPECT_EQ(static_cast<int64_t>(feb.rows.size()),
              Count("SELECT COUNT(*) FROM AR_IV WHERE DocDate BETWEEN '2026-02-01' AND '2026-09-30'"));
    for (auto& r : feb.rows) {
        // Packet dates are fixed-width yyyymmdd text, so string comparison orders them as dates.
        EXPECT_GE(r["DocDate"], "20260201");
        EXPECT_LE(r["DocDate"], "20260930");
    }
    TPacketView customers =
        ReadPacket(app.Get("BizObjects")
                       .Call("Find", {"AR_Customer"})
                       .Call("Select", {"Code,CompanyName,CurrencyCode", "Status NOT IN ('I', 'S') ", "Code",
                                        "SX", "", ""})
                       .AsString());
    EXPECT_EQ(static_cast<int64_t>(customers.rows.size()),
              Count("SELECT COUNT(*) FROM AR_Customer WHERE Status NOT IN ('I','S')"));
    // A call with only three arguments is accepted by Select; the unknown field fails with a
    // message naming the object.
    EXPECT_EQ(ExpectError([&] {
                  agents.Call("Select", {"Code,Nonsense", "", "Code"});
              }),
              "Agent has no field 'Nonsense'");
}

TEST_F(THost, CallerSqlRunsOnlyAsOneReadingStatement) {
    TAutoObject app = App();
    TAutoObject db = app.Get("DBManager");
    const int64_t agents = Count("SELECT COUNT(*) FROM Agent");
    // The file ATTACH would create; its absence at the end shows the refused ATTACH never ran.
    const std::string attached = dir_ + "/other.db";
    struct TCase {
        std::string sql;
        std::string message;
    };
    // Each statement must be refused with exactly its message. Only spaces count as empty SQL.
    const std::vector<TCase> cases = {
        {"DELETE FROM Agent", "Only reading statements are allowed"},
        {"UPDATE Agent SET DESCRIPTION='x'", "Only reading statements are allowed"},
        {"SELECT * FROM Agent; DELETE FROM Agent", "Only a single SQL statement is allowed"},
        {"SELECT 1; SELECT 2", "Only a single SQL statement is allowed"},
        {"ATTACH '" + attached + "' AS other", "Only reading statements are allowed"},
        {"PRAGMA writable_schema=1", "Only reading statements are allowed"},
        {"BEGIN", "Only reading statements are allowed"},
        {"CREATE TABLE x(a)", "Only reading statements are allowed"},
        {"   ", "Empty SQL statement"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(ExpectError([&] { db.Call("Execute", {c.sql}); }), c.message);
    }
    // A misspelt keyword fails with a message that only starts with "Invalid SQL".
    EXPECT_NE(ExpectError([&] { db.Call("Execute", {"SELEKT 1"}); }).find("Invalid SQL"), std::string::npos);
    // Conditions that try to close the Select's statement and add another must fail either as
    // invalid SQL or as more than one statement.
    for (const char* condition : {"1=1; DROP TABLE Agent", "1=1) ; DROP TABLE Agent; SELECT (1"}) {
        SCOPED_TRACE(condition);
        std::string message = ExpectError([&] {
            app.Get("BizObjects").Call("Find", {"Agent"}).Call("Select", {"Code", condition, "Code"});
        });
        // rfind with position 0 tests whether the message starts with "Invalid SQL".
        EXPECT_TRUE(message.rfind("Invalid SQL", 0) == 0 ||
                    message == "Only a single SQL statement is allowed")
            << message;
    }
    // The Agent table keeps every row, so none of the refused statements wrote.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Agent"), agents);
    EXPECT_FALSE(std::filesystem::exists(attached));
    // A trailing semicolon followed by spaces still counts as one statement.
    EXPECT_NO_THROW(db.Call("Execute", {"SELECT Code FROM Agent;  "}));
}

// Object, member and table names are matched without regard to case.
TEST_F(THost, NamesAreFoundWithoutRegardToCase) {
    TAutoObject app = App();
    TAutoObject objs = app.Get("bizobjects");
    // Find returns the same dispatch for names that differ only in case, so both names reach one
    // object.
    EXPECT_EQ(objs.Call("find", {"st_item"}).Dispatch(), objs.Call("Find", {"ST_Item"}).Dispatch());
    EXPECT_EQ(objs.Call("Find", {"AR_CUSTOMER"}).Dispatch(), objs.Call("Find", {"AR_Customer"}).Dispatch());
    EXPECT_NO_THROW(app.Get("RPTOBJECTS").Call("FIND", {"customer.iv.ro"}));
    TPacketView p =
        ReadPacket(app.Get("DBManager").Call("Execute", {"select code from st_item_matrix"}).AsString());
    EXPECT_EQ(p.fields, std::vector<std::string>{"CODE"});
    EXPECT_EQ(p.rows.size(), 5u);
    EXPECT_EQ(ExpectError([&] { objs.Call("Find", {"NoSuchThing"}); }),
              "Business object 'NoSuchThing' not found");
    // An unknown method on the application fails with a message naming it.
    EXPECT_EQ(ExpectError([&] { app.Call("Quit"); }), "Method 'Quit' not supported by automation object");
}

// The process-wide diagnostics record every member call with its arguments, make a chosen call
// fail, and can spoil the XML the host gives.
TEST_F(THost, CallLogAndInjectedFaults) {
    THostDiagnostics& diag = THostDiagnostics::Instance();
    // Logging is on before App(), so the log starts with the first member reached from the
    // application.
    diag.SetLogging(true);
    TAutoObject app = App();
    TAutoObject biz = app.Get("BizObjects").Call("Find", {"AR_PM"});
    Param(biz, "DocKey").Put("Value", "1");
    // Only the second Open fails: the first and third calls below succeed, and the second throws
    // the given message as an EOleException.
    diag.FailOn("BizObject.Open", 2, "The server is busy");
    biz.Call("Open");
    try {
        biz.Call("Open");
        ADD_FAILURE();
    } catch (const EOleException& e) {
        EXPECT_EQ(e.Message(), "The server is busy");
    }
    biz.Call("Open");
    biz.Get("XMLData");
    std::vector<std::string> members;
    for (const THostCall& c : diag.Calls())
        members.push_back(c.member);
    // Members are logged as object and member names in call order, including the failed Open.
    // Property reads and writes, such as reaching Params and writing Value, are logged like method
    // calls.
    EXPECT_EQ(members, (std::vector<std::string>{"BizApp.BizObjects", "BizObjects.Find", "BizObject.Params",
                                                 "Params.Find", "Param.Value", "BizObject.Open",
                                                 "BizObject.Open", "BizObject.Open", "BizObject.XMLData"}));
    // Arguments are logged as strings: the first Find received the object name and the first Value
    // write the key.
    EXPECT_EQ(diag.CallsOf("Find")[0].args, std::vector<std::string>{"AR_PM"});
    EXPECT_EQ(diag.CallsOf("Value")[0].args, std::vector<std::string>{"1"});

    // With malformed XML switched on, both a record packet and an Execute answer are text the XML
    // parser cannot load; switching it off gives a readable packet again.
    diag.SetMalformedXml(true);
    for (const std::string& text :
         {biz.Get("XMLData").AsString(),
          app.Get("DBManager").Call("Execute", {"SELECT * FROM SY_PROFILE"}).AsString()}) {
        pugi::xml_document doc;
        EXPECT_FALSE(doc.load_string(text.c_str()));
    }
    diag.SetMalformedXml(false);
    EXPECT_TRUE(ReadPacket(biz.Get("XMLData").AsString()).rows.size() == 1);
}

// Every kind of path that is no usable company is reported with its own message when the host
// starts, and a locked company opens with the other program's data once that program commits.
TEST(HostSettings, CompanyFileProblemsAreReported) {
    TTempFolder folder("qxhost");
    const std::string dir = folder.Path();
    const std::string junk = dir + "/junk.db";
    // Plain text long enough to be read where a database header is expected.
    FILE* f = fopen(junk.c_str(), "w");
    fputs("this is not a database, just some bytes that are long enough to be read as a header", f);
    fclose(f);
    // Another program's database: a sound file without a company in it.
    const std::string other = dir + "/other.db";
    sqlite3* db = nullptr;
    // A sound SQLite file with a table of its own but no SY_PROFILE.
    ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE Notes (Line TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    const std::string company = dir + "/company.db";
    TDemoCompany::Create(company, {.seed = 7, .documents = 8, .year = 2026});
    // A company cut short after its first page: its tables cannot be read.
    const std::string damaged = dir + "/damaged.db";
    // The copy is cut down to 4096 bytes, so its schema may still be read but its tables cannot.
    std::filesystem::copy_file(company, damaged);
    std::filesystem::resize_file(damaged, 4096);
    // Another program holds the company in an exclusive transaction while the host opens it.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(company.c_str(), &holder), SQLITE_OK);
    // BEGIN EXCLUSIVE holds the company's lock until the COMMIT below, and the update is what the
    // host must see once it can open the company.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE; UPDATE SY_PROFILE SET Remark = 'held elsewhere'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(holder);
    // What else may stand at the path: a folder, reached also through a link, and a named pipe.
    const std::string folderDb = dir + "/folder.db", linkDb = dir + "/link.db", pipeDb = dir + "/pipe.db";
    std::filesystem::create_directory(folderDb);
    std::filesystem::create_directory_symlink(folderDb, linkDb);
    // A named pipe at the company path, readable and writable only by its owner.
    ASSERT_EQ(mkfifo(pipeDb.c_str(), 0600), 0);
    struct TCase {
        std::string path;
        std::string start;
    };
    // Each path must make CreateBizApp fail with exactly this message. The link case is called a
    // folder because the check follows the link.
    for (const TCase& c :
         {TCase{dir + "/missing.db", "Company database not found: " + dir + "/missing.db"},
          TCase{folderDb, "Company database " + folderDb + " is a folder, not a regular file"},
          TCase{linkDb, "Company database " + linkDb + " is a folder, not a regular file"},
          TCase{"/dev/null", "Company database /dev/null is a device, not a regular file"},
          TCase{pipeDb, "Company database " + pipeDb + " is a named pipe, not a regular file"},
          TCase{junk, "Not a company database: " + junk + " (file is not a database)"},
          TCase{other, "Not a company database: " + other + " (no such table: SY_PROFILE)"},
          TCase{damaged, "Could not open company database " + damaged + ": database disk image is malformed"},
          TCase{company, "Company database " + company +
                             " is locked: another program is using it. Try again when that program has "
                             "finished with it."}}) {
        SCOPED_TRACE(c.path);
        THostSettings s;
        s.companyDatabase = c.path;
        SetHostSettings(s);
        EXPECT_EQ(ExpectError([] { CreateBizApp(); }), c.start);
    }
    // The failed open did not create the missing file.
    EXPECT_FALSE(std::filesystem::exists(dir + "/missing.db"));
    // Once the other program has finished, the company opens with what it wrote.
    ASSERT_EQ(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(holder);
    TAutoObject app = CreateBizApp();
    TPacketView profile =
        ReadPacket(app.Get("DBManager").Call("Execute", {"SELECT Remark FROM SY_PROFILE"}).AsString());
    ASSERT_EQ(profile.rows.size(), 1u);
    EXPECT_EQ(profile.rows[0]["Remark"], "held elsewhere");
    // Host settings are process-wide, so they are put back before the next test.
    ResetHostSettings();
}

// What starting the host says to another user, from a child process that takes that user's ids
// (it need not, where they are the tests' own): "opened" where it opens the company.
std::string OpenAsUser(uid_t user, gid_t group) {
    // The child reports through this pipe what the host said when it opened.
    int fds[2];
    if (::pipe(fds) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    // The child changes its ids only when its effective user differs from the target. Groups and
    // gid go first, because after setuid to a non-root user they could no longer be changed.
    if (pid == 0) {
        ::close(fds[0]);
        std::string said;
        if (::geteuid() != user &&
            (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0)) {
            said = std::string("could not take the user's ids: ") + std::strerror(errno);
        } else {
            try {
                // The host starts in the child, under the child's ids.
                CreateBizApp();
                said = "opened";
            } catch (const Exception& e) {
                said = e.Message();
            }
        }
        // The child exits with 0 only when it wrote its whole message; _exit ends it without
        // running the parent's exit handlers or flushing stdio buffers it inherited.
        const ssize_t written = ::write(fds[1], said.data(), said.size());
        ::_exit(written == static_cast<ssize_t>(said.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    // The read loop ends at end of file, which comes because the parent closed its own write end
    // before reading and the child's write end closes when it exits.
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that failed to write or died is a test failure, shown with whatever it managed to
    // say.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
    return said;
}

// The company's journal files are made beside the file it leads to: a folder that takes no new file
// for the user is named as the cause at the start, whatever SQLite answers there, whether the
// company was left in WAL mode (it cannot even be read) or with a rollback journal (its marks could
// not be saved), and also where a link in a folder the user may write leads to it. A file that is
// no company is still called so. The user owns the company and root its folder (mode 755): where
// the tests run as root, the host runs as "nobody". A file system mounted read-only takes no file
// from root either, where the tests may mount one.
TEST(HostSettings, ACompanyInAFolderThatTakesNoFileNamesTheFolder) {
    namespace fs = std::filesystem;
    TTempFolder temp("qxhost");
    // As root, the host is run as id 65534 and the company given to that user; otherwise the
    // tests' own ids are used.
    const bool root = ::geteuid() == 0;
    const uid_t user = root ? 65534 : ::geteuid();
    const gid_t group = root ? 65534 : ::getegid();
    // The temporary folder gets mode 755, so only its owner may create files in it.
    fs::permissions(temp.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    // The canonical path is what the host's messages name, so expected messages are built from it.
    const std::string top = fs::canonical(temp.Path()).string();
    // Handed to the user below, so links made in it sit in a folder the user may write.
    const std::string links = top + "/links"; // the user's own folder
    fs::create_directory(links);
    ASSERT_EQ(::chown(links.c_str(), user, group), 0) << std::strerror(errno);
    struct {
        const char* what;
        const char* journalMode; // nullptr: no database at all
        bool throughLink;
        bool readOnlyMount = false; // opened by the tests' own user
    } cases[] = {
        {"left in WAL mode", "WAL", false},
        {"left with a rollback journal", "DELETE", false},
        {"left in WAL mode, through a link", "WAL", true},
        {"left with a rollback journal, through a link", "DELETE", true},
        {"not a database", nullptr, false},
        {"left in WAL mode, on a read-only file system", "WAL", false, true},
        {"left with a rollback journal, on a read-only file system", "DELETE", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case's index, taken from its address in the array, names its folder and link, for
        // example "2" for the third case.
        const std::string dir = top + "/" + std::to_string(&c - cases);
        fs::create_directory(dir);
        const std::string company = dir + "/company.db";
        // The journal mode set here stays in the company file after closing, so the host meets a
        // company left in WAL mode or with a rollback journal.
        if (c.journalMode) {
            TDemoCompany::Create(company, {.seed = 3, .documents = 4, .year = 2026});
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(company.c_str(), &db), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(db, (std::string("PRAGMA journal_mode=") + c.journalMode).c_str(), nullptr,
                                   nullptr, nullptr),
                      SQLITE_OK);
            sqlite3_close(db);
        } else {
            WriteFileBytes(company,
                           "this is not a database, just some bytes that are long enough to be a header");
        }
        // Only the company file is left in the folder, so no journal or WAL file from the setup is
        // there when the host opens it.
        ASSERT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
            << "no journal left";
        std::optional<TReadOnlyFolder> mounted;
        if (c.readOnlyMount) {
            mounted.emplace(dir, true);
            // When the read-only mount cannot be made here, the case is skipped with the reason
            // printed.
            if (!mounted->Ready()) {
                std::printf("Skipped %s: %s.\n", c.what, mounted->Why().c_str());
                continue;
            }
        } else {
            // The user owns the company. When the tests are not root, the folder also loses its
            // write bits, so even its owner cannot add a file; as root it stays root's 755 folder,
            // which the other user cannot write.
            ASSERT_EQ(::chown(company.c_str(), user, group), 0) << std::strerror(errno);
            if (!root)
                fs::permissions(dir,
                                fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                                fs::perm_options::remove);
        }
        // Through a link, the host is given a path in the user's own folder that leads to the
        // company.
        const std::string opened = c.throughLink ? links + "/" + std::to_string(&c - cases) + ".db" : company;
        if (c.throughLink)
            fs::create_symlink(company, opened);
        THostSettings s;
        s.companyDatabase = opened;
        SetHostSettings(s);
        // With a link, the message names the link and the company it leads to before the folder.
        const std::string leadsTo =
            c.throughLink ? ": it leads to " + company + ", whose folder " : ": its folder ";
        // The cause is the mount's own text for a read-only file system, otherwise the text for a
        // permission error.
        const std::string cause = mounted ? mounted->Cause() : "Permission denied";
        // On a read-only mount the tests' own user opens the company; otherwise the company's
        // owner opens it. A file that is no database must still be called that, whatever the
        // folder allows.
        EXPECT_EQ(mounted ? OpenAsUser(::geteuid(), ::getegid()) : OpenAsUser(user, group),
                  c.journalMode
                      ? "Could not open company database " + opened + leadsTo + dir + " takes no new file (" +
                            cause + "), and the company's journal files are kept beside it."
                      : "Not a company database: " + company + " (file is not a database)");
        ResetHostSettings();
    }
}

// Settings from the environment are read by variable name and rejected with messages giving the
// allowed forms, and the demo database's default place follows XDG_DATA_HOME or else HOME.
TEST(HostSettings, EnvironmentIsReadAndCheckedByName) {
    // The host's variables are unset first, so each case sees only the one variable it sets.
    TEnvGuard noDb("QX_COMPANY_DB", nullptr), noBuild("QX_HOST_BUILDNO", nullptr),
        noLogout("QX_HOST_LOGGED_OUT", nullptr), noDocs("QX_DEMO_DOCUMENTS", nullptr),
        noSeed("QX_DEMO_SEED", nullptr);
    struct TCase {
        const char* var;
        const char* value;
        std::string error; // empty: accepted
    };
    // An empty error means the value is accepted; "yes" counts as logged out, and a document count
    // above 1000000 is refused.
    const std::vector<TCase> cases = {
        {"QX_HOST_BUILDNO", "812", ""},
        {"QX_HOST_BUILDNO", "many",
         "Setting QX_HOST_BUILDNO must be a whole number from 0 to 1000000, not \"many\""},
        {"QX_HOST_LOGGED_OUT", "yes", ""},
        {"QX_HOST_LOGGED_OUT", "maybe",
         "Setting QX_HOST_LOGGED_OUT must be 1/0, true/false or yes/no, not \"maybe\""},
        {"QX_DEMO_DOCUMENTS", "2000000",
         "Setting QX_DEMO_DOCUMENTS must be a whole number from 0 to 1000000, not \"2000000\""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.var) + "=" + c.value);
        // Set only for this iteration, so the next case starts without it.
        TEnvGuard set(c.var, c.value);
        if (c.error.empty()) {
            THostSettings s = THostSettings::FromEnvironment();
            if (std::string(c.var) == "QX_HOST_BUILDNO")
                EXPECT_EQ(s.buildNo, 812);
            else
                EXPECT_TRUE(s.loggedOut);
        } else {
            EXPECT_EQ(ExpectError([] { THostSettings::FromEnvironment(); }), c.error);
        }
    }
    // With no variable left set, the build number is 776.
    EXPECT_EQ(THostSettings::FromEnvironment().buildNo, 776);
    {
        TEnvGuard data("XDG_DATA_HOME", "/nonexistent-data");
        // With XDG_DATA_HOME set, the default demo database lies in a folder under it.
        EXPECT_EQ(THostSettings::DefaultDemoDatabase(), "/nonexistent-data/quorvel-export/DemoCompany.db");
    }
    TEnvGuard noData("XDG_DATA_HOME", nullptr), home("HOME", "/home/someone");
    // Without XDG_DATA_HOME, the default falls back to .local/share under HOME.
    EXPECT_EQ(THostSettings::DefaultDemoDatabase(),
              "/home/someone/.local/share/quorvel-export/DemoCompany.db");
}

} // namespace

#include "platform/data/DBClient.h"

namespace {

// Every kind of host answer loads into the program's client dataset.
TEST_F(THost, ClientDataSetLoadsHostPackets) {
    TAutoObject app = App();
    TAutoObject biz = app.Get("BizObjects").Call("Find", {"PH_PI"});
    // The third purchase invoice by key, so the record is not simply the first one.
    const std::string key = Column("SELECT DocKey FROM PH_PI ORDER BY DocKey LIMIT 1 OFFSET 2").at(0);
    Param(biz, "DocKey").Put("Value", key);
    biz.Call("Open");
    struct TCase {
        const char* name;
        std::string packet;
        int64_t rows;
        const char* field;
    };
    TAutoObject rpt = app.Get("RptObjects").Call("Find", {"Stock.Item.RO"});
    rpt.Call("CalculateReport");
    // Field names are given in cases other than the schema's own, such as "docno" and "code", so
    // the client dataset must find fields without regard to case.
    std::vector<TCase> cases = {
        {"record", biz.Get("XMLData").AsString(), 1, "docno"},
        {"listing", rpt.Get("DataSets").Call("Items", {0}).Get("XMLData").AsString(),
         Count("SELECT COUNT(*) FROM ST_Item"), "code"},
        {"select",
         app.Get("BizObjects")
             .Call("Find", {"GL_Acc"})
             .Call("Select", {"Code,Description", "", "Code"})
             .AsString(),
         Count("SELECT COUNT(*) FROM GL_Acc"), "Description"},
        {"execute with computed columns",
         app.Get("DBManager")
             .Call("Execute",
                   {"SELECT COUNT(*) AS N, MAX(DocAmt) AS M, 'x' || DocNo AS T FROM AR_IV GROUP BY DocNo"})
             .AsString(),
         Count("SELECT COUNT(*) FROM AR_IV"), "T"},
    };
    // Both tables have DocKey, so the second column of that name must be renamed DocKey_1. One row
    // per detail line is expected, which holds when every line has its header.
    cases.push_back({"join with alike names",
                     app.Get("DBManager")
                         .Call("Execute", {"SELECT * FROM PH_PI A JOIN PH_PIDTL B ON A.DocKey = B.DocKey"})
                         .AsString(),
                     Count("SELECT COUNT(*) FROM PH_PIDTL"), "DocKey_1"});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TClientDataSet cds;
        cds.SetXMLData(c.packet);
        EXPECT_EQ(cds.RecordCount(), c.rows);
        ASSERT_NE(cds.FindField(c.field), nullptr);
        // The named field must not only exist but carry a value in the first row.
        EXPECT_FALSE(cds.FindField(c.field)->AsString().empty());
    }
    TClientDataSet record;
    record.SetXMLData(biz.Get("XMLData").AsString());
    EXPECT_EQ(record.FindField("DocKey")->AsString(), key);
    // The detail lines arrive as a dataset field whose nested dataset holds this invoice's lines.
    auto* lines = dynamic_cast<TDataSetField*>(record.FindField("cdsDocDetail"));
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->NestedDataSet()->RecordCount(),
              Count("SELECT COUNT(*) FROM PH_PIDTL WHERE DocKey=" + key));
    EXPECT_FALSE(lines->NestedDataSet()->FindField("ItemCode")->AsString().empty());
}

} // namespace

namespace {

// Every listing text the program sends, and the first record of each listing opened the way the
// program opens it.
TEST_F(THost, EveryListingTheProgramSendsRuns) {
    TAutoObject app = App();
    // English date texts with spaces around them, as the program puts them into its queries.
    const std::string docDates = " WHERE DocDate BETWEEN '01 Jan 2026' AND '31 Dec 2026' ";
    const std::string masterDates = " WHERE CreationDate BETWEEN '01 Jan 2026' AND '31 Dec 2026' ";
    struct TJob {
        std::string bizObject;
        std::string sql;
        const char* keyParam;
        const char* keyField;
    };
    std::vector<TJob> jobs = {
        {"GL_OR", "SELECT Dockey, DocNo FROM GL_CB " + docDates + " AND FROMDOCTYPE IS NULL AND DOCTYPE='OR'",
         "DocKey", "DocKey"},
        {"GL_PV", "SELECT Dockey, DocNo FROM GL_CB " + docDates + " AND FROMDOCTYPE IS NULL AND DOCTYPE='PV'",
         "DocKey", "DocKey"},
        {"AR_CUSTOMER", "SELECT Code FROM AR_CUSTOMER" + masterDates, "Code", "Code"},
        {"AP_SUPPLIER", "SELECT Code FROM AP_SUPPLIER" + masterDates, "Code", "Code"},
        {"ST_ITEM", "SELECT Dockey, Code FROM ST_ITEM" + masterDates, "DocKey", "DocKey"},
    };
    for (const char* doc :
         {"GL_JE", "GL_BA", "AR_IV", "AR_PM", "AR_DN", "AR_CN", "AR_CF", "AR_CT", "AP_PI",
          "AP_SP", "AP_SD", "AP_SC", "AP_SF", "AP_ST", "SL_QT", "SL_SO", "SL_DO", "SL_IV",
          "SL_CS", "SL_ED", "SL_DN", "SL_CN", "PH_PQ", "PH_PO", "PH_GR", "PH_PI", "PH_CP",
          "PH_EG", "PH_SD", "PH_SC", "ST_RC", "ST_IS", "ST_XF", "ST_AJ", "ST_AS", "ST_DS"}) {
        std::string name = doc;
        // Stock and general-ledger documents are listed without a Code column; all the others have
        // one.
        bool plain = name.rfind("ST", 0) == 0 || name.rfind("GL", 0) == 0;
        jobs.push_back(
            {name, (plain ? "SELECT Dockey,DocNo FROM " : "SELECT Dockey,DocNo,Code FROM ") + name + docDates,
             "DocKey", "DocKey"});
    }
    for (const char* master : {"ST_GROUP", "ST_CATEGORY", "ST_PRICETAG", "ST_LOCATION", "ST_ITEM_MATRIX",
                               "AGENT", "AREA", "TERMS", "CURRENCY", "PROJECT", "CompanyCategory", "Tax"})
        jobs.push_back({master, std::string("SELECT Code FROM ") + master, "Code", "Code"});
    for (const TJob& job : jobs) {
        SCOPED_TRACE(job.sql);
        TPacketView listing = ReadPacket(app.Get("DBManager").Call("Execute", {job.sql}).AsString());
        ASSERT_FALSE(listing.rows.empty());
        // Field names come back in the schema's spelling, so look the key up without case.
        std::string key;
        // The last field matching the key name is taken; an empty key fails the case before any
        // open.
        for (auto& [name, value] : listing.rows[0])
            if (SameText(name, job.keyField))
                key = value;
        ASSERT_FALSE(key.empty());
        TAutoObject biz = app.Get("BizObjects").Call("Find", {job.bizObject});
        Param(biz, job.keyParam).Put("Value", key);
        biz.Call("Open");
        EXPECT_EQ(ReadPacket(biz.Get("XMLData").AsString()).rows.size(), 1u);
    }
    // The lookup lists.
    struct TLookup {
        const char* bizObject;
        const char* fields;
        const char* filter;
        size_t fieldCount;
        // Lookups order by Code unless a document's lookup orders by DocNo.
        const char* order = "Code";
    };
    for (const TLookup& l : std::vector<TLookup>{
             {"Terms", "Code,Description", "ISACTIVE='T'", 2},
             {"GL_Acc", "Code,Description",
              "Parent<>-1 AND (SpecialAccType IS NULL OR SpecialAccType = '' OR SpecialAccType IN ('BA', "
              "'CH', 'AD')) ",
              2},
             {"PMMethod", "Code,CurrencyCode", "", 2},
             {"ST_Location", "Code,Description,Attention", "ISACTIVE='T'", 3},
             {"ST_Item", "Code,Description,BalSQty", "ItemType='B' AND IsActive='T'", 3},
             {"GL_PV", "DocNo,DocDate,PaymentMethod,Description, DocAmt",
              "DocDate BETWEEN '01 Jan 2026' AND '31 Jan 2026' ", 5, "DocNo"},
             {"ST_AS", "DocNo, DocDate, DocAmt", "", 3, "DocNo"},
             {"SL_IV", "DocNo,Code, CompanyName, DocDate, DocAmt", "", 5, "DocNo"},
             {"AR_Customer", "Code",
              "0=0 AND CreationDate BETWEEN '01 Jan 2026' AND '31 Dec 2026'  AND Agent IN ('A01','A02') AND "
              "Status IN('A')",
              1},
         }) {
        SCOPED_TRACE(l.bizObject);
        TPacketView p = ReadPacket(app.Get("BizObjects")
                                       .Call("Find", {l.bizObject})
                                       .Call("Select", {l.fields, l.filter, l.order, "SX", "", ""})
                                       .AsString());
        // Each lookup must return as many fields as it asked for, spaces after commas included.
        EXPECT_EQ(p.fields.size(), l.fieldCount);
    }
}

// Each stock report is narrowed by its own parameters only, and a case whose parameters narrow
// nothing lists every row.
TEST_F(THost, StockReportsNarrowByTheirOwnParameters) {
    TAutoObject app = App();
    struct TCase {
        const char* name;
        const char* report;
        std::function<void(TAutoObject&)> set;
        std::string expectedCountSql;
    };
    const std::vector<TCase> cases = {
        {"all items", "Stock.Item.RO", [](TAutoObject&) {}, "SELECT COUNT(*) FROM ST_Item"},
        {"active only", "Stock.Item.RO",
         [](TAutoObject& r) { Param(r, "PrintInActive").Put("AsBoolean", false); },
         "SELECT COUNT(*) FROM ST_Item WHERE ISACTIVE='T'"},
        {"stock controlled only", "Stock.Item.RO",
         [](TAutoObject& r) { Param(r, "PrintNonStockControl").Put("AsBoolean", false); },
         "SELECT COUNT(*) FROM ST_Item WHERE StockControl='T'"},
        {"one group", "Stock.Item.RO",
         [](TAutoObject& r) {
             Param(r, "AllStockGroup").Put("AsBoolean", false);
             Param(r, "StockGroupData").Put("AsBlob", "RAW\r\n");
         },
         "SELECT COUNT(*) FROM ST_Item WHERE STOCKGROUP='RAW'"},
        {"category only when selected", "Stock.Item.RO",
         [](TAutoObject& r) { Param(r, "CategoryData").Put("AsBlob", "CAT-B\r\n"); },
         "SELECT COUNT(*) FROM ST_Item"},
        {"selected category", "Stock.Item.RO",
         [](TAutoObject& r) {
             Param(r, "SelectCategory").Put("AsBoolean", true);
             Param(r, "CategoryData").Put("AsBlob", "CAT-B\r\n");
         },
         "SELECT COUNT(*) FROM ST_Item WHERE Category='CAT-B'"},
        {"assemblies of one item group", "Stock.AS.RO",
         [](TAutoObject& r) {
             Param(r, "AllMasterStockGroup").Put("AsBoolean", false);
             // Assemblies are narrowed through their item's stock group; two groups are given as
             // two key lines.
             Param(r, "MasterStockGroupData").Put("AsBlob", "FG\r\nRAW\r\n");
         },
         "SELECT COUNT(*) FROM ST_AS WHERE ItemCode IN (SELECT CODE FROM ST_Item WHERE STOCKGROUP IN "
         "('FG','RAW'))"},
        {"disassemblies at one location", "Stock.DS.RO",
         [](TAutoObject& r) {
             Param(r, "AllMasterLocation").Put("AsBoolean", false);
             Param(r, "MasterLocationData").Put("AsBlob", "WH1\r\n");
         },
         "SELECT COUNT(*) FROM ST_DS WHERE Location='WH1'"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The report is found afresh for each case, with no reset through CustomerInvoices, so the
        // expected counts rest on what each case sets.
        TAutoObject rpt = app.Get("RptObjects").Call("Find", {c.report});
        c.set(rpt);
        EXPECT_EQ(static_cast<int64_t>(Listing(rpt).rows.size()), Count(c.expectedCountSql));
    }
}

} // namespace

namespace {

// Parameters keep their declared kind: written values are converted to it, names are found without
// regard to case, and a write of the wrong kind is refused.
TEST_F(THost, ParametersKeepTheirKind) {
    TAutoObject app = App();
    TAutoObject rpt = app.Get("RptObjects").Call("Find", {"GL.JE.RO"});
    // The text "True" written to a boolean parameter reads back as the boolean true, through a
    // lower-case name.
    Param(rpt, "SelectDate").Put("Value", "True");
    EXPECT_EQ(Param(rpt, "selectdate").Get("Value").Value(), Variant(true));
    Param(rpt, "DateFrom").Put("AsDate", Variant::FromDateTime(EncodeDate(2026, 3, 4)));
    EXPECT_EQ(Param(rpt, "DateFrom").Get("AsDate").Value().AsDateTime(), EncodeDate(2026, 3, 4));
    // Bytes written as a blob read back as the same text.
    Param(rpt, "DocumentData").Put("AsBlob", Variant(TBytes{'J', 'E', '\r', '\n'}));
    EXPECT_EQ(Param(rpt, "DocumentData").Get("AsString").AsString(), "JE\r\n");
    // Name gives the parameter's declared spelling.
    EXPECT_EQ(Param(rpt, "DocType").Get("Name").AsString(), "DocType");
    // A value of the wrong kind fails at the write and leaves the old value.
    EXPECT_THROW(Param(rpt, "SelectDate").Put("AsBoolean", "perhaps"), EOleException);
    EXPECT_THROW(Param(rpt, "DateTo").Put("AsDate", "not a date"), EOleException);
    // The refused write left SelectDate as it was set at the start of the test.
    EXPECT_EQ(Param(rpt, "SelectDate").Get("AsBoolean").AsBoolean(), true);
}

} // namespace

namespace {

// A year before 1000 keeps its leading zeros in every packet the host gives, reads back as the
// same day, is found by a date range and is stored again as it was.
TEST_F(THost, DatesBeforeTheYear1000KeepTheirDigits) {
    TAutoObject app = App();
    const std::vector<std::string> keys = Column("SELECT DocKey FROM AR_IV ORDER BY DocKey");
    ASSERT_GE(keys.size(), 4u);
    struct TCase {
        std::string stored, packet;
        int year, month, day;
    };
    // Each case gives the stored ISO date with its year zero-padded to four digits, the
    // eight-digit packet form, and the day it stands for.
    const std::vector<TCase> cases = {{"0001-01-01", "00010101", 1, 1, 1},
                                      {"0099-03-05", "00990305", 99, 3, 5},
                                      {"0999-12-31", "09991231", 999, 12, 31}};
    // The first three invoices get the early dates; the report's range from year 1 to year 999
    // should then list only these three.
    for (size_t i = 0; i < cases.size(); ++i)
        Exec("UPDATE AR_IV SET DocDate='" + cases[i].stored + "' WHERE DocKey=" + keys[i]);
    TAutoObject rpt = CustomerInvoices(app);
    Param(rpt, "SelectDate").Put("AsBoolean", true);
    Param(rpt, "DateFrom").Put("AsDate", Variant::FromDateTime(EncodeDate(1, 1, 1)));
    Param(rpt, "DateTo").Put("AsDate", Variant::FromDateTime(EncodeDate(999, 12, 31)));
    rpt.Call("CalculateReport");
    const std::string listingText = rpt.Get("DataSets").Call("Items", {0}).Get("XMLData").AsString();
    // Listed dates by DocKey, so each case can find its own invoice.
    std::map<std::string, std::string> listed;
    for (auto& row : ReadPacket(listingText).rows)
        listed[row["DocKey"]] = row["DocDate"];
    EXPECT_EQ(listed.size(), cases.size());
    // The client dataset must read the eight-digit packet date back as the same day.
    TClientDataSet listing;
    listing.SetXMLData(listingText);
    TAutoObject biz = app.Get("BizObjects").Call("Find", {"AR_IV"});
    // The main dataset is taken once and follows whichever record is opened.
    TAutoObject date = biz.Get("DataSets").Call("Find", {"MainDataSet"});
    for (size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(listed[keys[i]], c.packet);
        ASSERT_TRUE(listing.Locate("DocKey", keys[i]));
        EXPECT_EQ(listing.FieldByName("DocDate")->AsDateTime(), EncodeDate(c.year, c.month, c.day));

        Param(biz, "DocKey").Put("Value", keys[i]);
        biz.Call("Open");
        const std::string recordText = biz.Get("XMLData").AsString();
        EXPECT_EQ(ReadPacket(recordText).rows.at(0)["DocDate"], c.packet);
        TClientDataSet record;
        record.SetXMLData(recordText);
        EXPECT_EQ(record.FieldByName("DocDate")->AsDateTime(), EncodeDate(c.year, c.month, c.day));
        // The program's own packet of the record, as the V5 edition writes it.
        EXPECT_NE(record.XMLData().find("DocDate=\"" + c.packet + "\""), std::string::npos);
        TAutoObject field = date.Call("FindField", {"DocDate"});
        EXPECT_EQ(field.Get("AsString").AsString(), c.packet);
        // The text read is written back unchanged; so is the stored form.
        biz.Call("Edit");
        // Writing back the packet form and saving must leave the stored ISO text unchanged.
        field.Put("AsString", c.packet);
        biz.Call("Save");
        EXPECT_EQ(Column("SELECT DocDate FROM AR_IV WHERE DocKey=" + keys[i]).at(0), c.stored);
    }
    // A condition with an English date text for year 1 finds the stored date, and the answer keeps
    // the leading zeros.
    TPacketView other =
        ReadPacket(app.Get("DBManager")
                       .Call("Execute", {"SELECT DocKey, DocDate FROM AR_IV WHERE DocDate = '01 Jan 0001'"})
                       .AsString());
    ASSERT_EQ(other.rows.size(), 1u);
    EXPECT_EQ(other.rows[0]["DocDate"], "00010101");
}

// A stored value the host cannot give in its packet fails naming the document it belongs to, in
// the listing, the record and a selection alike.
TEST_F(THost, UnreadableValuesNameTheirDocument) {
    TAutoObject app = App();
    // The third invoice by key; its number appears in every expected message.
    const std::string key = Column("SELECT DocKey FROM AR_IV ORDER BY DocKey LIMIT 1 OFFSET 2").at(0);
    const std::string docNo = Column("SELECT DocNo FROM AR_IV WHERE DocKey=" + key).at(0);
    const std::string customer = Column("SELECT CODE FROM AR_Customer ORDER BY CODE LIMIT 1 OFFSET 1").at(0);
    struct TCase {
        const char* name;
        std::string change;
        std::string message;
        bool listed; // the value is in the invoices' listing, not only in the record
    };
    // Every invoice message begins with the object name and the document number.
    const std::string invoice = "AR_IV document " + docNo + ": ";
    // An out-of-range literal such as 9e999 is stored by SQLite as infinity, and text in a numeric
    // column stays text; both must be reported, not given in the packet.
    const std::vector<TCase> cases = {
        {"impossible date", "UPDATE AR_IV SET DocDate='2026-02-30' WHERE DocKey=" + key,
         invoice + "Field DocDate: '2026-02-30' is not a date", true},
        {"infinite amount", "UPDATE AR_IV SET DocAmt=9e999 WHERE DocKey=" + key,
         invoice + "Field DocAmt: 'inf' is not a number", true},
        {"negative infinite amount", "UPDATE AR_IV SET DocAmt=-9e999 WHERE DocKey=" + key,
         invoice + "Field DocAmt: '-inf' is not a number", true},
        {"text in an amount", "UPDATE AR_IV SET DocAmt='twelve' WHERE DocKey=" + key,
         invoice + "Field DocAmt: 'twelve' is not a number", true},
        {"infinite amount on a line",
         "UPDATE AR_IVDTL SET Amount=9e999 WHERE DtlKey=(SELECT MIN(DtlKey) FROM AR_IVDTL WHERE DocKey=" +
             key + ")",
         invoice + "Field Amount: 'inf' is not a number", false},
    };
    // The lowest detail line of the invoice, the only line the last case changes.
    const std::string line = "(SELECT MIN(DtlKey) FROM AR_IVDTL WHERE DocKey=" + key + ")";
    // Built before any change from the stored values, so each run of it puts the date, the amount
    // and the line amount back to what they were. The two UPDATE statements run in one Exec.
    const std::string restore =
        "UPDATE AR_IV SET DocDate='" + Column("SELECT DocDate FROM AR_IV WHERE DocKey=" + key).at(0) +
        "', DocAmt=" + Column("SELECT DocAmt FROM AR_IV WHERE DocKey=" + key).at(0) + " WHERE DocKey=" + key +
        "; UPDATE AR_IVDTL SET Amount=" + Column("SELECT Amount FROM AR_IVDTL WHERE DtlKey=" + line).at(0) +
        " WHERE DtlKey=" + line;
    TAutoObject biz = app.Get("BizObjects").Call("Find", {"AR_IV"});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Exec(c.change);
        // Only header values appear in the invoice listing and its selection; the line amount is
        // checked through the record alone.
        if (c.listed) {
            TAutoObject rpt = CustomerInvoices(app);
            EXPECT_EQ(ExpectError([&] { rpt.Call("CalculateReport"); }), c.message);
            EXPECT_EQ(ExpectError([&] {
                          biz.Call("Select", {"DocKey,DocNo,DocDate,DocAmt", "", "DocNo"});
                      }),
                      c.message);
        }
        Param(biz, "DocKey").Put("Value", key);
        // Open succeeds; the failure comes only when XMLData builds the packet.
        biz.Call("Open");
        EXPECT_EQ(ExpectError([&] { biz.Get("XMLData"); }), c.message);
        // After the restore, the reopened record reads again, so each case starts from sound data.
        Exec(restore);
        biz.Call("Open");
        EXPECT_NO_THROW(biz.Get("XMLData"));
    }
    // A master record is named by its code.
    Exec("UPDATE AR_Customer SET CreditLimit='plenty' WHERE CODE='" + customer + "'");
    // A master record is opened by its code, and the message names it as a record with that code.
    TAutoObject master = app.Get("BizObjects").Call("Find", {"AR_Customer"});
    Param(master, "Code").Put("Value", customer);
    master.Call("Open");
    EXPECT_EQ(ExpectError([&] { master.Get("XMLData"); }),
              "AR_Customer record " + customer + ": Field CreditLimit: 'plenty' is not a number");
}

} // namespace
