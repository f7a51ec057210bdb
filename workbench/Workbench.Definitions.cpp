/*
 * Implements the shared date, build and report helpers. The date filter and the report date range
 * treat any date at or below EmptyDocDate as cleared. TReportParamBuilder appends typed parameters
 * in call order; ApplyReportParams and CalculateReportListing then set them on the host's
 * automation report object before it is calculated.
 */
#include "workbench/Workbench.Definitions.h"

#include "framework/SystemEx.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/StrHelpers.h"
#include "platform/rtl/SysUtils.h"

#include <cmath>

namespace {

std::string QuotedDate(TDateTime d) {
    return QuotedStr(FormatDateTimeUS("", d));
}

bool IsEmptyDate(TDateTime d) {
    return d <= EmptyDocDate;
}

} // namespace

bool BuildNoAtLeast(const Variant& buildNo, int minimum) {
    if (buildNo.IsClear())
        return false;
    try {
        double v = buildNo.AsFloat();
        // NaN and infinities fail; with minimum 776, a build of 776 passes and 775 does not.
        return std::isfinite(v) && v >= minimum;
    } catch (const Exception&) {
        // A variant that cannot convert counts as too old instead of raising.
        return false;
    }
}

TDateTime FirstDayOfMonth(TDateTime workingDate) {
    // floor drops the time of day, so the result is midnight of that day.
    return std::floor(StartOfTheMonth(workingDate));
}
TDateTime LastDayOfMonth(TDateTime workingDate) {
    return std::floor(EndOfTheMonth(workingDate));
}

std::string DocNoFilter(bool dateTicked, TDateTime from, TDateTime to) {
    if (!dateTicked)
        return {};
    // e.g. from cleared and to set gives "DocDate <= " with the quoted date; the trailing blank is
    // part of each condition.
    bool hasFrom = !IsEmptyDate(from), hasTo = !IsEmptyDate(to);
    if (hasFrom && hasTo)
        return Format("DocDate BETWEEN %s AND %s ", QuotedDate(from), QuotedDate(to));
    if (hasFrom)
        return Format("DocDate >= %s ", QuotedDate(from));
    if (hasTo)
        return Format("DocDate <= %s ", QuotedDate(to));
    return {};
}

void TReportParamBuilder::Flag(const char* name, bool value) {
    params_.push_back({name, TParamKind::AsBoolean, Variant(value)});
}

void TReportParamBuilder::Date(const char* name, TDateTime date) {
    params_.push_back({name, TParamKind::AsDate, Variant::FromDateTime(date)});
}

void TReportParamBuilder::Text(const char* name, std::string value) {
    params_.push_back({name, TParamKind::AsString, Variant(std::move(value))});
}

void TReportParamBuilder::Blob(const char* name, const TFrameChoice& choice) {
    params_.push_back({name, TParamKind::AsBlob, Variant(choice.Text)});
}

void TReportParamBuilder::Pair(const char* all, const char* data, const TFrameChoice& choice) {
    // The flag is the inverse of the tick: an unticked frame means all.
    Flag(all, !choice.Ticked);
    Blob(data, choice);
}

void TReportParamBuilder::DateRange(bool selectDate, TDateTime from, TDateTime to) {
    // Ticked with both ends cleared gives DateFrom 0 and DateTo LastDocDate; unticked gives 0 for
    // both.
    Date("DateFrom", selectDate && from > EmptyDocDate ? from : 0);
    Date("DateTo", !selectDate ? 0 : to <= EmptyDocDate ? LastDocDate : to);
}

void ApplyReportParams(const TAutoObject& report, const std::vector<TReportParam>& params) {
    TAutoObject list = report.Get("Params");
    for (const TReportParam& param : params) {
        // Each kind picks the property the value is assigned through; any kind that is not
        // boolean, date or string uses AsBlob.
        const char* member = param.Kind == TParamKind::AsBoolean  ? "AsBoolean"
                             : param.Kind == TParamKind::AsDate   ? "AsDate"
                             : param.Kind == TParamKind::AsString ? "AsString"
                                                                  : "AsBlob";
        list.Call("Find", {param.Name}).Put(member, param.Value);
    }
}

std::string CalculateReportListing(const TAutoObject& app, const std::string& reportName,
                                   const std::vector<TReportParam>& params, TAutoObject* report) {
    TAutoObject local;
    // Without a caller's object the local one is used; with one, it is overwritten right away, so
    // a later failure leaves the found report in it.
    TAutoObject& found = report ? *report : local;
    found = TAutoObject();
    found = app.Get("RptObjects").Call("Find", {reportName});
    ApplyReportParams(found, params);
    found.Call("CalculateReport");
    return found.Get("DataSets").Call("Items", {0}).Get("XMLData").AsString();
}
