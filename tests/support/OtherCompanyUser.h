#pragma once
// Another program using the company: python3 and its own sqlite3 module in a process of its own,
// since connections inside one process share their locks. It works on the customer invoices.

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace other_company_user {

inline constexpr const char* kScript = R"(
import os, sqlite3, sys
db, action = sys.argv[1], sys.argv[2]
con = sqlite3.connect(db, timeout=10, isolation_level=None)
con.execute("SELECT COUNT(*) FROM AR_IV").fetchone()
if action == "change":
    key = con.execute("SELECT MIN(DocKey) FROM AR_IV WHERE COALESCE(UDF_Exported, 'F') <> 'T'").fetchone()[0]
    con.execute("UPDATE AR_IV SET DESCRIPTION = ? WHERE DocKey = ?", (sys.argv[3], key))
    print(key)
elif action == "read":
    row = con.execute("SELECT DESCRIPTION, COALESCE(UDF_Exported, '') FROM AR_IV WHERE DocKey = ?",
                      (int(sys.argv[3]),)).fetchone()
    print(row[0])
    print(row[1])
    print(con.execute("PRAGMA integrity_check").fetchone()[0])
elif action == "die":
    con.execute("UPDATE AR_IV SET DESCRIPTION = ? WHERE DocKey = ?", (sys.argv[4], int(sys.argv[3])))
    # Ends holding the company: its log, with the change not yet in the company file, stays behind.
    os._exit(0)
con.close()
)";

inline std::vector<std::string> Run(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/python3", "-c", kScript};
    argv.insert(argv.end(), args.begin(), args.end());
    const TProgramRun run = RunProgram(argv);
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> lines;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace other_company_user

// Opens the company, reads it, gives the first unmarked invoice this description, and closes it.
// Gives that invoice's key.
inline std::string OtherProgramChangesAnInvoice(const std::string& company, const std::string& description) {
    const std::vector<std::string> lines = other_company_user::Run({company, "change", description});
    return lines.size() == 1 ? lines[0] : std::string();
}

// The invoice as another program reads it from the company, and what the company's own check of
// itself says ("ok").
struct TInvoiceSeen {
    std::string Description, Exported, Check;
};
inline TInvoiceSeen OtherProgramReadsInvoice(const std::string& company, const std::string& key) {
    const std::vector<std::string> lines = other_company_user::Run({company, "read", key});
    if (lines.size() != 3) {
        ADD_FAILURE() << "the invoice " << key << " was not read";
        return {};
    }
    return {lines[0], lines[1], lines[2]};
}

// Opens the company and gives the invoice this description, then ends without closing it, as a
// program that crashed: the change is only in the log it leaves, for the next opener to take in.
inline void OtherProgramChangesAnInvoiceAndDies(const std::string& company, const std::string& key,
                                                const std::string& description) {
    other_company_user::Run({company, "die", key, description});
}
