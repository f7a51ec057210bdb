#pragma once
// The stand-in host's settings, read from the user's environment:
//   QX_COMPANY_DB        company database file; when unset, the demo company in
//                        $XDG_DATA_HOME/quorvel-export/DemoCompany.db (made on first start)
//   QX_HOST_LOGGED_OUT   "1", "true" or "yes": IsLogin answers false
//   QX_HOST_BUILDNO      the build number BuildNo answers (default 776)
//   QX_DEMO_SEED         seed of a new demo company (default 1)
//   QX_DEMO_DOCUMENTS    documents in a new demo company (default 600, at most 1000000)

#include <cstdint>
#include <string>

struct THostSettings {
    std::string companyDatabase; // empty: the demo company
    bool loggedOut = false;
    int buildNo = 776;
    uint64_t demoSeed = 1;
    int demoDocuments = 600;

    // Raises Exception with the variable's name for a value it cannot read.
    static THostSettings FromEnvironment();
    // The demo company's file in the per-user data folder.
    static std::string DefaultDemoDatabase();
};

// The settings host objects use; FromEnvironment until a test or the program sets them.
const THostSettings& CurrentHostSettings();
void SetHostSettings(const THostSettings& settings);
void ResetHostSettings();
