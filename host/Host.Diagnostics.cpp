/*
 * Keeps one process-wide record of host calls, plus the faults and actions that tests arm against
 * those calls, all guarded by a single function-local mutex. Every host member reports through
 * Enter. Enter first runs each action whose countdown reaches zero, then logs the call with its
 * arguments as text while logging is on, then throws the first armed fault whose countdown reaches
 * zero. Matching goes through MemberMatches, so a qualified or bare name counts down the same
 * entries. Reset returns everything to empty, with logging and the malformed switch off.
 */
#include "host/Host.Diagnostics.h"

#include "platform/rtl/SysUtils.h"

#include <mutex>

namespace {

std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

// An empty variant becomes an empty string, and null and objects become fixed markers. A blob
// becomes its bytes as raw characters, and any other type becomes the variant's own string form.
std::string ArgText(const Variant& v) {
    switch (v.Type()) {
    case TVarType::Empty:
        return "";
    case TVarType::Null:
        return "(null)";
    case TVarType::Dispatch:
        return "(object)";
    case TVarType::Blob: {
        TBytes b = v.AsBlob();
        return std::string(b.begin(), b.end());
    }
    default:
        return v.AsString();
    }
}

} // namespace

// An exact case-insensitive match wins first. Otherwise a bare name with no dot matches the part
// after qualified's last dot. So "BizObject.Open" answers to "open" and to "BizObject.Open", but
// not to "X.Open", because a dotted name must match whole.
bool MemberMatches(const std::string& qualified, const std::string& name) {
    if (SameText(qualified, name))
        return true;
    size_t dot = qualified.rfind('.');
    return dot != std::string::npos && name.find('.') == std::string::npos &&
           SameText(std::string_view(qualified).substr(dot + 1), name);
}

THostDiagnostics& THostDiagnostics::Instance() {
    static THostDiagnostics instance;
    return instance;
}

void THostDiagnostics::SetLogging(bool on) {
    std::lock_guard guard(Lock());
    logging_ = on;
}

std::vector<THostCall> THostDiagnostics::Calls() const {
    std::lock_guard guard(Lock());
    return calls_;
}

std::vector<THostCall> THostDiagnostics::CallsOf(const std::string& member) const {
    std::lock_guard guard(Lock());
    std::vector<THostCall> out;
    for (const THostCall& c : calls_)
        if (MemberMatches(c.member, member))
            out.push_back(c);
    return out;
}

void THostDiagnostics::ClearCalls() {
    std::lock_guard guard(Lock());
    calls_.clear();
}

void THostDiagnostics::FailOn(const std::string& member, int nthCall, const std::string& message) {
    std::lock_guard guard(Lock());
    // A count below 1 is raised to 1, so 0 or a negative count means the next call.
    faults_.push_back({member, nthCall < 1 ? 1 : nthCall, message});
}

void THostDiagnostics::RunBefore(const std::string& member, int nthCall, std::function<void()> action) {
    std::lock_guard guard(Lock());
    actions_.push_back({member, nthCall < 1 ? 1 : nthCall, std::move(action)});
}

void THostDiagnostics::SetMalformedXml(bool on) {
    std::lock_guard guard(Lock());
    malformed_ = on;
}

bool THostDiagnostics::MalformedXml() const {
    std::lock_guard guard(Lock());
    return malformed_;
}

void THostDiagnostics::Reset() {
    std::lock_guard guard(Lock());
    logging_ = false;
    malformed_ = false;
    calls_.clear();
    faults_.clear();
    actions_.clear();
}

void THostDiagnostics::Enter(const std::string& member, const std::vector<Variant>& args) {
    std::vector<std::function<void()>> due;
    {
        std::lock_guard guard(Lock());
        for (auto it = actions_.begin(); it != actions_.end();) {
            // Every matching call counts down. At zero the action is removed, so it fires only
            // once.
            if (MemberMatches(member, it->member) && --it->remaining == 0) {
                due.push_back(std::move(it->action));
                it = actions_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Outside the lock: an action may call the host itself.
    for (const auto& action : due)
        action();
    // The lock is taken again after the actions run, so any host calls an action makes are logged
    // and counted before this one.
    std::lock_guard guard(Lock());
    if (logging_) {
        THostCall call{member, {}};
        for (const Variant& a : args)
            call.args.push_back(ArgText(a));
        calls_.push_back(std::move(call));
    }
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (!MemberMatches(member, it->member))
            continue;
        // A fault armed for the 2nd call brings remaining to 1 on the first call and to 0 on the
        // second, which throws. Erasing it first makes it fire once, and faults after it in the
        // list are not counted down on that call.
        if (--it->remaining == 0) {
            std::string message = it->message;
            faults_.erase(it);
            throw Exception(message);
        }
    }
}
