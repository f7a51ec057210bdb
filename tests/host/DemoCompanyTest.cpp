/*
 * Tests the maker of demo company databases and the host that opens them. It checks that the same
 * seed gives the same data, and that a made company holds the records the export checks rely on.
 * It checks that refused requests leave no file behind, and that the host makes a company on first
 * start and brings an older file up to date only once. CountIn and ColumnIn read the SQLite file
 * directly, apart from the host, while Dump reads through the host's DBManager, so both paths are
 * exercised. The last two tests cover selection parsing, date parsing and the packet writer.
 */
#include "HostTestSupport.h"

#include "host/Host.Packet.h"
#include "host/Host.Schema.h"

namespace {

// Everything the host answers for a few listings, as one text.
std::string Dump(const std::string& db) {
    // The application is created only after the settings name this file, so it is this company
    // that the listings below read.
    THostSettings s;
    s.companyDatabase = db;
    SetHostSettings(s);
    TAutoObject app{CreateBizApp()};
    std::string all;
    // Six listings cover customers, invoice headers and lines, vouchers, items and the profile.
    // Each result is joined into one text with a line break, so a difference in any table makes
    // two dumps unequal.
    for (const char* sql : {"SELECT * FROM AR_Customer", "SELECT * FROM SL_IV", "SELECT * FROM SL_IVDTL",
                            "SELECT * FROM GL_CB", "SELECT * FROM ST_Item", "SELECT * FROM SY_PROFILE"})
        all += app.Get("DBManager").Call("Execute", {sql}).AsString() + "\n";
    // Settings are put back before returning, so later tests do not inherit this database path.
    ResetHostSettings();
    return all;
}

// Runs a query that should give one number in its first row and column, on a read-only connection.
// If the query fails to prepare or returns no row, n stays -1, which fails the check and prints
// the SQLite message.
int64_t CountIn(const std::string& db, const std::string& sql) {
    sqlite3* h = nullptr;
    sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    int64_t n = -1;
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        n = sqlite3_column_int64(stmt, 0);
    EXPECT_GE(n, 0) << sql << ": " << sqlite3_errmsg(h);
    sqlite3_finalize(stmt);
    sqlite3_close(h);
    return n;
}

// Two files made with seed 42 must list identically through the host. A third, made with seed 43,
// must differ, so the content follows the seed.
TEST(DemoCompany, SameSeedSameCompany) {
    TTempFolder dir("qxdemo");
    TDemoCompanyOptions o;
    o.seed = 42;
    o.documents = 200;
    o.year = 2025;
    TDemoCompany::Create(dir.Path() + "/a.db", o);
    TDemoCompany::Create(dir.Path() + "/b.db", o);
    // Only the seed changes between b and c; the document count and year stay as set.
    o.seed = 43;
    TDemoCompany::Create(dir.Path() + "/c.db", o);
    const std::string a = Dump(dir.Path() + "/a.db");
    EXPECT_EQ(a, Dump(dir.Path() + "/b.db"));
    EXPECT_NE(a, Dump(dir.Path() + "/c.db"));
}

TEST(DemoCompany, HoldsWhatTheExportsNeed) {
    TTempFolder dir("qxdemo");
    const std::string db = dir.Path() + "/demo.db";
    TDemoCompanyOptions o;
    // The bounds below read 37 * 30 as 30 documents in each of the 37 families. The first case
    // pins the sum over its five tables at exactly 150, which is 5 times 30, and the single counts
    // are capped at 30.
    o.documents = 37 * 30;
    o.year = 2026;
    TDemoCompany::Create(db, o);
    struct TCase {
        const char* what;
        const char* sql;
        int64_t atLeast;
        int64_t atMost;
    };
    // Each case is a one-count query with inclusive bounds. An atLeast of 1 makes sure each
    // awkward case is present at all, such as a slash in a number, an empty flag or a voucher with
    // no source.
    const std::vector<TCase> cases = {
        {"documents asked for, over every family",
         "SELECT (SELECT COUNT(*) FROM AR_IV)+(SELECT COUNT(*) FROM SL_CN)+(SELECT COUNT(*) FROM GL_BA)"
         "+(SELECT COUNT(*) FROM ST_DS)+(SELECT COUNT(*) FROM PH_SC)",
         150, 150},
        {"every document has lines",
         "SELECT COUNT(*) FROM SL_IV WHERE DocKey NOT IN (SELECT DocKey FROM SL_IVDTL)", 0, 0},
        {"dates inside the year",
         "SELECT COUNT(*) FROM AR_IV WHERE DocDate NOT BETWEEN '2026-01-01' AND '2026-12-31'", 0, 0},
        {"dates spread over the year", "SELECT COUNT(DISTINCT substr(DocDate, 6, 2)) FROM AR_IV", 6, 12},
        {"document numbers with a slash", "SELECT COUNT(*) FROM AR_IV WHERE DocNo LIKE '%/%'", 1, 30},
        {"exported", "SELECT COUNT(*) FROM SL_IV WHERE UDF_Exported='T'", 1, 30},
        {"not exported", "SELECT COUNT(*) FROM SL_IV WHERE UDF_Exported='F'", 1, 30},
        {"exported flag empty", "SELECT COUNT(*) FROM SL_IV WHERE COALESCE(UDF_Exported,'')=''", 1, 30},
        {"cancelled",
         "SELECT (SELECT COUNT(*) FROM AR_IV WHERE Cancelled='T')+(SELECT COUNT(*) FROM SL_IV WHERE "
         "Cancelled='T')"
         "+(SELECT COUNT(*) FROM PH_PI WHERE Cancelled='T')+(SELECT COUNT(*) FROM AP_PI WHERE Cancelled='T')",
         1, 60},
        {"receipts without a source", "SELECT COUNT(*) FROM GL_CB WHERE DocType='OR' AND FromDocType IS NULL",
         1, 30},
        {"vouchers with a source", "SELECT COUNT(*) FROM GL_CB WHERE FromDocType IS NOT NULL", 1, 30},
        {"company name with a blank",
         "SELECT COUNT(*) FROM SY_PROFILE WHERE CompanyName LIKE '% %' AND Remark <> ''", 1, 1},
        {"customer code with a slash", "SELECT COUNT(*) FROM AR_Customer WHERE CODE LIKE '%/%'", 1, 1},
        {"inactive and suspended customers", "SELECT COUNT(*) FROM AR_Customer WHERE Status IN ('I','S')", 1,
         40},
        {"stock item ABC/1", "SELECT COUNT(*) FROM ST_Item WHERE CODE='ABC/1'", 1, 1},
        {"BOM items", "SELECT COUNT(*) FROM ST_Item WHERE ItemType='B' AND ISACTIVE='T'", 1, 60},
        {"lookup GL accounts",
         "SELECT COUNT(*) FROM GL_Acc WHERE Parent<>-1 AND (SpecialAccType IS NULL OR SpecialAccType = '' OR "
         "SpecialAccType IN ('BA', 'CH', 'AD'))",
         3, 15},
        {"payment methods of listed accounts",
         "SELECT COUNT(*) FROM PMMethod WHERE CODE IN (SELECT CODE FROM GL_Acc)", 4, 4},
        {"masters of every kind",
         "SELECT (SELECT COUNT(*) FROM Agent)*(SELECT COUNT(*) FROM Area)*(SELECT COUNT(*) FROM Terms)"
         "*(SELECT COUNT(*) FROM Project)*(SELECT COUNT(*) FROM Currency)*(SELECT COUNT(*) FROM "
         "CompanyCategory)"
         "*(SELECT COUNT(*) FROM Tax)*(SELECT COUNT(*) FROM ST_Group)*(SELECT COUNT(*) FROM ST_Location)"
         "*(SELECT COUNT(*) FROM ST_Category)*(SELECT COUNT(*) FROM ST_PriceTag)*(SELECT COUNT(*) FROM "
         "AP_Supplier)",
         1, INT64_MAX},
    };
    // SCOPED_TRACE attaches the case's description to any failure, so the failing query is named.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        int64_t n = CountIn(db, c.sql);
        EXPECT_GE(n, c.atLeast);
        EXPECT_LE(n, c.atMost);
    }
}

// A 7-byte file already stands at the target path. The first Create must refuse it, because the
// same 10-document request succeeds on a fresh path in the next test.
TEST(DemoCompany, RefusesWhatItCannotMakeAndLeavesNothingHalfMade) {
    TTempFolder dir("qxdemo");
    const std::string db = dir.Path() + "/demo.db";
    {
        FILE* f = fopen(db.c_str(), "w");
        fputs("keep me", f);
        fclose(f);
    }
    TDemoCompanyOptions o;
    o.documents = 10;
    EXPECT_THROW(TDemoCompany::Create(db, o), Exception);
    // Still 7 bytes, so the text "keep me" was neither truncated nor replaced.
    EXPECT_EQ(std::filesystem::file_size(db), 7u);
    // One more than a million documents is refused. The fresh path shows that the limit, not an
    // existing file, is the cause.
    o.documents = 1000001;
    EXPECT_THROW(TDemoCompany::Create(dir.Path() + "/big.db", o), Exception);
    o.documents = 10;
    // A missing parent folder is refused as well.
    EXPECT_THROW(TDemoCompany::Create(dir.Path() + "/no/such/folder/x.db", o), Exception);
    size_t files = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::recursive_directory_iterator(dir.Path()))
        ++files;
    // The whole tree holds only the kept file, so none of the three failed calls left a file
    // behind.
    EXPECT_EQ(files, 1u);
}

TEST(DemoCompany, ADatabaseNameOfTheLongestLengthIsMade) {
    TTempFolder dir("qxdemo");
    TDemoCompanyOptions o;
    o.documents = 10;
    // 255 characters, the usual longest single file name on Linux file systems.
    const std::string db = dir.Path() + "/" + std::string(255, 'd');
    TDemoCompany::Create(db, o);
    EXPECT_TRUE(std::filesystem::is_regular_file(db));
    // Exactly one entry in the folder, so nothing else, such as a side or temporary file, remains
    // next to the database.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(DemoCompany, MadeOnFirstStartInTheUserDataFolder) {
    TTempFolder dir("qxdemo");
    // The user data folder is pointed at the temporary folder. No database is named in the
    // settings, so creating the application makes the demo company there with the 40 documents
    // asked for.
    TEnvGuard data("XDG_DATA_HOME", dir.Path().c_str());
    THostSettings s;
    s.demoDocuments = 40;
    SetHostSettings(s);
    TAutoObject app{CreateBizApp()};
    const std::string path = dir.Path() + "/quorvel-export/DemoCompany.db";
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    // The company name is read through the host, which shows the new file is the one it opened.
    TPacketView p =
        ReadPacket(app.Get("DBManager").Call("Execute", {"SELECT CompanyName FROM SY_PROFILE"}).AsString());
    EXPECT_EQ(p.rows.at(0)["CompanyName"], "Demo Trading Company");
    // A second start opens the same file.
    auto before = std::filesystem::last_write_time(path);
    TAutoObject again{CreateBizApp()};
    // An unchanged write time shows the second start opened the file rather than making it again.
    EXPECT_EQ(std::filesystem::last_write_time(path), before);
    ResetHostSettings();
}

// Like CountIn, but returns the first column of every row as text. SQL NULL reads as "<null>" so
// it differs from an empty string. If prepare fails, stmt stays null and the loop reads nothing.
std::vector<std::string> ColumnIn(const std::string& db, const std::string& sql) {
    std::vector<std::string> values;
    sqlite3* h = nullptr;
    sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(h, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        values.emplace_back(text ? reinterpret_cast<const char*>(text) : "<null>");
    }
    sqlite3_finalize(stmt);
    sqlite3_close(h);
    return values;
}

// Opens a read-write connection. sqlite3_exec runs every statement in the text, so several updates
// joined by semicolons go in one call.
void ExecIn(const std::string& db, const std::string& sql) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
    sqlite3_close(h);
}

// A company an earlier version made numbered every table's documents from 1, so a ledger's object
// opened its own document under a posted one's key. Opening it moves the posted documents past
// their ledger's keys once, and keeps their numbers, lines and marks.
TEST(DemoCompany, AnEarlierCompanyIsBroughtUpToDateOnceKeepingItsDocuments) {
    TTempFolder dir("qxdemo");
    const std::string db = dir.Path() + "/old.db";
    TDemoCompanyOptions o;
    // 37 * 4 gives four documents in each family.
    o.documents = 37 * 4;
    o.year = 2026;
    TDemoCompany::Create(db, o);
    // Each posted table is paired with the ledger table whose keys it must not share. AR_IV is the
    // ledger of both SL_IV and SL_CS, and each table's lines sit in the same name with DTL
    // appended.
    const std::pair<std::string, std::string> pairs[] = {
        {"SL_IV", "AR_IV"}, {"SL_CS", "AR_IV"}, {"SL_DN", "AR_DN"}, {"SL_CN", "AR_CN"},
        {"PH_PI", "AP_PI"}, {"PH_CP", "AP_PI"}, {"PH_SD", "AP_SD"}, {"PH_SC", "AP_SC"}};
    // Each document with its lines and mark, in key order.
    auto documents = [&](const std::string& table) {
        // Gives one line per document: number, code, export mark with null spelled out, and the
        // count and sum of its lines, in key order. A lost line, a changed amount or a reordered
        // document therefore shows as a difference.
        return ColumnIn(db,
                        "SELECT DocNo || '|' || CODE || '|' || COALESCE(UDF_Exported, '<null>') || '|' || "
                        "(SELECT COUNT(*) || '|' || SUM(Amount) FROM " +
                            table + "DTL d WHERE d.DocKey = m.DocKey) FROM " + table + " m ORDER BY DocKey");
    };
    std::map<std::string, std::vector<std::string>> before;
    for (const auto& [posted, ledger] : pairs) {
        // Rebuilds the older layout. Header and detail keys shift down so the lowest is 1, then
        // each number is rewritten from its new key. For example, with prefix IV, key 13 becomes
        // IV/00013 and key 12 becomes IV-00012.
        ExecIn(db,
               "UPDATE " + posted + " SET DocKey = DocKey - (SELECT MIN(DocKey) FROM " + posted +
                   ") + 1; UPDATE " + posted + "DTL SET DocKey = DocKey - (SELECT MIN(DocKey) FROM " +
                   posted + "DTL) + 1; UPDATE " + posted +
                   " SET DocNo = substr(DocNo, 1, 2) || CASE WHEN DocKey % 10 = 3 THEN '/' ELSE '-' END || "
                   "printf('%05d', DocKey)");
        // Snapshots are taken after the renumbering, since the upgrade must keep exactly these. A
        // ledger shared by two pairs is simply snapshotted again.
        before[posted] = documents(posted);
        before[ledger] = documents(ledger);
    }
    // Schema mark 0 is below CompanyVersion, so opening the file runs the upgrade.
    ExecIn(db, "PRAGMA user_version = 0");
    // Checks the setup itself: all four SL_IV keys now clash with AR_IV keys, so the upgrade has
    // something to move.
    ASSERT_EQ(ColumnIn(db, "SELECT COUNT(*) FROM SL_IV WHERE DocKey IN (SELECT DocKey FROM AR_IV)"),
              std::vector<std::string>{"4"});

    THostSettings s;
    s.companyDatabase = db;
    SetHostSettings(s);
    {
        // Creating the application on this file runs the upgrade before any check below.
        TAutoObject app{CreateBizApp()};
        // The mark is raised to CompanyVersion, so a later open does not move the keys again.
        EXPECT_EQ(ColumnIn(db, "PRAGMA user_version"),
                  std::vector<std::string>{std::to_string(CompanyVersion)});
        for (const auto& [posted, ledger] : pairs) {
            SCOPED_TRACE(posted);
            EXPECT_EQ(documents(posted), before[posted]);
            EXPECT_EQ(documents(ledger), before[ledger]);
            // No posted key remains among its ledger's keys.
            EXPECT_EQ(ColumnIn(db, "SELECT COUNT(*) FROM " + posted +
                                       " WHERE DocKey IN (SELECT DocKey FROM " + ledger + ")"),
                      std::vector<std::string>{"0"});
            // The highest posted key, opened through the ledger's business object, must give back
            // the posted document's own number.
            const std::string key = ColumnIn(db, "SELECT MAX(DocKey) FROM " + posted)[0];
            TAutoObject biz = app.Get("BizObjects").Call("Find", {ledger});
            biz.Get("Params").Call("Find", {"DocKey"}).Put("Value", key);
            biz.Call("Open");
            EXPECT_EQ(ReadPacket(biz.Get("XMLData").AsString()).rows.at(0)["DocNo"],
                      ColumnIn(db, "SELECT DocNo FROM " + posted + " WHERE DocKey = " + key)[0]);
        }
    }
    ResetHostSettings();
    // The keys are those a company made now has.
    const std::string fresh = dir.Path() + "/fresh.db";
    // A company made now with the same options supplies the key lists the upgraded file must
    // match.
    TDemoCompany::Create(fresh, o);
    for (const auto& [posted, ledger] : pairs) {
        SCOPED_TRACE(posted);
        const std::string keys = "SELECT DocKey FROM " + posted + " ORDER BY DocKey";
        EXPECT_EQ(ColumnIn(db, keys), ColumnIn(fresh, keys));
    }
}

// ParseSelection reads either plain key lines or a data packet. Lines split on CRLF or LF, a final
// break gives no empty key, and blanks inside a key are kept. From a packet it takes the single
// field's values, skipping rows without it and decoding entities. When a checked field is present,
// it takes the other field from rows marked T, matching attribute names in any case.
TEST(HostPacket, SelectionForms) {
    struct TCase {
        const char* name;
        std::string text;
        std::vector<std::string> keys;
    };
    const std::vector<TCase> cases = {
        {"empty", "", {}},
        {"key lines", "A1\r\nB 2\r\n", {"A1", "B 2"}},
        {"last line without end", "A1\r\nB2", {"A1", "B2"}},
        {"bare line feeds", "A1\nB2\n", {"A1", "B2"}},
        {"packet with one key field",
         "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"Code\" fieldtype=\"string\" "
         "WIDTH=\"10\"/>"
         "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW Code=\"X&amp;Y\"/><ROW/><ROW "
         "Code=\"IV/1\"/></ROWDATA></DATAPACKET>",
         {"X&Y", "IV/1"}},
        {"packet with checked flags, field names in any case",
         "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"checked\" fieldtype=\"string\" "
         "WIDTH=\"1\"/>"
         "<FIELD attrname=\"DocNo\" fieldtype=\"string\" WIDTH=\"10\"/></FIELDS><PARAMS/></METADATA><ROWDATA>"
         "<ROW CHECKED=\"F\" DOCNO=\"1\"/><ROW CHECKED=\"T\" DOCNO=\"2\"/></ROWDATA></DATAPACKET>",
         {"2"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseSelection(c.text), c.keys);
    }
    // Unclosed XML, a root other than DATAPACKET and a packet with no fields all throw rather than
    // yield an empty list.
    for (const char* bad : {"<DATAPACKET><METADATA>", "<OTHER/>",
                            "<DATAPACKET><METADATA><FIELDS/></METADATA><ROWDATA/></DATAPACKET>"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ParseSelection(bad), Exception);
    }
}

// A date packs as year * 10000 + month * 100 + day, so 2026-01-05 is 20260105 and 1 January of
// year 1 is 10101.
TEST(HostPacket, DatesAndValuesAsWritten) {
    struct TCase {
        const char* text;
        int ymd; // 0: not a date
    };
    // Three forms are accepted: ISO with dashes, eight digits, and day, month name in any case,
    // year. 29 February passes in 2024 and fails in 2023. Month 13, an unknown month name and
    // "10101" are refused, the last because the compact form needs all eight digits.
    for (const TCase& c :
         {TCase{"2026-01-05", 20260105}, TCase{"05 Jan 2019", 20190105}, TCase{"5 feb 2019", 20190205},
          TCase{"20240229", 20240229}, TCase{"29 Feb 2023", 0}, TCase{"31 Foo 2019", 0},
          TCase{"2026-13-01", 0}, TCase{"IV-00001", 0}, TCase{"", 0}, TCase{"0001-01-01", 10101},
          TCase{"00010101", 10101}, TCase{"01 Jan 0001", 10101}, TCase{"10101", 0}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseDateText(c.text).value_or(0), c.ymd);
    }
    EXPECT_EQ(IsoDate(20260105), "2026-01-05");
    EXPECT_EQ(IsoDate(10101), "0001-01-01");
    // The year is padded to four digits: 9991231 is year 999, written 09991231.
    EXPECT_EQ(PacketDate(10101), "00010101");
    EXPECT_EQ(PacketDate(9991231), "09991231");
    TPacketTable t;
    t.fields = {{"Code", "string", 10, "", {}}, {"Amt", "r8", 0, "Money", {}}};
    // The Amt value is nullopt, a null field.
    t.rows.push_back({{std::string("A\"<&>\r\n"), std::nullopt}, {}});
    const std::string text = WritePacket(t);
    // The quote, angle brackets, ampersand, CR and LF all go out as references, so CR and LF are
    // not lost when the attribute is read back.
    EXPECT_NE(text.find("<ROW Code=\"A&quot;&lt;&amp;&gt;&#13;&#10;\"/>"), std::string::npos) << text;
    TPacketView v = ReadPacket(text);
    EXPECT_EQ(v.rows.at(0)["Code"], "A\"<&>\r\n");
    // The null Amt wrote no attribute, so the row read back has no Amt key.
    EXPECT_EQ(v.rows.at(0).count("Amt"), 0u);
}

} // namespace
