// The stand-in host's own cost per exported record: find the business object, set its key, open
// the record and take its XML, over a company of 10,000 documents. This is the floor the export
// pipeline is measured against.
// Aims: at most 200 us per record; a listing row (report over one family) at most 20 us.

#include "bench/BenchCompany.h"
#include "host/Host.BizApp.h"
#include "platform/data/DBClient.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

class TBenchCompany {
public:
    TBenchCompany() { UseBenchCompany(folder_.Path(), 10000); }

private:
    TTempFolder folder_{"qxbench"};
};

// One company for every benchmark of the run.
void Company() {
    static TBenchCompany company;
}

void BM_HostRecord(benchmark::State& state) {
    Company();
    TAutoObject app = CreateOleObject(HostProgID);
    const char* families[] = {"AR_IV", "SL_IV", "PH_PO", "GL_JE", "ST_AJ"};
    const int perFamily = 10000 / 37; // documents of each family
    // A posted family's keys continue its ledger's.
    int64_t firstKeys[5];
    for (size_t i = 0; i < 5; ++i) {
        TClientDataSet first;
        first.SetXMLData(
            app.Get("DBManager")
                .Call("Execute", {std::string("SELECT MIN(DocKey) AS FirstKey FROM ") + families[i]})
                .AsString());
        firstKeys[i] = first.FieldByName("FirstKey")->AsLargeInt();
    }
    int64_t n = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        TAutoObject biz = app.Get("BizObjects").Call("Find", {families[n % 5]});
        biz.Get("Params")
            .Call("Find", {"DocKey"})
            .Put("Value", std::to_string(firstKeys[n % 5] + n / 5 % perFamily));
        biz.Call("Open");
        bytes += biz.Get("XMLData").AsString().size();
        ++n;
    }
    state.SetItemsProcessed(n);
    state.counters["bytes_per_record"] =
        benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(n));
}
BENCHMARK(BM_HostRecord)->Unit(benchmark::kMicrosecond);

// One document listing as the document window asks for it, per listed row.
void BM_HostListingRow(benchmark::State& state) {
    Company();
    TAutoObject app = CreateOleObject(HostProgID);
    int64_t rows = 0;
    for (auto _ : state) {
        TAutoObject rpt = app.Get("RptObjects").Call("Find", {"Sales.IV.RO"});
        rpt.Get("Params").Call("Find", {"SelectDate"}).Put("AsBoolean", false);
        rpt.Call("CalculateReport");
        std::string xml = rpt.Get("DataSets").Call("Items", {0}).Get("XMLData").AsString();
        rows += 10000 / 37;
        benchmark::DoNotOptimize(xml);
    }
    state.SetItemsProcessed(rows);
}
BENCHMARK(BM_HostListingRow)->Unit(benchmark::kMicrosecond);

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
    auto report = [&](const char* name, const char* what, double aim) {
        auto it = reporter.perItemUs.find(name);
        if (it == reporter.perItemUs.end())
            std::printf("%s: not run\n", what);
        else
            std::printf("%s: %.1f us  (aim <= %.0f us: %s)\n", what, it->second, aim,
                        it->second <= aim ? "met" : "MISSED");
    };
    std::printf("\n");
    report("BM_HostRecord", "host cost per record (Find, DocKey, Open, XMLData)", 200);
    report("BM_HostListingRow", "host cost per listed row (report listing)", 20);
    benchmark::Shutdown();
    return 0;
}
