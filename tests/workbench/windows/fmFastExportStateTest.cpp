/*
 * Tests the state behind the fast export window. It covers the job table FillJobs builds, how
 * AddJob numbers new jobs, and the SQL, key and caption that JobListing picks per job kind. It
 * also covers the file names JobFileName makes from a listing row, the bulk date changes, and the
 * list of ticked jobs. Jobs live in a TClientDataSet whose SEQ, CHECKED, BIZOBJECT, DESCRIPTION,
 * TYPE and DATEFROM/DATETO fields the tests read back, and the TYPE number equals the TFastJobKind
 * value cast to int. ExpectedJobs is the reference table in SEQ order, and Working fixes the date
 * used to fill the table.
 */
#include "workbench/windows/fmFastExportState.h"

#include "framework/SystemEx.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// One expected row. Type is the job kind number, and 0 means the job carries no date range, so
// DATEFROM and DATETO are null.
struct TExpectedJob {
    const char* bizObject;
    const char* description;
    int type;
};

// The job table as the window shows it, in SEQ order.
const TExpectedJob ExpectedJobs[] = {
    {"GL_OR", "GL Cash Book - Official Receipt", 4},
    {"GL_PV", "GL Cash Book - Payment Voucher", 5},
    {"GL_JE", "GL Journal Entry", 1},
    {"GL_BA", "GL Foreign Bank Adjustment", 1},
    {"AR_CUSTOMER", "Maintain Customer", 2},
    {"AR_IV", "Customer Invoice", 1},
    {"AR_PM", "Customer Payment", 1},
    {"AR_DN", "Customer Debit Note", 1},
    {"AR_CN", "Customer Credit Note", 1},
    {"AR_CF", "Customer Refund", 1},
    {"AR_CT", "Customer Contra", 1},
    {"AP_SUPPLIER", "Maintain Supplier", 2},
    {"AP_PI", "Supplier Invoice", 1},
    {"AP_SP", "Supplier Payment", 1},
    {"AP_SD", "Supplier Debit Note", 1},
    {"AP_SC", "Supplier Credit Note", 1},
    {"AP_SF", "Supplier Refund", 1},
    {"AP_ST", "Supplier Contra", 1},
    {"SL_QT", "Sales Quotation", 1},
    {"SL_SO", "Sales Order", 1},
    {"SL_DO", "Sales Delivery Order", 1},
    {"SL_IV", "Sales Invoice", 1},
    {"SL_CS", "Cash Sales", 1},
    {"SL_ED", "Extra Delivery Order", 1},
    {"SL_DN", "Sales Debit Note", 1},
    {"SL_CN", "Sales Credit Note", 1},
    {"PH_PQ", "Purchase Request", 1},
    {"PH_PO", "Purchase Order", 1},
    {"PH_GR", "Goods Received", 1},
    {"PH_PI", "Purchase Invoice", 1},
    {"PH_CP", "Cash Purchase", 1},
    {"PH_EG", "Extra Goods Received", 1},
    {"PH_SD", "Purchase Debit Note", 1},
    {"PH_SC", "Purchase Returned", 1},
    {"ST_GROUP", "Maintain Stock Group", 0},
    {"ST_ITEM", "Maintain Stock Item", 3},
    {"ST_CATEGORY", "Maintain Stock Category", 0},
    {"ST_PRICETAG", "Maintain Stock Price Tag", 0},
    {"ST_LOCATION", "Maintain Stock Location", 0},
    {"ST_ITEM_MATRIX", "Maintain Stock Item Matrix", 0},
    {"ST_RC", "Stock Received", 1},
    {"ST_IS", "Stock Issue", 1},
    {"ST_XF", "Stock Transfer", 1},
    {"ST_AJ", "Stock Adjustment", 1},
    {"ST_AS", "BOM - Stock Item Assemble", 1},
    {"ST_DS", "BOM - Stock Item Disassemble", 1},
    {"AGENT", "Maintain Agent", 0},
    {"AREA", "Maintain Area", 0},
    {"TERMS", "Maintain Terms", 0},
    {"CURRENCY", "Maintain Currency", 0},
    {"PROJECT", "Maintain Project", 0},
    {"CompanyCategory", "Maintain Company Category", 0},
};

// Noon on 14 Feb 2026. The time of day must not show in the default ranges, which run from 1 Feb
// to 28 Feb.
const TDateTime Working = EncodeDate(2026, 2, 14) + 0.5;

// Walks the table in record order against ExpectedJobs, so SEQ 1 must come first. Every row is
// ticked "T", dated kinds carry the working month, and kind 0 carries nulls. The 52 descriptions
// are all distinct, so one description picks out one job.
TEST(FastExportJobs, TableHoldsTheFiftyTwoJobsTickedWithTheWorkingMonth) {
    TClientDataSet jobs;
    FillJobs(jobs, Working);
    ASSERT_EQ(jobs.RecordCount(), 52);
    ASSERT_EQ(std::size(ExpectedJobs), 52u);
    std::set<std::string> descriptions;
    int seq = 0;
    for (jobs.First(); !jobs.Eof(); jobs.Next(), ++seq) {
        const TExpectedJob& e = ExpectedJobs[seq];
        SCOPED_TRACE(e.bizObject);
        // Fields are looked up here as "Seq" and "checked" and elsewhere as "SEQ" and "CHECKED",
        // so the lookup must ignore case.
        EXPECT_EQ(jobs.FieldByName("Seq")->AsInteger(), seq + 1);
        EXPECT_EQ(jobs.FieldByName("checked")->AsString(), "T");
        EXPECT_EQ(jobs.FieldByName("BIZOBJECT")->AsString(), e.bizObject);
        EXPECT_EQ(jobs.FieldByName("DESCRIPTION")->AsString(), e.description);
        EXPECT_EQ(jobs.FieldByName("TYPE")->AsInteger(), e.type);
        if (e.type == 0) {
            EXPECT_TRUE(jobs.FieldByName("DATEFROM")->IsNull());
            EXPECT_TRUE(jobs.FieldByName("DATETO")->IsNull());
        } else {
            EXPECT_DOUBLE_EQ(jobs.FieldByName("DATEFROM")->AsDateTime(), EncodeDate(2026, 2, 1));
            EXPECT_DOUBLE_EQ(jobs.FieldByName("DATETO")->AsDateTime(), EncodeDate(2026, 2, 28));
        }
        descriptions.insert(e.description);
    }
    EXPECT_EQ(descriptions.size(), 52u);
    // Field sizes and the display label are checked as part of the table layout.
    EXPECT_EQ(jobs.FieldByName("BIZOBJECT")->Size(), 50);
    EXPECT_EQ(jobs.FieldByName("DESCRIPTION")->Size(), 100);
    EXPECT_EQ(jobs.FieldByName("DATEFROM")->DisplayLabel(), "Date From");
}

// After SEQ 3 is deleted, the next AddJob fills the gap with 3. With no gap left, the following
// one takes 53, one past the 52 filled jobs. An AllCodes job stays undated even though a working
// date is passed.
TEST(FastExportJobs, AddJobTakesTheSmallestFreeSeq) {
    TClientDataSet jobs;
    FillJobs(jobs, Working);
    ASSERT_TRUE(jobs.Locate("SEQ", "3"));
    jobs.Delete();
    AddJob(jobs, "GL_JE", "Journal again", TFastJobKind::Documents, Working);
    ASSERT_TRUE(jobs.Locate("DESCRIPTION", "Journal again"));
    EXPECT_EQ(jobs.FieldByName("SEQ")->AsInteger(), 3);
    AddJob(jobs, "AGENT", "Agents again", TFastJobKind::AllCodes, Working);
    ASSERT_TRUE(jobs.Locate("DESCRIPTION", "Agents again"));
    EXPECT_EQ(jobs.FieldByName("SEQ")->AsInteger(), 53);
    EXPECT_TRUE(jobs.FieldByName("DATEFROM")->IsNull());
}

// Only the exact uppercase prefixes "ST" and "GL" at the start count. Lower or mixed case and a
// prefix shifted by one character are false, as is any text shorter than two characters.
TEST(FastExportJobs, StockAndGLNamesByTheirFirstTwoCharacters) {
    struct TCase {
        const char* name;
        bool stockOrGL;
    } cases[] = {{"ST_AS", true},  {"GL_JE", true},  {"STOCK", true}, {"GL", true}, {"AR_IV", false},
                 {"st_as", false}, {"Gl_JE", false}, {"S", false},    {"", false},  {"XST_AS", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsStockOrGLObject(c.name), c.stockOrGL) << c.name;
}

// AllCodes lists codes without any date. Documents select Dockey and DocNo, adding Code only when
// the name is not a stock or GL object (AR_IV has it, GL_JE and ST_AS do not). Masters and
// StockItems filter on CreationDate. Cash book kinds read GL_CB with a null FROMDOCTYPE and the
// matching DOCTYPE. KeyField is the column as selected, while KeyParam spells it "DocKey".
TEST(FastExportListing, SqlKeyAndCaptionPerKind) {
    const TDateTime jan1 = EncodeDate(2019, 1, 1), jan31 = EncodeDate(2019, 1, 31);
    struct TCase {
        const char* biz;
        TFastJobKind kind;
        TDateTime from, to;
        const char* sql;
        const char* keyField;
        const char* keyParam;
        const char* caption;
    } cases[] = {
        {"AGENT", TFastJobKind::AllCodes, jan1, jan31, "SELECT Code FROM AGENT", "Code", "Code", "Code"},
        {"AR_IV", TFastJobKind::Documents, jan1, jan31,
         "SELECT Dockey,DocNo,Code FROM AR_IV WHERE DocDate BETWEEN '01 Jan 2019' AND '31 Jan 2019' ",
         "Dockey", "DocKey", "Code"},
        {"GL_JE", TFastJobKind::Documents, jan1, jan31,
         "SELECT Dockey,DocNo FROM GL_JE WHERE DocDate BETWEEN '01 Jan 2019' AND '31 Jan 2019' ", "Dockey",
         "DocKey", "DocNo"},
        {"ST_AS", TFastJobKind::Documents, jan1, jan31,
         "SELECT Dockey,DocNo FROM ST_AS WHERE DocDate BETWEEN '01 Jan 2019' AND '31 Jan 2019' ", "Dockey",
         "DocKey", "DocNo"},
        {"AR_CUSTOMER", TFastJobKind::Masters, jan1, jan31,
         "SELECT Code FROM AR_CUSTOMER WHERE CreationDate BETWEEN '01 Jan 2019' AND '31 Jan 2019' ", "Code",
         "Code", "Code"},
        {"ST_ITEM", TFastJobKind::StockItems, jan1, jan31,
         "SELECT Dockey, Code FROM ST_ITEM WHERE CreationDate BETWEEN '01 Jan 2019' AND '31 Jan 2019' ",
         "Dockey", "DocKey", "Code"},
        {"GL_OR", TFastJobKind::CashBookReceipts, jan1, jan31,
         "SELECT Dockey, DocNo FROM GL_CB  WHERE DocDate BETWEEN '01 Jan 2019' AND '31 Jan 2019'  AND "
         "FROMDOCTYPE IS NULL AND DOCTYPE='OR'",
         "Dockey", "DocKey", "DocNo"},
        {"GL_PV", TFastJobKind::CashBookPayments, jan1, jan31,
         "SELECT Dockey, DocNo FROM GL_CB  WHERE DocDate BETWEEN '01 Jan 2019' AND '31 Jan 2019'  AND "
         "FROMDOCTYPE IS NULL AND DOCTYPE='PV'",
         "Dockey", "DocKey", "DocNo"},
        // An empty date is day 0; a time of day does not show.
        {"SL_IV", TFastJobKind::Documents, 0, EncodeDate(2026, 12, 31) + 0.99,
         "SELECT Dockey,DocNo,Code FROM SL_IV WHERE DocDate BETWEEN '30 Dec 1899' AND '31 Dec 2026' ",
         "Dockey", "DocKey", "Code"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.biz);
        // The object name is placed into the statement text as is, for example "FROM AR_IV".
        TJobListing l = JobListing(c.biz, c.kind, c.from, c.to);
        EXPECT_EQ(l.Sql, c.sql);
        EXPECT_EQ(l.KeyField, c.keyField);
        EXPECT_EQ(l.KeyParam, c.keyParam);
        EXPECT_EQ(l.CaptionField, c.caption);
    }
}

// Empty names, names with a space, semicolon, quote or "--", and names that start with a digit
// must throw. A bad name therefore never appears in a returned statement.
TEST(FastExportListing, NameThatIsNoIdentifierNeverReachesTheSql) {
    for (const char* bad : {"", "AR_IV; DELETE FROM AR_IV", "AR IV", "AGENT--", "1AGENT", "AR_IV'"}) {
        EXPECT_THROW(JobListing(bad, TFastJobKind::AllCodes, 0, 0), Exception) << bad;
    }
}

// QuotedUSDate formats with the global DefaultUSDateFormat and wraps the result in single quotes,
// doubling any quote the format yields. So "dd\"'\"yyyy" gives 05'2026, which is quoted as
// '05''2026'.
TEST(FastExportListing, QuotedDateDoublesAQuote) {
    EXPECT_EQ(QuotedUSDate(EncodeDate(2026, 3, 5)), "'05 Mar 2026'");
    std::string saved = DefaultUSDateFormat;
    // Text in single quotes inside the format comes out literally, without its quotes, giving "05
    // x 2026".
    DefaultUSDateFormat = "dd 'x' yyyy";
    EXPECT_EQ(QuotedUSDate(EncodeDate(2026, 3, 5)), "'05 x 2026'");
    DefaultUSDateFormat = "dd\"'\"yyyy";
    EXPECT_EQ(QuotedUSDate(EncodeDate(2026, 3, 5)), "'05''2026'");
    // Restores the shared global so later tests format dates as before. Failed EXPECTs do not
    // leave the test, so this line still runs after them.
    DefaultUSDateFormat = saved;
}

// One row holds Dockey 7, DocNo IV/0007 and Code C-001. A name is the business object, then DocNo,
// Code or both according to the listing, then "xml", joined by dots. The slash in the DocNo is
// kept.
TEST(FastExportListing, FileNamesPerFamily) {
    TClientDataSet rows;
    rows.FieldDefs().Add("Dockey", TFieldType::ftInteger);
    rows.FieldDefs().Add("DocNo", TFieldType::ftString, 30);
    rows.FieldDefs().Add("Code", TFieldType::ftString, 30);
    rows.CreateDataSet();
    rows.Append();
    rows.FieldByName("Dockey")->SetAsInteger(7);
    rows.FieldByName("DocNo")->SetAsString("IV/0007");
    rows.FieldByName("Code")->SetAsString("C-001");
    rows.Post();
    struct TCase {
        const char* biz;
        TFastJobKind kind;
        const char* name;
    } cases[] = {
        {"AGENT", TFastJobKind::AllCodes, "AGENT.C-001.xml"},
        {"AR_IV", TFastJobKind::Documents, "AR_IV.IV/0007.C-001.xml"},
        {"GL_JE", TFastJobKind::Documents, "GL_JE.IV/0007.xml"},
        {"ST_AS", TFastJobKind::Documents, "ST_AS.IV/0007.xml"},
        {"AP_SUPPLIER", TFastJobKind::Masters, "AP_SUPPLIER.C-001.xml"},
        {"ST_ITEM", TFastJobKind::StockItems, "ST_ITEM.C-001.xml"},
        {"GL_OR", TFastJobKind::CashBookReceipts, "GL_OR.IV/0007.xml"},
        {"GL_PV", TFastJobKind::CashBookPayments, "GL_PV.IV/0007.xml"},
    };
    // The dates are 0 because only the key and caption choice of the listing affects the file
    // name.
    for (const auto& c : cases) {
        TJobListing l = JobListing(c.biz, c.kind, 0, 0);
        EXPECT_EQ(JobFileName(c.biz, l, rows), c.name);
    }
}

// Fills the table with the February range and then unticks every even SEQ. The range tests can
// then show that ticks are ignored, and TickedJobs must keep only the odd rows.
class FastExportRanges : public ::testing::Test {
protected:
    void SetUp() override {
        FillJobs(jobs_, Working);
        // Ticks do not matter: half the jobs are unticked.
        for (jobs_.First(); !jobs_.Eof(); jobs_.Next())
            if (jobs_.FieldByName("SEQ")->AsInteger() % 2 == 0) {
                // Each untick is an Edit, a field write and a Post on the current record.
                jobs_.Edit();
                jobs_.FieldByName("CHECKED")->SetAsString("F");
                jobs_.Post();
            }
    }
    // Jobs whose range is exactly from..to.
    std::set<std::string> WithRange(TDateTime from, TDateTime to) {
        // A row with either end null never matches, so kind 0 jobs never appear. The result is a
        // set of BIZOBJECT names.
        std::set<std::string> out;
        for (jobs_.First(); !jobs_.Eof(); jobs_.Next()) {
            TField* f = jobs_.FieldByName("DATEFROM");
            TField* t = jobs_.FieldByName("DATETO");
            // Matching uses exact double equality, so the stored range must equal the whole-day
            // values passed in.
            if (!f->IsNull() && !t->IsNull() && f->AsDateTime() == from && t->AsDateTime() == to)
                out.insert(jobs_.FieldByName("BIZOBJECT")->AsString());
        }
        return out;
    }
    TClientDataSet jobs_;
    // July to September 2025 differs from the February default, so a row carrying this range was
    // changed by the call.
    const TDateTime from_ = EncodeDate(2025, 7, 1), to_ = EncodeDate(2025, 9, 30);
};

TEST_F(FastExportRanges, ChangeSetsEveryDatedJobAndLeavesTheTableUnfiltered) {
    // Starts away from the first record to show the call leaves the cursor at record 1.
    jobs_.SetRecNo(20);
    // 41 is the 52 jobs minus the 11 of kind 0. Afterwards the table is unfiltered, its controls
    // are enabled and all 52 rows are visible again.
    EXPECT_EQ(ApplyDatesToAll(jobs_, from_, to_), 41);
    EXPECT_EQ(jobs_.RecNo(), 1);
    EXPECT_FALSE(jobs_.Filtered());
    EXPECT_FALSE(jobs_.ControlsDisabled());
    EXPECT_EQ(jobs_.RecordCount(), 52);
    std::set<std::string> dated;
    for (const TExpectedJob& e : ExpectedJobs)
        if (e.type != 0)
            dated.insert(e.bizObject);
    EXPECT_EQ(WithRange(from_, to_), dated);
    // Jobs without dates stay without.
    ASSERT_TRUE(jobs_.Locate("BIZOBJECT", "AGENT"));
    EXPECT_TRUE(jobs_.FieldByName("DATEFROM")->IsNull());
}

TEST_F(FastExportRanges, ChangeSelectedSetsOnlyTheNamedDatedJobs) {
    // Jobs are named by description. "Maintain Agent" is kind 0 and "No such job" matches nothing,
    // so 3 change, ST_ITEM among them since kind 3 is dated. The other 38 dated jobs keep
    // February.
    int changed = ApplyDatesToJobs(
        jobs_,
        {"Customer Invoice", "GL Journal Entry", "Maintain Agent", "No such job", "Maintain Stock Item"},
        from_, to_);
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(WithRange(from_, to_), (std::set<std::string>{"AR_IV", "GL_JE", "ST_ITEM"}));
    EXPECT_EQ(WithRange(EncodeDate(2026, 2, 1), EncodeDate(2026, 2, 28)).size(), 41u - 3u);
}

TEST_F(FastExportRanges, TickedJobsInSeqOrderWithTheirRanges) {
    std::vector<TFastJob> ticked = TickedJobs(jobs_);
    // Only odd SEQs stay ticked, so entry i is ExpectedJobs[2 * i], which is SEQ 2i + 1. That
    // gives 26 of the 52 jobs.
    ASSERT_EQ(ticked.size(), 26u);
    for (size_t i = 0; i < ticked.size(); ++i) {
        const TExpectedJob& e = ExpectedJobs[2 * i];
        EXPECT_EQ(ticked[i].BizObject, e.bizObject);
        EXPECT_EQ(ticked[i].Description, e.description);
        EXPECT_EQ(static_cast<int>(ticked[i].Kind), e.type);
        // Undated jobs report 0 here instead of the null the table holds.
        EXPECT_DOUBLE_EQ(ticked[i].DateFrom, e.type ? EncodeDate(2026, 2, 1) : 0);
        EXPECT_DOUBLE_EQ(ticked[i].DateTo, e.type ? EncodeDate(2026, 2, 28) : 0);
    }
}

TEST(FastExportRun, ArchivesSwitchToZip64ByThemselves) {
    // Built from a default automation object and two empty lists, the run still reports Auto as
    // its Zip64 mode.
    TFastExportRun run(TAutoObject(), {}, {});
    EXPECT_EQ(run.Zip64Mode(), TZip64Mode::Auto);
}

} // namespace
