// Load and save of a 100,000-row listing packet against pugixml's own parse and save of the same text.
// Aims: each within 2.0 times pugixml's time, and a loaded dataset taking no more than 3 times the
// packet's size in memory. Freeing what was loaded is timed on its own, for both.
#include "platform/data/DBClient.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

constexpr int kRows = 100000;

// Builds the packet on the first call only and hands every caller the same string, so each
// benchmark and the rounds in main measure identical text.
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
            // Document numbers are zero-padded to six digits from 1: row 0 gets IV-000001 and the
            // last row IV-100000.
            std::snprintf(no, sizeof no, "IV-%06d", i + 1);
            ds.Fields(0)->SetAsString(no);
            ds.Fields(1)->SetAsInteger(1000 + i);
            // Only 5,000 distinct codes occur, so row 5,001 gets 300-C0001 again, the same as row
            // 1.
            std::snprintf(no, sizeof no, "300-C%04d", i % 5000);
            ds.Fields(2)->SetAsString(no);
            // The date value cycles through 365 consecutive numbers from its base, so row 365
            // repeats row 0's.
            ds.Fields(3)->SetAsFloat(46023 + i % 365);
            // Amounts grow by 1.25 a row from 0.5: row 3 gets 3 × 1.25 + 0.5 = 4.25.
            ds.Fields(4)->SetAsFloat((i % 100000) * 1.25 + 0.5);
            // Any i not divisible by 3 gives T, so rows 1 and 2 are T and rows 0, 3, 6 and so on
            // are F: two rows in three are T.
            ds.Fields(5)->SetAsString(i % 3 ? "T" : "F");
            ds.Post();
        }
        // Only the XML text leaves the lambda; the dataset that built it is destroyed when the
        // lambda returns.
        return ds.XMLData();
    }();
    return packet;
}

// Gathers pugixml's output chunks into one string, so pugixml's save ends in memory just as
// XMLData returns a string.
struct TStringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

void BM_PugiParse(benchmark::State& state) {
    const std::string& packet = ListingPacket();
    for (auto _ : state) {
        // A fresh document each iteration makes every parse start empty; freeing it runs with the
        // timer paused and is measured apart by BM_PugiFree.
        auto doc = std::make_unique<pugi::xml_document>();
        benchmark::DoNotOptimize(doc->load_buffer(packet.data(), packet.size()));
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    // Counting the packet's bytes per iteration lets the framework print a throughput directly
    // comparable with BM_DataSetLoad's.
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
    // The document is parsed once before the loop, so only the save is timed; format_raw writes no
    // indentation or line breaks.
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
        // The load runs with the timer paused, so each iteration times only the destruction that
        // reset performs.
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

// Thread CPU time: both sides run on one thread, and it stays fair when other work shares the machine.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The ratios come from rounds that run each side in turn, best round of each: a busy neighbour or a
// frequency change then hits both sides alike instead of deciding the figure.
struct TBest {
    // Each best starts at 1e9 seconds, so the first round's time always replaces it.
    double pugiParse = 1e9, load = 1e9, pugiFree = 1e9, free = 1e9, pugiSave = 1e9, save = 1e9;
};

template <class F>
void Time(double& best, F&& f) {
    // Brackets f with two thread-CPU readings and keeps the lower of the stored best and this
    // duration.
    double start = CpuSeconds();
    f();
    best = std::min(best, CpuSeconds() - start);
}

TBest Rounds(int rounds) {
    const std::string& packet = ListingPacket();
    TBest b;
    // The pugixml document is parsed, saved, then freed, in that order because the save needs the
    // parsed tree; the dataset then loads, saves what it loaded and is freed.
    for (int i = 0; i < rounds; ++i) {
        auto doc = std::make_unique<pugi::xml_document>();
        Time(b.pugiParse, [&] { benchmark::DoNotOptimize(doc->load_buffer(packet.data(), packet.size())); });
        Time(b.pugiSave, [&] {
            TStringWriter w;
            doc->save(w, "", pugi::format_raw);
            benchmark::DoNotOptimize(w.out.data());
        });
        Time(b.pugiFree, [&] { doc.reset(); });
        auto ds = std::make_unique<TClientDataSet>();
        Time(b.load, [&] { ds->SetXMLData(packet); });
        Time(b.save, [&] {
            std::string text = ds->XMLData();
            benchmark::DoNotOptimize(text.data());
        });
        Time(b.free, [&] { ds.reset(); });
    }
    return b;
}

size_t HeapInUse() {
    // This is glibc's count of bytes in blocks malloc currently has allocated, read before and
    // after a load.
    return mallinfo2().uordblks;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Building the packet here, before the first heap reading, keeps its own allocation out of the
    // memory figure even when a filter runs no benchmark.
    const size_t packetSize = ListingPacket().size();
    benchmark::RunSpecifiedBenchmarks();

    size_t before = HeapInUse();
    size_t held = 0;
    {
        TClientDataSet ds;
        ds.SetXMLData(ListingPacket());
        // Read while ds is still alive, so the growth is what the loaded dataset holds; ds is
        // freed at the closing brace, before the rounds.
        held = HeapInUse() - before;
    }
    const TBest b = Rounds(25);
    // Ratios of best times: a 30 ms load beside a 20 ms parse gives 1.5, within the 2.0 aim.
    double load = b.load / b.pugiParse;
    double save = b.save / b.pugiSave;
    // Bytes held per packet byte: 30 MB held for a 12 MB packet gives 2.5, under the 3.0 aim.
    double memory = static_cast<double>(held) / static_cast<double>(packetSize);
    auto verdict = [](double v, double aim) { return v <= aim ? "met" : "MISSED"; };
    std::printf("\npacket: %d rows, %zu bytes; best of 25 rounds, CPU time\n", kRows, packetSize);
    std::printf("load %.1f ms, pugixml parse %.1f ms: %.2f  (aim <= 2.0: %s)\n", b.load * 1e3,
                b.pugiParse * 1e3, load, verdict(load, 2.0));
    std::printf("save %.1f ms, pugixml save %.1f ms: %.2f  (aim <= 2.0: %s)\n", b.save * 1e3, b.pugiSave * 1e3,
                save, verdict(save, 2.0));
    std::printf("freeing the loaded dataset %.1f ms, the pugixml document %.1f ms (no aim)\n", b.free * 1e3,
                b.pugiFree * 1e3);
    std::printf("dataset memory / packet size: %.2f  (aim <= 3.0: %s)\n", memory, verdict(memory, 3.0));
    benchmark::Shutdown();
    return 0;
}
