// Caller SQL texts through DBManager.Execute: whatever they hold, the company stays as it was and
// no other file appears beside it (its write-ahead log and index come and go with it).
#include "host/Host.BizApp.h"
#include "host/Host.DemoCompany.h"
#include "host/Host.Settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

struct TFuzzCompany {
    std::string dir;
    TAutoObject app;
    TFuzzCompany() {
        char tmpl[] = "/tmp/qxfuzzXXXXXX";
        if (!mkdtemp(tmpl))
            std::abort();
        dir = tmpl;
        TDemoCompanyOptions o;
        o.documents = 40;
        o.year = 2026;
        TDemoCompany::Create(dir + "/company.db", o);
        THostSettings s;
        s.companyDatabase = dir + "/company.db";
        SetHostSettings(s);
        app = TAutoObject(CreateBizApp());
    }
    // Files beside the company other than its own write-ahead log and its index.
    int64_t Others() const {
        int64_t n = 0;
        for (auto& e : std::filesystem::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            if (name != "company.db" && name != "company.db-wal" && name != "company.db-shm")
                ++n;
        }
        return n;
    }
    std::string Agents() { return app.Get("DBManager").Call("Execute", {"SELECT * FROM Agent"}).AsString(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TFuzzCompany company;
    static const std::string agents = company.Agents();
    std::string sql(reinterpret_cast<const char*>(data), size);
    try {
        company.app.Get("DBManager").Call("Execute", {sql});
    } catch (const Exception&) {
    }
    try {
        company.app.Get("BizObjects").Call("Find", {"Agent"}).Call("Select", {"Code", sql, "Code"});
    } catch (const Exception&) {
    }
    if (company.Agents() != agents || company.Others() != 0 ||
        !std::filesystem::is_regular_file(company.dir + "/company.db"))
        __builtin_trap();
    return 0;
}
