// The zip step alone: a folder of 10,000 record files compressed by the archive component at its
// fastest level, beside `zip -1 -r -q` of the same folder in the same run. Aim: within 1.0 of zip
// (moonshot 0.6).
#include "platform/zip/ZipArchive.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

constexpr int kFiles = 10000;

// A folder of record files shaped like the exports' (an indented XML record of about 2 KB).
class TRecordFolder {
public:
    // Writes the files once; Records() is first called before each benchmark's loop, so this setup
    // is never timed.
    TRecordFolder() {
        std::filesystem::create_directory(folder_);
        for (int i = 0; i < kFiles; ++i) {
            // Each name carries a distinct document number: i = 0 gives
            // AR_IV.IV-100000.300-C0.xml, and the code part repeats every 97 files while names
            // stay unique.
            std::ofstream out(folder_ + "/AR_IV.IV-" + std::to_string(100000 + i) + ".300-C" +
                              std::to_string(i % 97) + ".xml");
            out << "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<DATAPACKET Version=\"2.0\">\r\n";
            for (int line = 0; line < 20; ++line)
                out << "  <ROW DocNo=\"IV-" << 100000 + i << "\" Seq=\"" << line << "\" ItemCode=\"ITEM-"
                    << (i * 7 + line) % 500 << "\" Qty=\"" << (line + 1) * 3 << "\" UnitPrice=\""
                    << (i % 1000) * 1.25 + line << "\"/>\r\n";
            out << "</DATAPACKET>\r\n";
        }
    }
    const std::string& Folder() const { return folder_; }
    // Archives are written here, beside the records folder and not inside it, so neither side zips
    // an earlier archive along with the records.
    const std::string& Root() const { return root_.Path(); }

private:
    TTempFolder root_{"qx-bench-zip"};
    // root_ is declared before folder_ and so constructed first, which this initialiser relies on.
    std::string folder_ = root_ / "records";
};

TRecordFolder& Records() {
    static TRecordFolder folder;
    return folder;
}

// The best run of each, so that a cold page cache does not decide the ratio.
std::map<std::string, double>& Times() {
    static std::map<std::string, double> times;
    return times;
}

// Measures from start up to the call and keeps the shortest time seen under each name.
void Keep(const std::string& what, std::chrono::steady_clock::time_point start) {
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto it = Times().find(what);
    if (it == Times().end() || seconds < it->second)
        Times()[what] = seconds;
}

void BM_ZipComponent(benchmark::State& state) {
    const std::string archive = Records().Root() + "/component.zip";
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        TZipArchive zip;
        zip.SetFileName(archive);
        zip.SetCompressionLevel(TZipCompressionLevel::Fastest);
        zip.SetBaseDir(Records().Folder());
        zip.OpenArchive();
        zip.AddFiles("*.*");
        if (zip.CloseArchive() != TZipCloseResult::Completed)
            state.SkipWithError("zip cancelled");
        Keep("component", start);
    }
}
BENCHMARK(BM_ZipComponent)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ZipTool(benchmark::State& state) {
    const std::string archive = Records().Root() + "/tool.zip";
    // The old archive is removed first because zip adds to an existing archive instead of
    // replacing it; the removal is part of the timed command.
    const std::string command =
        "cd '" + Records().Folder() + "' && rm -f '" + archive + "' && zip -1 -r -q '" + archive + "' .";
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("zip -1 failed (is the zip tool installed?)");
        Keep("tool", start);
    }
}
BENCHMARK(BM_ZipTool)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& t = Times();
    // Both figures must exist and the tool time be positive, so a filter that runs only one
    // benchmark prints nothing instead of dividing by zero.
    if (t.count("component") && t.count("tool") && t["tool"] > 0) {
        // 300 ms for the component beside 500 ms for zip gives 0.6, meeting both the aim and the
        // moonshot.
        double ratio = t["component"] / t["tool"];
        std::printf("%d files: zip step %.0f ms, zip -1 %.0f ms (best runs)\n", kFiles, t["component"] * 1000,
                    t["tool"] * 1000);
        std::printf("zip step / zip -1: %.2f  (aim <= 1.0: %s; moonshot <= 0.6: %s)\n", ratio,
                    ratio <= 1.0 ? "met" : "MISSED", ratio <= 0.6 ? "met" : "missed");
    }
    return 0;
}
