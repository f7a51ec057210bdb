// Load and save of a 100,000-row listing packet against pugixml's own parse and save of the same text.
// Aims: each within 2.0 times pugixml's time, and a loaded dataset taking no more than 3 times the
// packet's size in memory. Freeing what was loaded is timed on its own, for both.
#include "platform/data/DBClient.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <malloc.h>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

constexpr int kRows = 100000;

const std::string& ListingPacket() {
    static const std::string packet = [] {
        TClientDataSet ds;
        ds.FieldDefs().Add("DocNo", TFieldType::ftString, 20);
        ds.FieldDefs().Add("DocKey", TFieldType::ftInteger);
        ds.FieldDefs().Add("Code", TFieldType::ftString, 20);
        ds.FieldDefs().Add("DocDate", TFieldType::ftDate);
        TFieldDef& amt = ds.FieldDefs().Add("DocAmt", TFieldType::ftBCD, 2);
        amt.Precision = 19;
        ds.FieldDefs().Add("UDF_Exported", TFieldType::ftString, 1);
        ds.CreateDataSet();
        ds.SetLogChanges(false);
        for (int i = 0; i < kRows; ++i) {
            ds.Append();
            char no[32];
            std::snprintf(no, sizeof no, "IV-%06d", i + 1);
            ds.Fields(0)->SetAsString(no);
            ds.Fields(1)->SetAsInteger(1000 + i);
            std::snprintf(no, sizeof no, "300-C%04d", i % 5000);
            ds.Fields(2)->SetAsString(no);
            ds.Fields(3)->SetAsFloat(46023 + i % 365);
            ds.Fields(4)->SetAsFloat((i % 100000) * 1.25 + 0.5);
            ds.Fields(5)->SetAsString(i % 3 ? "T" : "F");
            ds.Post();
        }
        return ds.XMLData();
    }();
    return packet;
}

struct TStringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

void BM_PugiParse(benchmark::State& state) {
    const std::string& packet = ListingPacket();
    for (auto _ : state) {
        auto doc = std::make_unique<pugi::xml_document>();
        benchmark::DoNotOptimize(doc->load_buffer(packet.data(), packet.size()));
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * packet.size()));
}

void BM_DataSetLoad(benchmark::State& state) {
    const std::string& packet = ListingPacket();
    for (auto _ : state) {
        auto ds = std::make_unique<TClientDataSet>();
        ds->SetXMLData(packet);
        benchmark::DoNotOptimize(ds->RecordCount());
        state.PauseTiming();
        ds.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * packet.size()));
}

void BM_PugiSave(benchmark::State& state) {
    pugi::xml_document doc;
    doc.load_buffer(ListingPacket().data(), ListingPacket().size());
    for (auto _ : state) {
        TStringWriter w;
        doc.save(w, "", pugi::format_raw);
        benchmark::DoNotOptimize(w.out.data());
    }
}

void BM_DataSetSave(benchmark::State& state) {
    TClientDataSet ds;
    ds.SetXMLData(ListingPacket());
    for (auto _ : state) {
        std::string text = ds.XMLData();
        benchmark::DoNotOptimize(text.data());
    }
}

// Freeing what a load built, timed apart from the load on both sides.
void BM_PugiFree(benchmark::State& state) {
    const std::string& packet = ListingPacket();
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<pugi::xml_document>();
        doc->load_buffer(packet.data(), packet.size());
        state.ResumeTiming();
        doc.reset();
    }
}

void BM_DataSetFree(benchmark::State& state) {
    const std::string& packet = ListingPacket();
    for (auto _ : state) {
        state.PauseTiming();
        auto ds = std::make_unique<TClientDataSet>();
        ds->SetXMLData(packet);
        state.ResumeTiming();
        ds.reset();
    }
}

BENCHMARK(BM_PugiParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSetLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugiFree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSetFree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugiSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSetSave)->Unit(benchmark::kMillisecond);

// Keeps each run's CPU time per iteration for the ratios: both sides run on one thread, and CPU time
// stays fair when other work shares the machine.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration)
                times[r.benchmark_name()] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

size_t HeapInUse() {
    return mallinfo2().uordblks;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const size_t packetSize = ListingPacket().size();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    size_t before = HeapInUse();
    size_t held = 0;
    {
        TClientDataSet ds;
        ds.SetXMLData(ListingPacket());
        held = HeapInUse() - before;
    }
    auto ratio = [&](const char* ours, const char* theirs) {
        auto a = reporter.times.find(ours), b = reporter.times.find(theirs);
        return a == reporter.times.end() || b == reporter.times.end() || b->second <= 0
                   ? -1.0
                   : a->second / b->second;
    };
    double load = ratio("BM_DataSetLoad", "BM_PugiParse");
    double save = ratio("BM_DataSetSave", "BM_PugiSave");
    double memory = static_cast<double>(held) / static_cast<double>(packetSize);
    auto verdict = [](double v, double aim) { return v < 0 ? "not run" : v <= aim ? "met" : "MISSED"; };
    std::printf("\npacket: %d rows, %zu bytes\n", kRows, packetSize);
    std::printf("load / pugixml parse: %.2f  (aim <= 2.0: %s)\n", load, verdict(load, 2.0));
    std::printf("free / pugixml free:  %.2f  (no aim; not part of the load above)\n",
                ratio("BM_DataSetFree", "BM_PugiFree"));
    std::printf("save / pugixml save:  %.2f  (aim <= 2.0: %s)\n", save, verdict(save, 2.0));
    std::printf("dataset memory / packet size: %.2f  (aim <= 3.0: %s)\n", memory, verdict(memory, 3.0));
    benchmark::Shutdown();
    return 0;
}
