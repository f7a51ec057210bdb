#pragma once
// What the stock BOM documents window decides without a display: its two document types, the
// report parameters built from its frames, and the name of each record's file. The date rules
// (working month, document-number filter, open ends of a cleared range) are the documents
// window's.

#include "workbench/Workbench.Definitions.h"
#include "workbench/export/Export.Pipeline.h"
#include "workbench/windows/fmDocumentExportBaseState.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The window's background, the platform's colour value in blue-green-red byte order (a pale beige).
inline constexpr uint32_t StockWindowColor = 12444140u;

// The assembly and disassembly types in combo order.
const std::vector<TDocType>& StockDocTypes();
// The chosen type's entry; empty for any other index (no type chosen).
std::string GetStockDocTypeEntry(int index);

struct TStockReportInput : TDocWindowInput {
    TFrameChoice DocNo, BOMItem, Location, DocProject, STGroup;
};

// The report object's parameters, in the order they are set. The detail filters have no frames in
// this window and are always open.
std::vector<TReportParam> BuildStockReportParams(const TStockReportInput& input);

// "%s.%s.%s" of business object, document number and "xml", before invalid characters go.
std::string StockFileName(std::string_view bizObject, std::string_view docNo);

// How the window's export runs the listing: DocNoListingOptions as they are (the names those of
// StockFileName). The window adds where the marking pass shows its progress.
TListingExport::TOptions StockExportOptions(const std::string& bizObject, const std::string& docTypeText,
                                            const std::string& edition, bool withStatus);
