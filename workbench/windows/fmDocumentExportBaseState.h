#pragma once
// What the documents, GL and stock BOM windows share without a display: a type's entry by its
// combo index, what every one of their reports takes besides its frames, and the listing export of
// documents that are found again through their number.

#include "workbench/Workbench.Definitions.h"
#include "workbench/export/Export.Pipeline.h"

#include <string>
#include <string_view>
#include <vector>

// The entry at a combo index; empty for an index that names no type (none chosen).
std::string DocTypeEntryAt(const std::vector<TDocType>& types, int index);

// What every document window's report takes besides its selector frames.
struct TDocWindowInput {
    std::string Edition; // the InternalName of the running program
    bool SelectDate = false;
    TDateTime DateFrom = EmptyDocDate;
    TDateTime DateTo = EmptyDocDate;
};

// "%s.%s.%s" of business object, document number and "xml", before invalid characters go.
std::string DocNoFileName(std::string_view bizObject, std::string_view docNo);

// The GL and stock BOM windows' listing export: each document found again through its number,
// kept open after its file, saved without a change-log merge, and named by DocNoFileName.
TListingExport::TOptions DocNoListingOptions(const std::string& bizObject, const std::string& docTypeText,
                                             const std::string& edition, bool withStatus);
