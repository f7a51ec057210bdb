// The export pipeline on 10,000 customer invoices, measured in the same run and in turns: the
// host's own cost for the records alone (find, key, open, XMLData, close), the whole export with
// one record worker and with as many as the machine's rule gives, and the old floor of host, files
// (the indented text the plain edition writes) and `zip -1 -r -q` of the folder one after the
// other. The best round of each counts, so that a busy machine or a cold cache does not decide the
// ratio. The whole export runs with export status and is timed until it tells its result: the
// export pass until the archive is committed, then the status pass that marks the same invoices;
// the export folder's removal after that is printed beside it. Aims: the export pass within 1.15
// of the host alone (moonshot 1.05) with all the workers, and no slower than with one; a mark
// costs at most 1.5 times what writing its record costs (moonshot 1.0). BM_RecordFiles writes the
// same records without the host by the number of workers, beside the archive alone, to show where
// more workers stop helping. Memory is measured per size in a fresh process by bench_scale.

#include "bench/BenchCompany.h"
#include "framework/FWCommon.h"
#include "framework/StrUtilsEx.h"
#include "framework/SystemEx.h"
#include "platform/data/DBClient.h"
#include "platform/xml/XMLDoc.h"
#include "tests/support/TempFolder.h"
#include "workbench/export/Export.Pipeline.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kInvoices = 10000;
using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point from, TClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

class TBenchCompany {
public:
    TBenchCompany() {
        // The demo spreads its documents over 37 families, customer invoices among them.
        TAutoObject app = StartBenchCompany(dir, 37 * kInvoices);
        Unmark();
        TAutoObject rpt = app.Get("RptObjects").Call("Find", {"Customer.IV.RO"});
        rpt.Get("Params").Call("Find", {"SelectDate"}).Put("AsBoolean", false);
        rpt.Call("CalculateReport");
        listing = rpt.Get("DataSets").Call("Items", {0}).Get("XMLData").AsString();
        TClientDataSet ds;
        ds.SetXMLData(listing);
        ds.SetLogChanges(false);
        for (ds.First(); !ds.Eof(); ds.Next())
            keys.push_back(ds.FieldByName("DocKey")->AsString());
    }
    // Every invoice waits for its export with status again, as another program would set it.
    void Unmark() const {
        sqlite3* db = nullptr;
        if (sqlite3_open((dir + "/company.db").c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db, "UPDATE AR_IV SET UDF_Exported = 'F'", nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "could not unmark the invoices: %s\n", sqlite3_errmsg(db));
            std::exit(1);
        }
        sqlite3_close(db);
    }

    TTempFolder folder{"qxbenchexp"};
    std::string dir = folder.Path();
    std::string listing;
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

// The export with status until it tells its result, as the user waits for it: the export pass
// ends as the status pass shows its first record. The export folder is removed after that while
// the end message shows, and that removal is timed on its own.
TExportResult RunPipeline(TAutoObject& app, const std::string& listing, const std::string& archive,
                          int workers, const std::string& tag) {
    TListingExport::TOptions o;
    o.BizObject = "AR_IV";
    o.DocTypeText = "Customer Invoice";
    o.Edition = "QuorvelExport.exe";
    o.WithStatus = true;
    std::optional<TClock::time_point> marking;
    o.StatusProgress = [&](const std::string&, int, int) {
        if (!marking)
            marking = TClock::now();
    };
    TListingExport run(app, listing, o);
    run.SetRecordWorkers(workers);
    auto p0 = TClock::now();
    TExportResult r = run.Execute(archive);
    auto p1 = TClock::now();
    WaitForFolderRemovals();
    if (!marking)
        marking = p1;
    Keep("pipeline" + tag, Seconds(p0, *marking));
    Keep("status" + tag, Seconds(*marking, p1));
    Keep("removal" + tag, Seconds(p1, TClock::now()));
    return r;
}

// One round: the floor's three parts, then the pipeline over the same records with one worker and
// with all of them.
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

        for (const auto& [workers, tag] :
             {std::pair{1, std::string(" 1")}, {TRecordFileWriter::DefaultWorkers(), ""}}) {
            state.PauseTiming();
            c.Unmark();
            state.ResumeTiming();
            TExportResult r = RunPipeline(app, c.listing, c.dir + "/pipeline.zip", workers, tag);
            if (r.Outcome != TExportOutcome::Completed ||
                r.RecordsWritten != static_cast<int>(c.keys.size()) || r.RecordsLeftUnmarked != 0)
                state.SkipWithError(("pipeline: " + r.Message).c_str());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.keys.size()));
}
constexpr int kRounds = 5;
BENCHMARK(BM_ExportRounds)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

// The invoices' XML as the host gives it, taken once.
const std::vector<std::string>& InvoiceXml() {
    static const std::vector<std::string> xml = [] {
        std::vector<std::string> all;
        const TBenchCompany& c = Company();
        TAutoObject app = CreateOleObject(HostProgID);
        for (const std::string& key : c.keys) {
            TAutoObject biz = app.Get("BizObjects").Call("Find", {"AR_IV"});
            biz.Get("Params").Call("Find", {"DocKey"}).Put("Value", key);
            biz.Call("Open");
            all.push_back(biz.Get("XMLData").AsString());
            biz.Call("Close");
        }
        return all;
    }();
    return xml;
}

// The record files without the host, handed over as fast as they are taken, by the number of
// workers (0: the archive alone, given the indented texts): where more workers stop helping, the
// archive's own thread sets the pace.
void BM_RecordFiles(benchmark::State& state) {
    const int workers = static_cast<int>(state.range(0));
    const std::vector<std::string>& xml = InvoiceXml();
    std::vector<std::string> indented;
    if (workers == 0)
        for (const std::string& x : xml)
            indented.push_back(FormatXMLData(x));
    const std::string archive = Company().dir + "/files.zip";
    for (auto _ : state) {
        const std::string folder = CreateTempFolder("");
        auto t0 = TClock::now();
        TZipArchive zip;
        zip.SetFileName(archive);
        zip.SetCompressionLevel(TZipCompressionLevel::Fastest);
        zip.SetZip64Mode(TZip64Mode::Disabled);
        zip.OpenArchive();
        if (workers == 0) {
            for (size_t i = 0; i < indented.size(); ++i)
                zip.AppendEntry(std::to_string(i) + ".xml", indented[i]);
        } else {
            TRecordFileWriter files(folder, zip, workers);
            for (size_t i = 0; i < xml.size(); ++i)
                files.Add(std::to_string(i) + ".xml", xml[i], TRecordText::IndentXml);
            files.Finish();
        }
        if (zip.CloseArchive() != TZipCloseResult::Completed)
            state.SkipWithError("the archive was not completed");
        Keep("files " + std::to_string(workers), Seconds(t0, TClock::now()));
        state.PauseTiming();
        DeleteDirectory(folder);
        state.ResumeTiming();
    }
}
constexpr int kMostWorkers = 8;
BENCHMARK(BM_RecordFiles)
    ->DenseRange(0, kMostWorkers)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    auto& b = Best();
    const double n = static_cast<double>(Company().keys.size());
    std::printf("\n%.0f customer invoices (best of %d rounds), %d record workers\n", n, kRounds,
                TRecordFileWriter::DefaultWorkers());
    if (b.count("pipeline") && b.count("floor") && b["floor"] > 0) {
        auto us = [&](const char* what) { return b[what] / n * 1e6; };
        const double againstOne = b["pipeline"] / b["pipeline 1"];
        std::printf("whole export with one worker: %.1f us per record (/ host alone %.2f); with %d: %.1f us "
                    "(%.2f); all / one: %.2f  (aim: no slower, within 2 %%: %s)\n",
                    us("pipeline 1"), b["pipeline 1"] / b["host"], TRecordFileWriter::DefaultWorkers(),
                    us("pipeline"), b["pipeline"] / b["host"], againstOne,
                    againstOne <= 1.02 ? "met" : "MISSED");
        std::printf("pipeline: %.1f us per record, %.0f records/s; then the folder's removal while the end "
                    "message shows: %.1f us per record\n",
                    us("pipeline"), n / b["pipeline"], us("removal"));
        std::printf("status pass: %.1f us per record marked, beside the export pass's %.1f\n", us("status"),
                    us("pipeline"));
        const double marking = b["status"] / b["pipeline"];
        std::printf("status pass / export pass: %.2f  (aim <= 1.5: %s; moonshot <= 1.0: %s)\n", marking,
                    marking <= 1.5 ? "met" : "MISSED", marking <= 1.0 ? "met" : "missed");
        std::printf("floor:    %.1f us per record = host %.1f + files %.1f + zip -1 %.1f\n", us("floor"),
                    us("host"), us("write"), us("zip"));
        const double ratio = b["pipeline"] / b["host"];
        std::printf("whole export / host alone: %.2f  (aim <= 1.15: %s; moonshot <= 1.05: %s)\n", ratio,
                    ratio <= 1.15 ? "met" : "MISSED", ratio <= 1.05 ? "met" : "missed");
        std::printf("whole export / old floor: %.2f\n", b["pipeline"] / b["floor"]);
        const double withRemoval = (b["pipeline"] + b["removal"]) / b["host"];
        std::printf("whole export and the folder's removal / host alone: %.2f  (aim <= 1.15: %s)\n",
                    withRemoval, withRemoval <= 1.15 ? "met" : "MISSED");
    } else {
        std::printf("export pipeline against its floor: not run\n");
    }
    if (b.count("files 0")) {
        std::printf("record files without the host, us per record: archive alone %.1f",
                    b["files 0"] / n * 1e6);
        for (int w = 1; w <= kMostWorkers; ++w)
            std::printf("; %d: %.1f", w, b["files " + std::to_string(w)] / n * 1e6);
        std::printf("\n");
    }

    benchmark::Shutdown();
    return 0;
}
