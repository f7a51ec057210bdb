#pragma once
// What the customer, supplier, sales and purchase documents window decides without a display: the
// document types of each module, the window colour, the document-number filter, the report
// parameters built from the selector frames, and the SE edition's business-object remap.

#include "platform/automation/Automation.h"
#include "platform/rtl/Variants.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a date editor holds when it is empty.
inline constexpr TDateTime EmptyDocDate = -700000;
// The last day the platform's dates reach (31 Dec 9999): an open end of a date range.
inline constexpr TDateTime LastDocDate = 2958465;
// The report gates: company categories above 448, tariffs from 776 on.
inline constexpr int CompanyCategoryBuildNo = 449;
inline constexpr int TariffBuildNo = 776;

inline constexpr const char* SSENotSupported = "This Biz Object is Not Support\r and will Export as Normal";

struct TDocType {
    const char* Name;  // the combo's text
    const char* Entry; // report object ";" business object ";"
};

// The module's types in combo order; none for an unknown module code.
const std::vector<TDocType>& DocTypesOf(std::string_view moduleCode);
// The chosen type's entry; empty for an index past the module's types (no type chosen).
std::string GetDocTypeEntry(std::string_view moduleCode, int index);
// "AR" and "SL" list customers; "AP" and "PH" suppliers.
bool IsCustomerModule(std::string_view moduleCode);
bool IsStockModule(std::string_view moduleCode);
// The platform's colour value, blue-green-red byte order.
uint32_t DocWindowColor(std::string_view moduleCode);

// The first and the last day of the working date's month, as whole days.
TDateTime FirstDayOfMonth(TDateTime workingDate);
TDateTime LastDayOfMonth(TDateTime workingDate);

// The condition the document-number list is loaded with. A range end that was cleared is left
// open; with both cleared, or the date unticked, there is no condition.
std::string DocNoFilter(bool dateTicked, TDateTime from, TDateTime to);

// One selector frame's state as the report sees it.
struct TFrameChoice {
    bool Ticked = false;
    std::string Text; // the selection text in the edition's form
};

struct TDocReportInput {
    std::string ModuleCode;
    std::string Edition; // the InternalName of the running program
    Variant BuildNo;     // the host build number as the host gave it
    bool SelectDate = false;
    TDateTime DateFrom = EmptyDocDate;
    TDateTime DateTo = EmptyDocDate;
    TFrameChoice Agent, Area, Company, Currency, DocProject, CompanyCategory, DocNo;
};

enum class TParamKind { AsBoolean, AsDate, AsBlob, AsString };

struct TReportParam {
    std::string Name;
    TParamKind Kind;
    Variant Value;
};

// The report object's parameters, in the order they are set.
std::vector<TReportParam> BuildDocReportParams(const TDocReportInput& input);
// Sets each parameter through Params.Find; a parameter the report lacks fails with the host's error.
void ApplyReportParams(const TAutoObject& report, const std::vector<TReportParam>& params);

// The SE edition's business object for a sales or purchase type; none when the type has no
// counterpart (the caller tells the user and keeps the name). Customer and supplier documents
// already are ledger objects and keep their name.
struct TSERemap {
    std::string BizObject;
    bool Supported = true;
};
TSERemap RemapSEBizObject(std::string_view moduleCode, int index, const std::string& bizObject);
