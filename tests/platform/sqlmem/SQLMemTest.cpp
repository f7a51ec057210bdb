/*
 * Checks TSQLMemQuery, which runs one SELECT over client datasets registered under table names and
 * gives the result as another TClientDataSet. The Join fixture loads a document set and a customer
 * set from XML packets and registers them as Main and Detail. Tests then set SQL, call Open and
 * compare query.DataSet() row by row through the text built by Rows.
 */
#include "platform/sqlmem/SQLMem.h"

#include <gtest/gtest.h>

namespace {

// Rows walks from First to Eof, joining field texts with commas and rows with '|'. It leaves the
// cursor at Eof, and an empty set gives "".
std::string Rows(TClientDataSet& ds) {
    std::string out;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        out += out.empty() ? "" : "|";
        for (int i = 0; i < ds.FieldCount(); ++i)
            out += (i ? "," : "") + ds.Fields(i)->AsString();
    }
    return out;
}

class Join : public ::testing::Test {
protected:
    void SetUp() override {
        // The rows are out of DocNo order so ORDER BY shows. IV-4 has no DocAmt and so holds a
        // null, and IV-2's code has no customer.
        docs.SetXMLData("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                        "<FIELD attrname=\"DocNo\" fieldtype=\"string\" WIDTH=\"20\"/>"
                        "<FIELD attrname=\"Code\" fieldtype=\"string\" WIDTH=\"12\"/>"
                        "<FIELD attrname=\"DocDate\" fieldtype=\"date\"/>"
                        "<FIELD attrname=\"DocAmt\" fieldtype=\"fixed\" DECIMALS=\"2\" WIDTH=\"19\"/>"
                        "</FIELDS></METADATA><ROWDATA>"
                        "<ROW DocNo=\"IV-3\" Code=\"C2\" DocDate=\"20260105\" DocAmt=\"30.5\"/>"
                        "<ROW DocNo=\"IV-1\" Code=\"C1\" DocDate=\"20260102\" DocAmt=\"10\"/>"
                        "<ROW DocNo=\"IV-2\" Code=\"C9\" DocDate=\"20260103\" DocAmt=\"20\"/>"
                        "<ROW DocNo=\"IV-4\" Code=\"C1\" DocDate=\"20260106\"/>"
                        "</ROWDATA></DATAPACKET>");
        // The key is CODE here and Code in docs, so joins must match column names regardless of
        // case.
        customers.SetXMLData("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                             "<FIELD attrname=\"CODE\" fieldtype=\"string\" WIDTH=\"12\"/>"
                             "<FIELD attrname=\"CompanyName\" fieldtype=\"string\" WIDTH=\"100\"/>"
                             "<FIELD attrname=\"Active\" fieldtype=\"boolean\"/>"
                             "</FIELDS></METADATA><ROWDATA>"
                             "<ROW CODE=\"C1\" CompanyName=\"Alpha &amp; Co\" Active=\"TRUE\"/>"
                             "<ROW CODE=\"C2\" CompanyName=\"Beta\" Active=\"FALSE\"/>"
                             "</ROWDATA></DATAPACKET>");
        query.AddDataSet(docs, "Main");
        query.AddDataSet(customers, "Detail");
    }
    TClientDataSet docs, customers;
    TSQLMemQuery query;
};

TEST_F(Join, InnerJoinKeepsColumnNamesAndTypes) {
    // The SQL names MAIN although the set was registered as Main, so table names also ignore case.
    query.SetSQL("SELECT A.DocNo, A.Code, B.CompanyName, A.DocDate, A.DocAmt FROM MAIN A INNER JOIN Detail B "
                 "ON (A.Code=B.Code) ORDER BY A.DocNo ");
    query.Open();
    TClientDataSet& r = query.DataSet();
    ASSERT_EQ(r.FieldCount(), 5);
    const char* names[] = {"DocNo", "Code", "CompanyName", "DocDate", "DocAmt"};
    const TFieldType types[] = {TFieldType::ftString, TFieldType::ftString, TFieldType::ftString,
                                TFieldType::ftDate, TFieldType::ftBCD};
    // String sizes come from WIDTH, a fixed field with DECIMALS 2 becomes ftBCD of size 2, and a
    // date has size 0.
    const int sizes[] = {20, 12, 100, 0, 2};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r.Fields(i)->FieldName(), names[i]);
        EXPECT_EQ(r.Fields(i)->DataType(), types[i]) << names[i];
        EXPECT_EQ(r.Fields(i)->Size(), sizes[i]) << names[i];
    }
    // IV-2's customer is not listed, so the join drops it; a null amount stays null.
    EXPECT_EQ(Rows(r),
              "IV-1,C1,Alpha & Co,02/01/2026,10|IV-3,C2,Beta,05/01/2026,30.5|IV-4,C1,Alpha & Co,06/01/2026,");
    // Result rows are not pending changes.
    EXPECT_EQ(r.ChangeCount(), 0);
    // The result makes a packet like any dataset.
    TClientDataSet copy;
    // The result is written out as a packet and loaded into a fresh dataset, which must show the
    // same rows.
    copy.SetXMLData(r.XMLData());
    EXPECT_EQ(Rows(copy), Rows(r));
}

TEST_F(Join, ComputedColumnsAndSourceCursor) {
    // This puts the docs cursor on record 4, which is checked after the query. A trailing
    // semicolon is accepted below.
    docs.Last();
    customers.SetFilter("Active=True");
    customers.SetFiltered(true);
    query.SetSQL("select b.Active, count(*) AS N, sum(a.DocAmt) * 2 as Twice, 'x' || a.Code AS Tag "
                 "from main a join detail b on a.code = b.code group by a.code order by a.code;");
    query.Open();
    TClientDataSet& r = query.DataSet();
    // A plain column keeps its type; count becomes ftLargeint, arithmetic ftFloat and
    // concatenation ftString.
    EXPECT_EQ(r.Fields(0)->DataType(), TFieldType::ftBoolean);
    EXPECT_EQ(r.Fields(1)->DataType(), TFieldType::ftLargeint);
    EXPECT_EQ(r.Fields(2)->DataType(), TFieldType::ftFloat);
    EXPECT_EQ(r.Fields(3)->DataType(), TFieldType::ftString);
    // With C2 filtered out only the C1 group remains, IV-1 and IV-4: count 2, and the sum of 10
    // and a null is 10, doubled to 20.
    EXPECT_EQ(Rows(r), "True,2,20,xC1") << "the filtered-out customer C2 takes no part";
    EXPECT_EQ(docs.RecNo(), 4) << "reading a source puts its cursor back";
    query.Close();
    EXPECT_FALSE(query.Active());
}

TEST_F(Join, OnlyOneSelectIsAccepted) {
    struct Case {
        const char* sql;
        const char* error;
    } cases[] = {
        {"", "no statement"},
        {"DELETE FROM Main", "not authorized"},
        {"UPDATE Main SET Code='X'", "not authorized"},
        {"INSERT INTO Main (DocNo) VALUES ('Z')", "not authorized"},
        {"DROP TABLE Main", "not authorized"},
        {"ATTACH DATABASE '/tmp/x.db' AS x", "not authorized"},
        {"PRAGMA table_info(Main)", "not authorized"},
        {"SELECT 1; DELETE FROM Main", "only one statement"},
        {"SELECT * FROM Nowhere", "no such table"},
        {"SELEKT *", "syntax error"},
        {"SELECT A.Nope FROM Main A", "no such column"},
    };
    // A successful Open first makes the query active, so each failure below is shown to leave it
    // closed.
    query.SetSQL("SELECT DocNo FROM Main");
    query.Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        query.SetSQL(c.sql);
        try {
            query.Open();
            ADD_FAILURE() << "accepted";
        } catch (const EDatabaseError& e) {
            // Only a substring of the message is matched.
            EXPECT_NE(e.Message().find(c.error), std::string::npos) << e.Message();
        }
        EXPECT_FALSE(query.Active());
    }
    // The source still has its four rows after the refused statements.
    EXPECT_EQ(docs.RecordCount(), 4);
}

TEST_F(Join, NamesAreRegisteredOnce) {
    TClientDataSet other;
    // MAIN clashes with Main, because registered names are compared ignoring case.
    EXPECT_THROW(query.AddDataSet(other, "MAIN"), EDatabaseError);
    TClientDataSet closed;
    query.AddDataSet(closed, "Closed");
    query.SetSQL("SELECT 1");
    // A registered dataset that was never loaded makes Open fail even for a SELECT that names no
    // table.
    EXPECT_THROW(query.Open(), EDatabaseError);
    // ClearDataSets drops every registration, after which the same query succeeds.
    query.ClearDataSets();
    query.Open();
    EXPECT_EQ(Rows(query.DataSet()), "1");
}

} // namespace
