#pragma once
// What the customer, supplier, sales and purchase documents window decides without a display: the
// document types of each module, the window colour, the report parameters built from the selector
// frames, and the SE edition's business-object remap.

#include "workbench/Workbench.Definitions.h"
#include "workbench/windows/fmDocumentExportBaseState.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* SSENotSupported = "This Biz Object is Not Support\r and will Export as Normal";

// The module's types in combo order; none for an unknown module code.
const std::vector<TDocType>& DocTypesOf(std::string_view moduleCode);
// The chosen type's entry; empty for an index past the module's types (no type chosen).
std::string GetDocTypeEntry(std::string_view moduleCode, int index);
// "AR" and "SL" list customers; "AP" and "PH" suppliers.
bool IsCustomerModule(std::string_view moduleCode);
bool IsStockModule(std::string_view moduleCode);
// The platform's colour value, blue-green-red byte order.
uint32_t DocWindowColor(std::string_view moduleCode);

struct TDocReportInput : TDocWindowInput {
    std::string ModuleCode;
    Variant BuildNo; // the host build number as the host gave it
    TFrameChoice Agent, Area, Company, Currency, DocProject, CompanyCategory, DocNo;
};

// The report object's parameters, in the order they are set.
std::vector<TReportParam> BuildDocReportParams(const TDocReportInput& input);

// The SE edition's business object for a sales or purchase type; none when the type has no
// counterpart (the caller tells the user and keeps the name). Customer and supplier documents
// already are ledger objects and keep their name.
struct TSERemap {
    std::string BizObject;
    bool Supported = true;
};
TSERemap RemapSEBizObject(std::string_view moduleCode, int index, const std::string& bizObject);
