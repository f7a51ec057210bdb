// The export pipeline per record against its floor, measured in the same run: the host's own cost
// for the records (find, key, open, XML, close), writing their files, and zipping the folder.
// Aim: the pipeline within 1.15 of that floor per record.

#include "framework/FWCommon.h"
#include "framework/StrUtilsEx.h"
#include "framework/SystemEx.h"
#include "host/Host.BizApp.h"
#include "host/Host.DemoCompany.h"
#include "host/Host.Settings.h"
#include "platform/data/DBClient.h"
#include "platform/xml/XMLDoc.h"
#include "platform/zip/ZipArchive.h"
#include "workbench/Export.Pipeline.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kInvoices = 1000;

class TBenchCompany {
public:
    TBenchCompany() {
        char tmpl[] = "/tmp/qxbenchexpXXXXXX";
        if (!mkdtemp(tmpl))
            std::abort();
        dir_ = tmpl;
        TDemoCompanyOptions o;
        o.documents = 37 * kInvoices;
        o.year = 2026;
        TDemoCompany::Create(dir_ + "/company.db", o);
        THostSettings s;
        s.companyDatabase = dir_ + "/company.db";
        SetHostSettings(s);
        RegisterBizAppServer();
        InitializeFWCommon();
        TAutoObject app = CreateOleObject(HostProgID);
        TAutoObject rpt = app.Get("RptObjects").Call("Find", {"Customer.IV.RO"});
        rpt.Get("Params").Call("Find", {"SelectDate"}).Put("AsBoolean", false);
        rpt.Call("CalculateReport");
        listing = rpt.Get("DataSets").Call("Items", {0}).Get("XMLData").AsString();
        TClientDataSet ds;
        ds.SetXMLData(listing);
        for (ds.First(); !ds.Eof(); ds.Next())
            keys.push_back(ds.FieldByName("DocKey")->AsString());
    }
    ~TBenchCompany() { std::filesystem::remove_all(dir_); }
    std::string dir_;
    std::string listing;
    std::vector<std::string> keys;
};

TBenchCompany& Company() {
    static TBenchCompany company;
    return company;
}

void BM_ExportPipeline(benchmark::State& state) {
    TBenchCompany& c = Company();
    TAutoObject app = CreateOleObject(HostProgID);
    const std::string archive = c.dir_ + "/pipeline.zip";
    int64_t records = 0;
    for (auto _ : state) {
        TListingExport::TOptions o;
        o.BizObject = "AR_IV";
        o.DocTypeText = "Customer Invoice";
        o.Edition = "QuorvelExport.exe";
        TListingExport run(app, c.listing, o);
        TExportResult r = run.Execute(archive);
        if (r.Outcome != TExportOutcome::Completed)
            state.SkipWithError(r.Message.c_str());
        records += r.RecordsWritten;
    }
    state.SetItemsProcessed(records);
}
BENCHMARK(BM_ExportPipeline)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same records straight from the host, written and zipped without the pipeline around them.
void BM_ExportFloor(benchmark::State& state) {
    TBenchCompany& c = Company();
    TAutoObject app = CreateOleObject(HostProgID);
    const std::string archive = c.dir_ + "/floor.zip";
    int64_t records = 0;
    for (auto _ : state) {
        std::string folder = CreateTempFolder("");
        for (const std::string& key : c.keys) {
            TAutoObject biz = app.Get("BizObjects").Call("Find", {"AR_IV"});
            biz.Get("Params").Call("Find", {"DocKey"}).Put("Value", key);
            biz.Call("Open");
            SaveStringToFile(FormatXMLData(biz.Get("XMLData").AsString()), folder + "/" + key + ".xml");
            biz.Call("Close");
            ++records;
        }
        TZipArchive zip;
        zip.SetFileName(archive);
        zip.SetCompressionLevel(TZipCompressionLevel::Fastest);
        zip.SetBaseDir(folder);
        zip.OpenArchive();
        zip.AddFiles("*.*");
        if (zip.CloseArchive() != TZipCloseResult::Completed)
            state.SkipWithError("zip cancelled");
        DeleteDirectory(folder);
    }
    state.SetItemsProcessed(records);
}
BENCHMARK(BM_ExportFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

class TAimReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.counters.count("items_per_second"))
                perItemUs[r.benchmark_name()] = 1e6 / r.counters.at("items_per_second").value;
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perItemUs;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TAimReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto pipeline = reporter.perItemUs.find("BM_ExportPipeline/iterations:3");
    auto floor = reporter.perItemUs.find("BM_ExportFloor/iterations:3");
    std::printf("\n");
    if (pipeline == reporter.perItemUs.end() || floor == reporter.perItemUs.end()) {
        std::printf("export pipeline against its floor: not run\n");
    } else {
        double ratio = pipeline->second / floor->second;
        std::printf("export pipeline %.1f us per record, floor %.1f us: ratio %.2f (aim <= 1.15: %s)\n",
                    pipeline->second, floor->second, ratio, ratio <= 1.15 ? "met" : "MISSED");
    }
    benchmark::Shutdown();
    return 0;
}
