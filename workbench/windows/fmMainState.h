#pragma once
// What the main window knows and decides without a display: the profile query of an edition, the
// profile line and caption, the host build gate and its message, the working date and the warning
// blink.

#include "platform/rtl/Variants.h"

#include <string>

class TClientDataSet;

inline constexpr int GatedBuildNo = 440;

// "SELECT * FROM SY_PROFILE" for the V5 edition (compared exactly), else "SELECT * FROM PROFILE".
std::string ProfileQuery(const std::string& edition);

// The company's name and remark of a profile dataset's current record; a null or missing field
// reads as empty text.
struct TCompanyProfile {
    std::string CompanyName;
    std::string Remark;
    static TCompanyProfile FromDataSet(const TClientDataSet& profile);
};

// Name and remark as ";"-delimited text, each quoted when it holds a blank, a control character,
// a double quote or ";" (quotes doubled).
std::string BuildProfileLine(const TCompanyProfile& profile);
// "<title> - <company> [Remark: <remark>]".
std::string BuildMainCaption(const std::string& title, const TCompanyProfile& profile);
// The message a gated command shows below build 440.
std::string BuildGateMessage(const Variant& buildNo);

// A working-date text in the program-wide short date format; false (and date untouched) when it
// does not read as a date.
bool ParseWorkingDate(const std::string& text, TDateTime& date);

// The warning label's blink: visible flips on every tick until the tick count passes the limit,
// then the blink stops with the label shown.
struct TWarningBlink {
    int Limit = 60;
    int Ticks = 0;
    bool Running = true;
    bool Visible = true;
    void Tick();
};
