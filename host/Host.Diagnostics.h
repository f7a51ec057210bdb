#pragma once
// What tests see of the host: every call in order, and faults to inject.

#include "platform/rtl/Variants.h"

#include <functional>
#include <string>
#include <vector>

struct THostCall {
    std::string member;            // "BizObjects.Find", "BizObject.Open", "Param.AsBoolean", ...
    std::vector<std::string> args; // the arguments as text (a written value last)
};

class THostDiagnostics {
public:
    static THostDiagnostics& Instance();

    void SetLogging(bool on);
    std::vector<THostCall> Calls() const;
    // The calls whose member matches (qualified "BizObject.Open" or bare "Open").
    std::vector<THostCall> CallsOf(const std::string& member) const;
    void ClearCalls();

    // Fail the member (qualified or bare name) on its nth call from now (1 = the next) with message.
    void FailOn(const std::string& member, int nthCall, const std::string& message);
    // Runs action just before the member's nth call from now runs: another program's work at
    // that moment.
    void RunBefore(const std::string& member, int nthCall, std::function<void()> action);
    // XMLData, Select and DBManager.Execute answer text that is not well-formed while on.
    void SetMalformedXml(bool on);
    bool MalformedXml() const;
    // Forgets the log, the faults, the actions and the malformed switch.
    void Reset();

    // Called by every host member before it runs: logs it and raises an injected fault.
    void Enter(const std::string& member, const std::vector<Variant>& args);

private:
    THostDiagnostics() = default;
    struct TFault {
        std::string member;
        int remaining;
        std::string message;
    };
    bool logging_ = false;
    bool malformed_ = false;
    std::vector<THostCall> calls_;
    std::vector<TFault> faults_;
    struct TAction {
        std::string member;
        int remaining;
        std::function<void()> action;
    };
    std::vector<TAction> actions_;
};

// Whether a call's qualified member ("BizObject.Open") answers to name ("Open" or "BizObject.Open").
bool MemberMatches(const std::string& qualified, const std::string& name);
