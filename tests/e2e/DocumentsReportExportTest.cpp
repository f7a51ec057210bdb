// Document exports of the four ledgers: the report parameters the documents window builds, run by
// the stand-in host, and the archive of the listed documents.

#include "workbench/Export.Pipeline.h"
#include "workbench/fmARAPSLPHState.h"
#include "workbench/fmMainState.h"

#include "framework/FWCommon.h"
#include "framework/FileCtrlEx.h"
#include "framework/StrUtilsEx.h"
#include "tests/host/HostTestSupport.h"
#include "tests/support/ArchiveReader.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>

namespace {

class DocumentsReport : public THostFixture {
protected:
    void SetUp() override {
        THostFixture::SetUp();
        InitializeFWCommon();
        app_ = App();
    }
    void TearDown() override {
        FinalizeFWCommon();
        THostFixture::TearDown();
    }
    TAutoObject Run(const std::string& reportName, const TDocReportInput& in) {
        TAutoObject report = app_.Get("RptObjects").Call("Find", {reportName});
        ApplyReportParams(report, BuildDocReportParams(in));
        report.Call("CalculateReport");
        return report;
    }
    std::set<std::string> Rows(const std::string& sql) {
        std::set<std::string> rows;
        sqlite3* h = nullptr;
        sqlite3_open_v2(db_.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
        while (st && sqlite3_step(st) == SQLITE_ROW)
            rows.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(h);
        return rows;
    }
    TAutoObject app_;
};

TEST_F(DocumentsReport, EveryTypeOfEveryLedgerRunsWithItsParameters) {
    for (const char* module : {"AR", "AP", "SL", "PH"}) {
        for (const TDocType& type : DocTypesOf(module)) {
            SCOPED_TRACE(type.Entry);
            std::string biz = GetSemicolonItem(type.Entry, 1);
            for (int build : {448, 776}) {
                TDocReportInput in;
                in.ModuleCode = module;
                in.Edition = EditionV5;
                in.BuildNo = build;
                TAutoObject report;
                ASSERT_NO_THROW(report = Run(GetSemicolonItem(type.Entry, 0), in));
                TClientDataSet listing;
                listing.SetXMLData(report.Get("DataSets").Call("Items", {0}).Get("XMLData").AsString());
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
        TAutoObject report = Run(GetSemicolonItem(c.entry, 0), in);

        TListingExport::TOptions o;
        o.BizObject = biz;
        o.DocTypeText = "type";
        o.Edition = "QuorvelExport.exe";
        o.WithStatus = true;
        std::string condition = " WHERE AGENT = '" + agent + "' AND UDF_Exported = 'F'";
        std::set<std::string> expected =
            Rows("SELECT '" + biz + ".' || DocNo || '.' || CODE || '.xml' FROM " + biz + condition);
        std::set<std::string> clean = {"Profile.txt"};
        for (const auto& name : expected)
            clean.insert(RemoveInvalidFileNameChars(name));
        ASSERT_GT(expected.size(), 0u);
        const int64_t others = Count("SELECT COUNT(*) FROM " + biz + " WHERE UDF_Exported = 'F'") -
                               static_cast<int64_t>(expected.size());

        TListingExport run(app_, report.Get("DataSets").Call("Items", {0}).Get("XMLData").AsString(), o);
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

} // namespace
