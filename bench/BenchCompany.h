#pragma once
// The whole-program benchmarks' ground: a demo company of the given size in dir, the stand-in host
// over it and the framework started; returns the host's automation object.

#include "framework/FWCommon.h"
#include "host/Host.BizApp.h"
#include "host/Host.DemoCompany.h"
#include "host/Host.Settings.h"
#include "platform/automation/Automation.h"

#include <string>

// A demo company of the given size in dir, with the stand-in host registered over it.
inline void UseBenchCompany(const std::string& dir, int documents) {
    TDemoCompanyOptions o;
    o.documents = documents;
    o.year = 2026;
    TDemoCompany::Create(dir + "/company.db", o);
    THostSettings s;
    s.companyDatabase = dir + "/company.db";
    SetHostSettings(s);
    RegisterBizAppServer();
}

inline TAutoObject StartBenchCompany(const std::string& dir, int documents) {
    UseBenchCompany(dir, documents);
    InitializeFWCommon();
    return CreateOleObject(HostProgID);
}
