// Fast Export of every job over a demo company of N documents, one size per process so that the
// peak resident memory is this size's own: N from the first argument or QX_SCALE_DOCUMENTS
// (10000, 100000, 1000000). Prints records, seconds, records per second, VmHWM and the tail from
// the last record written to the archive in place, then reads the archive back with Python's
// zipfile and `unzip -t`. Aims: VmHWM at 1,000,000 records <= 150 MB (moonshot <= 64 MB), growth
// <= 100 bytes a record between sizes, tail <= 5 % of the export at 100,000. Growth needs a smaller
// size's run, in a process of its own: give the "RECORDS:KIB" it printed as the second argument.

#include "bench/BenchCompany.h"
#include "tests/support/TempFolder.h"
#include "workbench/windows/fmFastExportState.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using TClock = std::chrono::steady_clock;

long StatusKiB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::char_traits<char>::length(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0)
            return std::strtol(line.c_str() + n, nullptr, 10);
    return -1;
}

double Since(TClock::time_point from, TClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

} // namespace

int main(int argc, char** argv) {
    const char* env = std::getenv("QX_SCALE_DOCUMENTS");
    const int documents = argc > 1 ? std::atoi(argv[1]) : (env ? std::atoi(env) : 10000);
    if (documents <= 0 || documents > 1000000) {
        std::fprintf(stderr, "usage: bench_scale DOCUMENTS (1 to 1000000)\n");
        return 2;
    }
    TTempFolder folder("qxbenchscale");
    const std::string dir = folder.Path();
    std::printf("making a company of %d documents...\n", documents);
    std::fflush(stdout);
    TAutoObject app = StartBenchCompany(dir, documents);

    // Every job, each range opened wide.
    std::vector<TFastJob> jobs;
    for (const TFastJobDef& def : FastExportJobs())
        jobs.push_back({def.BizObject, def.Description, def.Kind, 0, 2958465});
    TFastExportRun::TOptions options;
    options.Edition = "QuorvelExport.exe";
    TFastExportRun run(app, jobs, options);
    TClock::time_point lastRecord{}, inPlace{};
    TExportFeedback fb;
    // The first time only: the marking pass, which Fast Export does not run, would end here again.
    fb.RecordsDone = [&] {
        if (lastRecord == TClock::time_point{})
            lastRecord = TClock::now();
    };
    // End comes once the archive is in place; the export folder is deleted after that.
    fb.ZipProgress = [&](double, TZipProgressPhase phase, bool&) {
        if (phase == TZipProgressPhase::End)
            inPlace = TClock::now();
    };
    run.SetFeedback(fb);
    const std::string archive = dir + "/scale.zip";
    const long before = StatusKiB("VmHWM:");
    const auto start = TClock::now();
    TExportResult r = run.Execute(archive);
    const auto end = TClock::now();
    WaitForFolderRemovals();
    const auto removed = TClock::now();
    if (r.Outcome != TExportOutcome::Completed) {
        std::printf("export failed: %s\n", r.Message.c_str());
        return 1;
    }
    const double seconds = Since(start, end);
    const double tail = Since(lastRecord, inPlace);
    const long hwm = StatusKiB("VmHWM:");
    std::printf("%d documents: %d records in %.1f s, %.0f records/s\n", documents, r.RecordsWritten, seconds,
                r.RecordsWritten / seconds);
    std::printf("VmHWM %.1f MB (%.1f MB before the export)  (aim at 1,000,000 records <= 150 MB, moonshot "
                "<= 64 MB)\n",
                hwm / 1024.0, before / 1024.0);
    std::printf("for the growth against this run: bench_scale N %d:%ld\n", r.RecordsWritten, hwm);
    if (argc > 2) {
        long baseRecords = 0, baseKiB = 0;
        if (std::sscanf(argv[2], "%ld:%ld", &baseRecords, &baseKiB) == 2 && baseRecords < r.RecordsWritten) {
            const double growth = (hwm - baseKiB) * 1024.0 / (r.RecordsWritten - baseRecords);
            char verdict[32] = "met";
            if (growth > 100)
                std::snprintf(verdict, sizeof verdict, "MISSED by %.1f", growth - 100);
            std::printf("growth from %ld records: %.1f bytes a record  (aim <= 100: %s)\n", baseRecords, growth,
                        verdict);
        }
    }
    std::printf("tail after the last record: %.2f s = %.1f %% of the export  (aim at 100,000 <= 5 %%: %s)\n",
                tail, 100.0 * tail / seconds, tail <= 0.05 * seconds ? "met" : "MISSED");
    std::printf("archive: %.1f MB; the export ended %.2f s after it was in place, and its folder was "
                "removed %.2f s after that\n",
                std::filesystem::file_size(archive) / 1e6, Since(inPlace, end), Since(end, removed));
    std::fflush(stdout);

    const std::string python = "/usr/bin/python3 -c \"import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\n"
                               "n = 0\nfor i in z.infolist():\n    z.read(i)\n    n += 1\n"
                               "print('zipfile read', n, 'entries')\" '" +
                               archive + "'";
    const bool pythonOk = std::system(python.c_str()) == 0;
    const bool unzipOk =
        std::system(("unzip -tqq '" + archive + "' && echo 'unzip -t: no errors'").c_str()) == 0;
    return pythonOk && unzipOk ? 0 : 1;
}
