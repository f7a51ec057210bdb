/*
 * Tests the lookup data module and its helpers against a demo company database. The checks cover
 * which BizObjects.Find calls GetData makes per module, business object and build number, the
 * exact Select arguments, and the join that gives AR documents their customer names. They also
 * cover what survives a host failure, JoinMainDetail on its own, the lookup form's views over the
 * loaded lists, and the SetCheckedOnSelection and SetCheckedOnAll helpers. LookupDataTest builds
 * one company per suite, and each test works on a fresh copy of its file with host call logging
 * on. Query reads that file directly through SQLite as the reference the host's results are
 * compared with.
 */
#include "workbench/Workbench.Checked.h"
#include "workbench/lookups/SqlComLookupUnit.h"
#include "workbench/lookups/dmSQLUnit.h"

#include "host/Host.BizApp.h"
#include "host/Host.DemoCompany.h"
#include "host/Host.Diagnostics.h"
#include "host/Host.Settings.h"
#include "platform/ui/DBGrids.h"
#include "tests/support/TempCompany.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// In upper case: the host writes names as its tables spell them, and users match them without
// regard to case.
std::vector<std::string> FieldNames(const TClientDataSet& ds) {
    std::vector<std::string> names;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        std::string n = ds.Fields(i)->FieldName();
        for (char& c : n)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        names.push_back(n);
    }
    return names;
}

// Walks the dataset from First to Eof, so the cursor ends past the last record. The set sorts the
// values and merges duplicates.
std::set<std::string> Column(TClientDataSet& ds, const std::string& field) {
    std::set<std::string> values;
    for (ds.First(); !ds.Eof(); ds.Next())
        values.insert(ds.FieldByName(field)->AsString());
    return values;
}

class LookupDataTest : public ::testing::Test {
protected:
    // The company is built once per suite; every test takes its own copy, so building it per test
    // is not needed.
    static void SetUpTestSuite() {
        company_ = std::make_unique<TTempCompany>(
            TDemoCompanyOptions{.seed = 11, .documents = 37 * 3, .year = 2026}, "qxlookup");
    }
    static void TearDownTestSuite() { company_.reset(); }

    void SetUp() override {
        // A fresh copy per test keeps the UPDATE and DELETE statements of one test away from the
        // others.
        db_ = company_->FreshCopy();
        THostSettings s;
        s.companyDatabase = db_;
        SetHostSettings(s);
        RegisterBizAppServer();
        // Resetting and then enabling logging means CallsOf reports only this test's host calls.
        THostDiagnostics::Instance().Reset();
        THostDiagnostics::Instance().SetLogging(true);
        dm = std::make_unique<TdmSQL>();
        // The lambda reads buildNo through this at each call, so a test that changes buildNo
        // changes what GetData sees next.
        dm->HostBuildNumber = [this] { return buildNo; };
    }
    void TearDown() override {
        // The data module goes first, the diagnostics and settings next, and the file is removed
        // only after nothing uses it.
        dm.reset();
        THostDiagnostics::Instance().Reset();
        ResetHostSettings();
        UnregisterProgID(HostProgID);
        std::filesystem::remove(db_);
    }

    // Straight from the file, independent of the host.
    std::set<std::string> Query(const std::string& sql) {
        sqlite3* db = nullptr;
        // Opened read-write because tests also send UPDATE and DELETE through this function; such
        // statements return no rows and so an empty set.
        sqlite3_open_v2(db_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt* stmt = nullptr;
        std::set<std::string> out;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        // Only the first column is collected; NULL values are skipped and duplicates merge.
        while (sqlite3_step(stmt) == SQLITE_ROW)
            if (sqlite3_column_count(stmt) > 0 && sqlite3_column_text(stmt, 0))
                out.insert(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return out;
    }

    // Returns the first argument of each BizObjects.Find call logged since the last reset or
    // ClearCalls, in call order.
    std::vector<std::string> Finds() {
        std::vector<std::string> names;
        for (const THostCall& c : THostDiagnostics::Instance().CallsOf("BizObjects.Find"))
            names.push_back(c.args.at(0));
        return names;
    }

    static inline std::unique_ptr<TTempCompany> company_;
    std::string db_;
    int buildNo = 776;
    std::unique_ptr<TdmSQL> dm;
};

// Each case gives the module, business object and build number, and lists the Finds expected in
// order. From the cases: build 449 adds CompanyCategory to Tools and 448 does not. Lower-case "ar"
// and an empty module load nothing. A business object of spaces adds no Find, SL loads customers
// and PH loads suppliers, and ST finds ST_Item twice.
TEST_F(LookupDataTest, EachModuleLoadsItsListsInOrder) {
    using V = std::vector<std::string>;
    struct {
        const char* module;
        const char* bizObject;
        int build;
        V finds;
    } cases[] = {
        {"Tools", "", 448, {"Agent", "Area", "Terms", "Project", "Currency"}},
        {"Tools", "", 449, {"Agent", "Area", "Terms", "Project", "Currency", "CompanyCategory"}},
        {"ar", "AR_IV", 776, {}},
        {"", "", 776, {}},
        {"AR", "   ", 776, {"AR_Customer"}},
        {"SL", "SL_IV", 776, {"AR_Customer", "SL_IV"}},
        {"PH", "", 776, {"AP_Supplier"}},
        {"AP", "AP_PI", 776, {"AP_Supplier", "AP_PI"}},
        {"ST", "", 776, {"ST_Group", "ST_Location", "ST_Category", "ST_PriceTag", "ST_Item", "ST_Item"}},
        {"GL", "", 776, {"GL_Acc", "PMMethod"}},
        {"GL", "GL_JE", 776, {"GL_Acc", "PMMethod", "GL_JE"}},
    };
    for (const auto& c : cases) {
        buildNo = c.build;
        // Calls are cleared per case, so each comparison sees that case's Finds alone.
        THostDiagnostics::Instance().ClearCalls();
        dm->GetData(c.module, c.bizObject, "");
        EXPECT_EQ(Finds(), c.finds) << c.module << " " << c.build;
    }
    // The last Tools case ran at build 449, so the category list was loaded.
    EXPECT_FALSE(dm->cdsCompanyCategory.IsEmpty());
}

// The customer list's Select carries its fixed status filter with a trailing space, while the
// caller's filter reaches the document Select unchanged. Both Selects carry the same fourth
// argument and two empty trailing ones.
TEST_F(LookupDataTest, SelectGetsTheFieldsFilterAndOrderExactly) {
    dm->GetData("AR", "AR_IV", "DocDate >= '01/01/2026'");
    std::vector<THostCall> selects = THostDiagnostics::Instance().CallsOf("BizObject.Select");
    ASSERT_EQ(selects.size(), 2u);
    EXPECT_EQ(selects[0].args, (std::vector<std::string>{"Code,CompanyName,CurrencyCode",
                                                         "Status NOT IN ('I', 'S') ", "Code", "SX", "", ""}));
    EXPECT_EQ(selects[1].args, (std::vector<std::string>{"DocNo,Code, DocDate, DocAmt",
                                                         "DocDate >= '01/01/2026'", "DocNo", "SX", "", ""}));
    // The loaded customer count must equal the number of customers that are neither inactive nor
    // suspended.
    EXPECT_EQ(dm->cdsAR_Customer.RecordCount(),
              static_cast<int>(Query("SELECT Code FROM AR_Customer WHERE Status NOT IN ('I','S')").size()));
}

TEST_F(LookupDataTest, DocumentsOfUnlistedCustomersDropOutOfTheJoinOnly) {
    // One customer with documents is suspended.
    std::set<std::string> withDocs = Query("SELECT DISTINCT Code FROM AR_IV");
    ASSERT_FALSE(withDocs.empty());
    std::string suspended = *withDocs.begin();
    // Query runs the UPDATE too, and its empty result is discarded.
    Query("UPDATE AR_Customer SET Status='S' WHERE Code='" + suspended + "'");

    dm->GetData("AR", "AR_IV");
    // Expected: only documents whose customer is still listed.
    std::set<std::string> expected = Query(
        "SELECT DocNo FROM AR_IV WHERE Code IN (SELECT Code FROM AR_Customer WHERE Status NOT IN ('I','S'))");
    EXPECT_EQ(Column(dm->cdsDocNo, "DocNo"), expected);
    EXPECT_EQ(Column(dm->cdsDocNo, "Code").count(suspended), 0u);
    // The joined list has the document's fields with the customer's name placed after Code.
    EXPECT_EQ(FieldNames(dm->cdsDocNo),
              (std::vector<std::string>{"DOCNO", "CODE", "COMPANYNAME", "DOCDATE", "DOCAMT"}));
    // Every document carries its customer's name.
    for (dm->cdsDocNo.First(); !dm->cdsDocNo.Eof(); dm->cdsDocNo.Next())
        EXPECT_FALSE(dm->cdsDocNo.FieldByName("CompanyName")->AsString().empty());

    // Sales documents are not joined: the suspended customer's invoices stay.
    std::set<std::string> suspendedSales = Query("SELECT DocNo FROM SL_IV WHERE Code='" + suspended + "'");
    // The same customer's SL_IV documents all stay, since sales documents are not joined with the
    // customer list.
    dm->GetData("SL", "SL_IV");
    EXPECT_EQ(Column(dm->cdsDocNo, "DocNo"), Query("SELECT DocNo FROM SL_IV"));
    for (const std::string& d : suspendedSales)
        EXPECT_EQ(Column(dm->cdsDocNo, "DocNo").count(d), 1u);
}

// The document list's fields follow the last call that named a business object. An empty business
// object keeps them, and Tools, which has no document list, leaves them as they were.
TEST_F(LookupDataTest, TheDocumentListFollowsTheLastCallWithABusinessObject) {
    struct {
        const char* module;
        const char* bizObject;
        std::vector<std::string> fields;
    } cases[] = {
        {"GL", "GL_PV", {"DOCNO", "DOCDATE", "PAYMENTMETHOD", "DESCRIPTION", "DOCAMT"}},
        {"GL", "GL_JE", {"DOCNO", "DOCDATE", "DESCRIPTION"}},
        {"GL", "", {"DOCNO", "DOCDATE", "DESCRIPTION"}}, // kept as it was
        {"ST", "ST_AJ", {"DOCNO", "DOCDATE", "DOCAMT"}},
        {"Tools", "ST_AJ", {"DOCNO", "DOCDATE", "DOCAMT"}}, // Tools has no document list
    };
    for (const auto& c : cases) {
        dm->GetData(c.module, c.bizObject);
        EXPECT_EQ(FieldNames(dm->cdsDocNo), c.fields) << c.module << " " << c.bizObject;
    }
    // Payment methods carry their GL account's description and keep only listed accounts.
    dm->GetData("GL");
    std::set<std::string> accounts = Column(dm->cdsGL_Acc, "Code");
    ASSERT_FALSE(dm->cdsPMMethod.IsEmpty());
    EXPECT_EQ(FieldNames(dm->cdsPMMethod), (std::vector<std::string>{"CODE", "DESCRIPTION", "CURRENCYCODE"}));
    // Every payment method code must appear among the loaded GL account codes.
    for (const std::string& code : Column(dm->cdsPMMethod, "Code"))
        EXPECT_EQ(accounts.count(code), 1u) << code;
}

// The second Select fails, and the expectations show the order around it. Agents are reloaded
// before the failure, so they come back empty after the DELETE, while areas keep the count from
// the first load.
TEST_F(LookupDataTest, AHostFailureKeepsWhatWasLoadedBeforeIt) {
    dm->GetData("Tools");
    int areas = dm->cdsArea.RecordCount();
    ASSERT_GT(areas, 0);
    Query("DELETE FROM Agent");
    THostDiagnostics::Instance().FailOn("Select", 2, "Select failed on purpose");
    try {
        dm->GetData("Tools");
        FAIL() << "no error";
    } catch (const std::exception& e) {
        // The host's message must reach the thrown error's text.
        EXPECT_NE(std::string(e.what()).find("Select failed on purpose"), std::string::npos) << e.what();
    }
    EXPECT_EQ(dm->cdsAgent.RecordCount(), 0); // reloaded before the failure
    EXPECT_EQ(dm->cdsArea.RecordCount(), areas);

    // Malformed host XML surfaces as EDBClient; the flag is switched off again so teardown runs
    // normally.
    THostDiagnostics::Instance().SetMalformedXml(true);
    EXPECT_THROW(dm->GetData("AR"), EDBClient);
    THostDiagnostics::Instance().SetMalformedXml(false);
}

// Three documents meet two customers: IV-2 has code X with no detail row and drops out of the
// inner join. ORDER BY puts IV-1 first although IV-3 was appended first. The ampersand and quotes
// survive the XML round trip, and CompanyName keeps the detail field's size of 40.
TEST(JoinMainDetail, InnerJoinOverTwoPacketsKeepsRowsOnBothSides) {
    TClientDataSet main, detail;
    main.FieldDefs().Add("DocNo", TFieldType::ftString, 20);
    main.FieldDefs().Add("Code", TFieldType::ftString, 10);
    main.FieldDefs().Add("DocAmt", TFieldType::ftCurrency);
    main.CreateDataSet();
    detail.FieldDefs().Add("Code", TFieldType::ftString, 10);
    detail.FieldDefs().Add("CompanyName", TFieldType::ftString, 40);
    detail.CreateDataSet();
    for (auto [doc, code, amt] : {std::tuple{"IV-3", "B", 3.5}, {"IV-1", "A", 1.25}, {"IV-2", "X", 2.0}}) {
        main.Append();
        main.FieldByName("DocNo")->SetAsString(doc);
        main.FieldByName("Code")->SetAsString(code);
        main.FieldByName("DocAmt")->SetAsFloat(amt);
        main.Post();
    }
    for (auto [code, name] : {std::pair{"A", "Alpha & Co"}, {"B", "Beta \"Ltd\""}}) {
        detail.Append();
        detail.FieldByName("Code")->SetAsString(code);
        detail.FieldByName("CompanyName")->SetAsString(name);
        detail.Post();
    }
    TClientDataSet result;
    result.SetXMLData(TdmSQL::JoinMainDetail(main.XMLData(), detail.XMLData(),
                                             "SELECT A.DocNo, B.CompanyName, A.DocAmt FROM MAIN A INNER JOIN "
                                             "Detail B ON (A.Code=B.Code) ORDER BY A.DocNo "));
    ASSERT_EQ(result.RecordCount(), 2);
    result.First();
    EXPECT_EQ(result.FieldByName("DocNo")->AsString(), "IV-1");
    EXPECT_EQ(result.FieldByName("CompanyName")->AsString(), "Alpha & Co");
    EXPECT_DOUBLE_EQ(result.FieldByName("DocAmt")->AsFloat(), 1.25);
    result.Next();
    EXPECT_EQ(result.FieldByName("CompanyName")->AsString(), "Beta \"Ltd\"");
    EXPECT_EQ(result.FieldByName("CompanyName")->Size(), 40);

    // A packet that does not parse throws EDBClient; a statement that is not a SELECT throws
    // EDatabaseError.
    EXPECT_THROW(TdmSQL::JoinMainDetail("<not a packet", detail.XMLData(), "SELECT * FROM Main"), EDBClient);
    EXPECT_THROW(TdmSQL::JoinMainDetail(main.XMLData(), detail.XMLData(), "DELETE FROM Main"),
                 EDatabaseError);
}

// GetSqlComLookup returns the same form each time. The model tester fails fatally on any
// inconsistent model signal during the load. In grid mode the view holds at most one batch of
// rows, while footer 0 shows the full record count. The form is released at the end, since it
// outlives the test otherwise.
TEST_F(LookupDataTest, LookupFormViewsShowTheModulesLists) {
    TSqlComLookup* form = GetSqlComLookup();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(GetSqlComLookup(), form);
    EXPECT_EQ(form->Caption(), "Sql Com Lookup Grid");
    TGridTableView* view = form->FindView("gvARCustomer");
    ASSERT_EQ(view, form->gvARCustomer);
    QAbstractItemModelTester tester(&view->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_NE(view->ColumnByName("gvARCustomerCode"), nullptr);
    EXPECT_EQ(view->KeyFieldNames(), "Code");
    EXPECT_FALSE(view->ColumnByName("gvARCustomerAgent")->Visible);

    dm->GetData("AR", "AR_IV");
    EXPECT_EQ(view->Model().rowCount(),
              std::min(dm->cdsAR_Customer.RecordCount(), TGridDataModel::GridModeBatch));
    EXPECT_EQ(view->FooterText(0), std::to_string(dm->cdsAR_Customer.RecordCount()));
    EXPECT_EQ(view->Model().data(view->Model().index(0, 0)).toString().toStdString(),
              *Column(dm->cdsAR_Customer, "Code").begin());

    TGridTableView* docs = form->gvARIV;
    ASSERT_GT(dm->cdsDocNo.RecordCount(), 0);
    dm->cdsDocNo.First();
    // Column 4 of the document view is the amount, which must display a decimal point.
    std::string amount = docs->Model().data(docs->Model().index(0, 4)).toString().toStdString();
    EXPECT_NE(amount.find('.'), std::string::npos) << amount;
    // ST was not loaded, so the item view's footer shows a zero count.
    EXPECT_EQ(form->gvSTItem->FooterText(0), "Count = 0");
    ReleaseSqlComLookup();
}

struct TMarkCase {
    // Indices of the rows selected in the view.
    std::vector<int> selected;
    const char* value;
    int standing;         // the row the user stands on
    const char* filter;   // the view's filter text; empty: none
    const char* expected; // the flags of the five rows afterwards
};

// Five records whose codes are R0 to R4, with CHECKED flags F T F F T, under a multi-select view
// with a check-box column first.
class CheckedFlagTest : public ::testing::Test {
protected:
    void SetUp() override {
        ds.FieldDefs().Add("Code", TFieldType::ftString, 10);
        ds.FieldDefs().Add("CHECKED", TFieldType::ftString, 1);
        ds.CreateDataSet();
        for (const char* flag : {"F", "T", "F", "F", "T"}) {
            ds.Append();
            // RecordCount is read while the appended record is pending, giving codes R0 to R4.
            ds.FieldByName("Code")->SetAsString(std::string("R") + std::to_string(ds.RecordCount()));
            ds.FieldByName("CHECKED")->SetAsString(flag);
            ds.Post();
        }
        view.SetDataSource(&source);
        TGridColumn checked;
        checked.FieldName = "CHECKED";
        checked.CheckBox = true;
        TGridColumn code;
        code.FieldName = "Code";
        view.SetColumns({checked, code});
        view.SetMultiSelect(true);
    }
    std::string Flags() {
        std::string s;
        for (int r = 0; r < ds.RecordCount(); ++r)
            s += std::get<std::string>(ds.RecordCell(r, 1));
        return s;
    }
    TClientDataSet ds;
    TDataSource source{&ds};
    TGridTableView view;
};

// Traced from F T F F T: selecting 0 and 3 while standing on 2 with T gives TTTTT. Selecting 0
// while standing on 1 with F gives FFFFT, and no selection while standing on 3 with T gives FTFTT.
// Under the R1 filter, standing on hidden R3 marks only selected row 1, giving FFFFT.
TEST_F(CheckedFlagTest, SelectionMarksTheSelectedRowsAndTheFocusedOneAndComesBack) {
    // The flags start as F T F F T; the codes are R0 to R4.
    TMarkCase cases[] = {
        {{0, 3}, "T", 2, "", "TTTTT"},
        {{0}, "F", 1, "", "FFFFT"},
        {{}, "T", 3, "", "FTFTT"},
        {{2}, "T", 2, "", "FTTFT"},
        // A row the view's filter hides is no focused row.
        {{1}, "F", 3, "R1", "FFFFT"},
    };
    view.SetGridMode(false);
    for (const TMarkCase& c : cases) {
        SCOPED_TRACE(c.expected);
        // The filter is cleared while the flags are reset, and the case's own filter is set
        // afterwards.
        view.SetFilterText("");
        ds.First();
        for (const char* flag : {"F", "T", "F", "F", "T"}) {
            ds.Edit();
            ds.FieldByName("CHECKED")->SetAsString(flag);
            ds.Post();
            ds.Next();
        }
        view.SetFilterText(c.filter);
        view.ClearSelection();
        for (int row : c.selected)
            view.SelectRow(row, true);
        // RecNo counts from 1 while the rows count from 0.
        ds.SetRecNo(c.standing + 1);
        SetCheckedOnSelection(c.value, source, view);
        EXPECT_EQ(Flags(), c.expected);
        // The cursor returns to the standing row and the dataset is back in browse state.
        EXPECT_EQ(ds.RecNo(), c.standing + 1);
        EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
    }
}

TEST_F(CheckedFlagTest, AllRecordsAndErrorsOfTheDataSet) {
    ds.SetRecNo(4);
    int layoutEvents = 0;
    int id = ds.AddObserver([&](TDataEvent) { ++layoutEvents; });
    // All five rows become T, the cursor returns to record 4, and the controls are enabled again.
    // At most two observer events arrive because the walk runs with controls disabled.
    SetCheckedOnAll("T", source);
    EXPECT_EQ(Flags(), "TTTTT");
    EXPECT_EQ(ds.RecNo(), 4);
    EXPECT_FALSE(ds.ControlsDisabled());
    EXPECT_LE(layoutEvents, 2); // controls were disabled during the walk
    ds.RemoveObserver(id);

    // A failing post: the error passes on, the cursor returns and the controls are enabled again.
    int posts = 0;
    // The third post throws, so from TTTTT setting F changes rows 0 and 1 only, giving FFTTT.
    ds.BeforePost = [&](TClientDataSet&) {
        if (++posts == 3)
            throw EDatabaseError("Record locked");
    };
    EXPECT_THROW(SetCheckedOnAll("F", source), EDatabaseError);
    EXPECT_EQ(Flags(), "FFTTT");
    EXPECT_EQ(ds.RecNo(), 4);
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
    EXPECT_FALSE(ds.ControlsDisabled());

    // With rows 0 to 2 selected and record 5 current, the third post fails again; the cursor and
    // the browse state are still restored.
    posts = 0;
    view.SelectRow(0);
    view.SelectRow(1, true);
    view.SelectRow(2, true);
    ds.SetRecNo(5);
    EXPECT_THROW(SetCheckedOnSelection("F", source, view), EDatabaseError);
    EXPECT_EQ(ds.RecNo(), 5);
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
    ds.BeforePost = nullptr;

    // A closed dataset is left alone.
    ds.Close();
    EXPECT_NO_THROW(SetCheckedOnAll("T", source));
    EXPECT_FALSE(ds.Active());
    EXPECT_NO_THROW(SetCheckedOnSelection("T", source, view));
}

} // namespace
