/*
 * Reads the host's settings from environment variables, checks each one and keeps one process-wide
 * copy. A value that cannot be read raises Exception naming the variable. CurrentHostSettings
 * builds the copy on first use. SetHostSettings and ResetHostSettings replace or drop it, and all
 * three hold one mutex.
 */
#include "host/Host.Settings.h"

#include "platform/rtl/SysUtils.h"

#include <cstdlib>
#include <mutex>
#include <optional>

namespace {

// An unset variable and an empty one both give an empty string, so callers cannot tell them apart.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Blank or whitespace-only text gives the default. Anything else must parse and lie within
// low..high inclusive, so QX_DEMO_DOCUMENTS=2000000 raises.
int64_t EnvNumber(const char* name, int64_t defaultValue, int64_t low, int64_t high) {
    std::string text = Trim(Env(name));
    if (text.empty())
        return defaultValue;
    int64_t v = 0;
    if (!TryStrToInt64(text, v) || v < low || v > high)
        throw Exception(
            Format("Setting %s must be a whole number from %d to %d, not \"%s\"", name, low, high, text));
    return v;
}

std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}
std::optional<THostSettings>& Current() {
    static std::optional<THostSettings> current;
    return current;
}

} // namespace

THostSettings THostSettings::FromEnvironment() {
    THostSettings s;
    s.companyDatabase = Env("QX_COMPANY_DB");
    std::string loggedOut = Trim(Env("QX_HOST_LOGGED_OUT"));
    if (!loggedOut.empty()) {
        // Matching ignores case, so "TRUE" and "No" are accepted. Any other non-empty text raises.
        if (SameText(loggedOut, "1") || SameText(loggedOut, "true") || SameText(loggedOut, "yes"))
            s.loggedOut = true;
        else if (!(SameText(loggedOut, "0") || SameText(loggedOut, "false") || SameText(loggedOut, "no")))
            throw Exception(Format("Setting QX_HOST_LOGGED_OUT must be 1/0, true/false or yes/no, not \"%s\"",
                                   loggedOut));
    }
    s.buildNo = static_cast<int>(EnvNumber("QX_HOST_BUILDNO", 776, 0, 1000000));
    // With INT64_MAX as the upper bound the signed value is never negative, so the cast to
    // unsigned keeps it unchanged.
    s.demoSeed = static_cast<uint64_t>(EnvNumber("QX_DEMO_SEED", 1, 0, INT64_MAX));
    s.demoDocuments = static_cast<int>(EnvNumber("QX_DEMO_DOCUMENTS", 600, 0, 1000000));
    return s;
}

std::string THostSettings::DefaultDemoDatabase() {
    std::string base = Env("XDG_DATA_HOME");
    if (base.empty()) {
        std::string home = Env("HOME");
        if (home.empty())
            throw Exception("Neither XDG_DATA_HOME nor HOME is set: no place for the demo company");
        base = home + "/.local/share";
    }
    return base + "/quorvel-export/DemoCompany.db";
}

// The reference points into the shared slot, so it stays valid only until the next SetHostSettings
// or ResetHostSettings.
const THostSettings& CurrentHostSettings() {
    std::lock_guard guard(Lock());
    if (!Current())
        Current() = THostSettings::FromEnvironment();
    return *Current();
}

void SetHostSettings(const THostSettings& settings) {
    std::lock_guard guard(Lock());
    Current() = settings;
}

void ResetHostSettings() {
    std::lock_guard guard(Lock());
    Current().reset();
}
