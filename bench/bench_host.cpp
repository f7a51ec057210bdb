// The stand-in host's own cost per exported record: find the business object, set its key, open
// the record and take its XML, over a company of 10,000 documents. This is the floor the export
// pipeline is measured against; it should stay well under a millisecond per record.

#include "host/Host.BizApp.h"
#include "host/Host.DemoCompany.h"
#include "host/Host.Settings.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

class TBenchCompany {
public:
    TBenchCompany() {
        char tmpl[] = "/tmp/qxbenchXXXXXX";
        if (!mkdtemp(tmpl))
            std::abort();
        dir_ = tmpl;
        TDemoCompanyOptions o;
        o.documents = 10000;
        o.year = 2026;
        TDemoCompany::Create(dir_ + "/company.db", o);
        THostSettings s;
        s.companyDatabase = dir_ + "/company.db";
        SetHostSettings(s);
        RegisterBizAppServer();
    }
    ~TBenchCompany() { std::filesystem::remove_all(dir_); }

private:
    std::string dir_;
};

void BM_HostRecord(benchmark::State& state) {
    static TBenchCompany company;
    TAutoObject app = CreateOleObject(HostProgID);
    const char* families[] = {"AR_IV", "SL_IV", "PH_PO", "GL_JE", "ST_AJ"};
    const int perFamily = 10000 / 37; // documents of each family
    int64_t n = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        TAutoObject biz = app.Get("BizObjects").Call("Find", {families[n % 5]});
        biz.Get("Params").Call("Find", {"DocKey"}).Put("Value", std::to_string(1 + n / 5 % perFamily));
        biz.Call("Open");
        bytes += biz.Get("XMLData").AsString().size();
        ++n;
    }
    state.SetItemsProcessed(n);
    state.counters["bytes_per_record"] =
        benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(n));
}
BENCHMARK(BM_HostRecord)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
