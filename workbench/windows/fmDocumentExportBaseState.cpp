/*
 * Helpers for the document export windows that need no widget. They map a combo index to a type
 * entry, build the file name of a document, and fill the listing options of an export keyed by
 * document number.
 */
#include "workbench/windows/fmDocumentExportBaseState.h"

#include "platform/rtl/SysUtils.h"

std::string DocTypeEntryAt(const std::vector<TDocType>& types, int index) {
    // Any index outside the list gives the empty entry, including -1 when no type is chosen.
    if (index < 0 || index >= static_cast<int>(types.size()))
        return {};
    return types[static_cast<size_t>(index)].Entry;
}

std::string DocNoFileName(std::string_view bizObject, std::string_view docNo) {
    // For example, the business object "SO" and the number "1001" give "SO.1001.xml".
    return Format("%s.%s.%s", std::string(bizObject), std::string(docNo), std::string("xml"));
}

TListingExport::TOptions DocNoListingOptions(const std::string& bizObject, const std::string& docTypeText,
                                             const std::string& edition, bool withStatus) {
    TListingExport::TOptions o;
    o.BizObject = bizObject;
    o.DocTypeText = docTypeText;
    o.Edition = edition;
    o.WithStatus = withStatus;
    o.KeyByDocNo = true;
    o.MergeChangeLog = false;
    o.CloseRecord = false;
    // bizObject is captured by value, so the options outlive the arguments. Each file is named
    // from the DocNo field of the listing's current record.
    o.FileName = [bizObject](TClientDataSet& listing) {
        return DocNoFileName(bizObject, listing.FieldByName("DocNo")->AsString());
    };
    return o;
}
