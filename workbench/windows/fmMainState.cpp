/*
 * Implements the main window's display-free helpers. Each is a pure function of its inputs except
 * TWarningBlink::Tick. The timer handler copies that blink state in, ticks it once and copies it
 * back out.
 */
#include "workbench/windows/fmMainState.h"

#include "platform/data/DBClient.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "workbench/Workbench.Definitions.h"

std::string ProfileQuery(const std::string& edition) {
    return edition == EditionV5 ? "SELECT * FROM SY_PROFILE" : "SELECT * FROM PROFILE";
}

TCompanyProfile TCompanyProfile::FromDataSet(const TClientDataSet& profile) {
    auto text = [&profile](const char* name) {
        TField* f = profile.FindField(name);
        // A field the dataset lacks reads the same as a null one: empty text.
        return f && !f->IsNull() ? f->AsString() : std::string();
    };
    TCompanyProfile p;
    // A closed or empty dataset yields both fields empty, and no field is read.
    if (profile.Active() && !profile.IsEmpty()) {
        p.CompanyName = text("CompanyName");
        p.Remark = text("Remark");
    }
    return p;
}

std::string BuildProfileLine(const TCompanyProfile& profile) {
    TStringList list;
    list.SetDelimiter(';');
    list.Add(profile.CompanyName);
    list.Add(profile.Remark);
    return list.DelimitedText();
}

std::string BuildMainCaption(const std::string& title, const TCompanyProfile& profile) {
    return title + " - " + profile.CompanyName + " [Remark: " + profile.Remark + "]";
}

std::string BuildGateMessage(const Variant& buildNo) {
    // The "\r\t" and "\r" break the message into the lines the dialog shows.
    return Format("       Your Quorvel Version is %s.", VarToStr(buildNo).c_str()) + "\r\t" +
           "  This function only available in " + "\r" + "Quorvel Version 3.5.88(440) and Above.";
}

bool ParseWorkingDate(const std::string& text, TDateTime& date) {
    TDateTime parsed = 0;
    // Parsing into a local keeps the caller's date unchanged on failure.
    if (!TryStrToDate(text, parsed))
        return false;
    date = parsed;
    return true;
}

void TWarningBlink::Tick() {
    if (!Running)
        return;
    ++Ticks;
    // With Limit 60, ticks 1 to 60 each flip the label. Tick 61 stops the blink and forces the
    // label shown, whatever the last flip left.
    if (Ticks > Limit) {
        Running = false;
        Visible = true;
        return;
    }
    Visible = !Visible;
}
