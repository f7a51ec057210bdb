#pragma once
// What the export windows and their display-free state share: the editions, the host build gates,
// the month and document-number date helpers, the document types of a window's combo, a selector
// frame's choice as a report sees it, and the report step (parameters set on the host's report
// object, the report calculated, its listing read).

#include "platform/automation/Automation.h"
#include "platform/rtl/Variants.h"

#include <string>
#include <utility>
#include <vector>

// The InternalName of each edition's program; the standard edition is neither.
inline constexpr const char* EditionV5 = "QuorvelExportV5.exe";
inline constexpr const char* EditionSE = "QuorvelExportSE.exe";

// Whether the host's build number, as the host gave it, is at least minimum. A value that is no
// number (null, empty, text that does not read as one) opens nothing.
bool BuildNoAtLeast(const Variant& buildNo, int minimum);

// What a date editor holds when it is empty.
inline constexpr TDateTime EmptyDocDate = -700000;
// The last day the platform's dates reach (31 Dec 9999): an open end of a date range.
inline constexpr TDateTime LastDocDate = 2958465;
// The report gates: company categories above 448, tariffs from 776 on.
inline constexpr int CompanyCategoryBuildNo = 449;
inline constexpr int TariffBuildNo = 776;

// The first and the last day of the working date's month, as whole days.
TDateTime FirstDayOfMonth(TDateTime workingDate);
TDateTime LastDayOfMonth(TDateTime workingDate);

// The condition the document-number list is loaded with. A range end that was cleared is left
// open; with both cleared, or the date unticked, there is no condition.
std::string DocNoFilter(bool dateTicked, TDateTime from, TDateTime to);

struct TDocType {
    const char* Name;  // the combo's text
    const char* Entry; // report object ";" business object ";"
};

// One selector frame's state as the report sees it.
struct TFrameChoice {
    bool Ticked = false;
    std::string Text; // the selection text in the edition's form
};

enum class TParamKind { AsBoolean, AsDate, AsBlob, AsString };

struct TReportParam {
    std::string Name;
    TParamKind Kind;
    Variant Value;
};

// Collects a report's parameters in the order they are set.
class TReportParamBuilder {
public:
    void Flag(const char* name, bool value);
    void Date(const char* name, TDateTime date);
    void Text(const char* name, std::string value);
    // The frame's selection text.
    void Blob(const char* name, const TFrameChoice& choice);
    // "All..." true for an unticked frame, then the frame's selection text.
    void Pair(const char* all, const char* data, const TFrameChoice& choice);
    // DateFrom and DateTo of a range; unticked both are 0, and a cleared end of a ticked range is
    // open, as in the document-number list (a To of 0 would list nothing).
    void DateRange(bool selectDate, TDateTime from, TDateTime to);

    std::vector<TReportParam> Take() { return std::move(params_); }

private:
    std::vector<TReportParam> params_;
};

// Sets each parameter through Params.Find; a parameter the report lacks fails with the host's error.
void ApplyReportParams(const TAutoObject& report, const std::vector<TReportParam>& params);

// The report step: the report object found by name through the application's RptObjects, its
// parameters set, the report calculated, and the listing (the XMLData of its first dataset)
// returned. report, when given, is cleared first and then holds the found report object, also when
// a later step fails; a host failure is raised to the caller.
std::string CalculateReportListing(const TAutoObject& app, const std::string& reportName,
                                   const std::vector<TReportParam>& params, TAutoObject* report = nullptr);
