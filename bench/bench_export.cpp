// The export pipeline on 10,000 customer invoices against its floor, measured in the same run: the
// host's own cost for the records (find, key, open, XMLData, close), writing their files (the
// indented text the plain edition writes), and `zip -1 -r -q` of the folder. Floor and pipeline run
// in turns and the best round of each counts, so that a busy machine or a cold cache does not decide
// the ratio. Aims: the pipeline within 1.15 of the floor, and a peak memory that does not grow with
// the number of records (compared between a 1,000-record and the 10,000-record listing).

#include "framework/FWCommon.h"
#include "framework/StrUtilsEx.h"
#include "framework/SystemEx.h"
#include "host/Host.BizApp.h"
#include "host/Host.DemoCompany.h"
#include "host/Host.Settings.h"
#include "platform/data/DBClient.h"
#include "platform/xml/XMLDoc.h"
#include "workbench/Export.Pipeline.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kInvoices = 10000;
constexpr int kSmallListing = 1000;
using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point from, TClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

class TBenchCompany {
public:
    TBenchCompany() {
        char tmpl[] = "/tmp/qxbenchexpXXXXXX";
        if (!mkdtemp(tmpl))
            std::abort();
        dir = tmpl;
        TDemoCompanyOptions o;
        // The demo spreads its documents over 37 families, customer invoices among them.
        o.documents = 37 * kInvoices;
        o.year = 2026;
        TDemoCompany::Create(dir + "/company.db", o);
        THostSettings s;
        s.companyDatabase = dir + "/company.db";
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
        ds.SetLogChanges(false);
        for (ds.First(); !ds.Eof(); ds.Next())
            keys.push_back(ds.FieldByName("DocKey")->AsString());
        // The first rows alone, for the memory comparison.
        ds.Last();
        while (ds.RecordCount() > kSmallListing)
            ds.Delete();
        smallListing = ds.XMLData();
    }
    ~TBenchCompany() { std::filesystem::remove_all(dir); }
    std::string dir;
    std::string listing;
    std::string smallListing;
    std::vector<std::string> keys;
};

TBenchCompany& Company() {
    static TBenchCompany company;
    return company;
}

// Best round of each figure, in seconds.
std::map<std::string, double>& Best() {
    static std::map<std::string, double> best;
    return best;
}

void Keep(const std::string& what, double seconds) {
    auto it = Best().find(what);
    if (it == Best().end() || seconds < it->second)
        Best()[what] = seconds;
}

TExportResult RunPipeline(TAutoObject& app, const std::string& listing, const std::string& archive) {
    TListingExport::TOptions o;
    o.BizObject = "AR_IV";
    o.DocTypeText = "Customer Invoice";
    o.Edition = "QuorvelExport.exe";
    TListingExport run(app, listing, o);
    return run.Execute(archive);
}

// One round: the floor's three parts, then the pipeline over the same records.
void BM_ExportRounds(benchmark::State& state) {
    TBenchCompany& c = Company();
    TAutoObject app = CreateOleObject(HostProgID);
    for (auto _ : state) {
        double host = 0, write = 0;
        std::string folder = CreateTempFolder("");
        for (const std::string& key : c.keys) {
            auto t0 = TClock::now();
            TAutoObject biz = app.Get("BizObjects").Call("Find", {"AR_IV"});
            biz.Get("Params").Call("Find", {"DocKey"}).Put("Value", key);
            biz.Call("Open");
            std::string xml = biz.Get("XMLData").AsString();
            biz.Call("Close");
            auto t1 = TClock::now();
            SaveStringToFile(FormatXMLData(xml), folder + "/" + key + ".xml");
            auto t2 = TClock::now();
            host += Seconds(t0, t1);
            write += Seconds(t1, t2);
        }
        const std::string toolArchive = c.dir + "/tool.zip";
        const std::string command =
            "cd '" + folder + "' && rm -f '" + toolArchive + "' && zip -1 -r -q '" + toolArchive + "' .";
        auto z0 = TClock::now();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("zip -1 failed (is the zip tool installed?)");
        double zip = Seconds(z0, TClock::now());
        DeleteDirectory(folder);
        Keep("host", host);
        Keep("write", write);
        Keep("zip", zip);
        Keep("floor", host + write + zip);

        auto p0 = TClock::now();
        TExportResult r = RunPipeline(app, c.listing, c.dir + "/pipeline.zip");
        double pipeline = Seconds(p0, TClock::now());
        if (r.Outcome != TExportOutcome::Completed || r.RecordsWritten != static_cast<int>(c.keys.size()))
            state.SkipWithError(("pipeline: " + r.Message).c_str());
        Keep("pipeline", pipeline);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.keys.size()));
}
BENCHMARK(BM_ExportRounds)->Unit(benchmark::kMillisecond)->Iterations(3);

long StatusKiB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::char_traits<char>::length(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0)
            return std::strtol(line.c_str() + n, nullptr, 10);
    return -1;
}

// How far the resident size rises above where it stood while the pipeline runs, in KiB; -1 where
// the peak cannot be reset.
long PipelinePeakKiB(TAutoObject& app, const std::string& listing, const std::string& archive) {
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
        if (!reset)
            return -1;
    }
    long before = StatusKiB("VmRSS:");
    TExportResult r = RunPipeline(app, listing, archive);
    if (r.Outcome != TExportOutcome::Completed)
        return -1;
    return StatusKiB("VmHWM:") - before;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    auto& b = Best();
    const double n = static_cast<double>(Company().keys.size());
    std::printf("\n%.0f customer invoices (best of 3 rounds)\n", n);
    if (b.count("pipeline") && b.count("floor") && b["floor"] > 0) {
        auto us = [&](const char* what) { return b[what] / n * 1e6; };
        std::printf("pipeline: %.1f us per record, %.0f records/s\n", us("pipeline"), n / b["pipeline"]);
        std::printf("floor:    %.1f us per record = host %.1f + files %.1f + zip -1 %.1f\n", us("floor"), us("host"),
                    us("write"), us("zip"));
        double ratio = b["pipeline"] / b["floor"];
        std::printf("pipeline / floor: %.2f  (aim <= 1.15: %s)\n", ratio, ratio <= 1.15 ? "met" : "MISSED");
    } else {
        std::printf("export pipeline against its floor: not run\n");
    }

    TAutoObject app = CreateOleObject(HostProgID);
    const std::string archive = Company().dir + "/memory.zip";
    long small = PipelinePeakKiB(app, Company().smallListing, archive);
    long large = PipelinePeakKiB(app, Company().listing, archive);
    if (small < 0 || large < 0) {
        std::printf("peak memory: not measured (no /proc/self/clear_refs)\n");
    } else {
        // Holding each record's text would cost kilobytes per record; the listing's own rows and the
        // names written cost far less than that.
        double perRecord = static_cast<double>(large - small) * 1024.0 / (n - kSmallListing);
        std::printf("pipeline peak above its start: %ld KiB for %d records, %ld KiB for %.0f records\n", small,
                    kSmallListing, large, n);
        std::printf("growth: %.0f bytes per added record  (aim: does not grow, < 1024: %s)\n", perRecord,
                    perRecord < 1024 ? "met" : "MISSED");
    }
    benchmark::Shutdown();
    return 0;
}
