// Document exports of the four ledgers: the report parameters the documents window builds, run by
// the stand-in host, and the archive of the listed documents.

#include "workbench/Workbench.Definitions.h"
#include "workbench/export/Export.Pipeline.h"
#include "workbench/windows/fmARAPSLPHState.h"

#include "framework/FileCtrlEx.h"
#include "framework/StrUtilsEx.h"
#include "tests/e2e/ExportTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class DocumentsReport : public TExportFixture {
protected:
    std::string Run(const std::string& reportName, const TDocReportInput& in) {
        return ReportListing(reportName, BuildDocReportParams(in));
    }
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
                std::string packet;
                ASSERT_NO_THROW(packet = Run(GetSemicolonItem(type.Entry, 0), in));
                TClientDataSet listing;
                listing.SetXMLData(packet);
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
        std::string condition = " WHERE AGENT = '" + agent + "' AND UDF_Exported = 'F'";
        std::set<std::string> expected =
            Rows("SELECT '" + biz + ".' || DocNo || '.' || CODE || '.xml' FROM " + biz + condition);
        std::set<std::string> clean = {"Profile.txt"};
        for (const auto& name : expected)
            clean.insert(RemoveInvalidFileNameChars(name));
        ASSERT_GT(expected.size(), 0u);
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

} // namespace
