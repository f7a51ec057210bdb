/*
 * Decides what the maintain windows export for each module code, and runs that export.
 * MaintainEntriesOf gives a module's business objects, and MaintainSelectArgs says how each is
 * listed. TMaintainExport goes through every entry and writes one file per listed record; for
 * stock documents with the status option it also remembers each document it wrote. DoMarkRecords
 * then marks those documents, passing the digest taken when each was written, so it depends on
 * DoExportRecords having filled toMark_ in the same run.
 */
#include "workbench/windows/fmMaintainState.h"

#include "platform/data/DBClient.h"
#include "platform/rtl/Scope.h"
#include "platform/rtl/SysUtils.h"
#include "workbench/Workbench.Definitions.h"

namespace {

// Each entry pairs the caption shown in progress text with the business object the records are
// listed and opened under.
const std::vector<TMaintainEntry> StockEntries = {
    {"Maintain Stock Group", "ST_Group"},
    {"Maintain Stock Category", "ST_Category"},
    {"Maintain Stock Price Tag", "ST_PriceTag"},
    {"Maintain Stock Location", "ST_Location"},
    {"Maintain Stock Item Matrix", "ST_Item_Matrix"},
};
const std::vector<TMaintainEntry> StockDocEntries = {
    {"Stock Received", "ST_RC"},
    {"Stock Issue", "ST_IS"},
    {"Stock Transfer", "ST_XF"},
    {"Stock Adjustment", "ST_AJ"},
};
const std::vector<TMaintainEntry> ToolsEntries = {
    {"Maintain Agent", "Agent"},       {"Maintain Area", "Area"},       {"Maintain Terms", "Terms"},
    {"Maintain Currency", "Currency"}, {"Maintain Project", "Project"}, {"Maintain Tax", "Tax"},
};
const TMaintainEntry CompanyCategoryEntry = {"Maintain Company Category", "CompanyCategory"};

} // namespace

// This returns a copy, so the Tools list can gain the category entry without changing the table.
// Any other module code gives no entries, and its export writes nothing.
std::vector<TMaintainEntry> MaintainEntriesOf(std::string_view moduleCode, const Variant& buildNo) {
    if (moduleCode == "ST")
        return StockEntries;
    if (moduleCode == StockDocModule)
        return StockDocEntries;
    if (moduleCode == "Tools") {
        std::vector<TMaintainEntry> entries = ToolsEntries;
        // Example: at or above CompanyCategoryBuildNo, Tools has seven entries; below it, six.
        if (BuildNoAtLeast(buildNo, CompanyCategoryBuildNo))
            entries.push_back(CompanyCategoryEntry);
        return entries;
    }
    return {};
}

bool IsStockDocModule(std::string_view moduleCode) {
    return moduleCode == StockDocModule;
}

uint32_t MaintainWindowColor(std::string_view moduleCode) {
    // Stock maintenance and stock documents share one colour; every other module gets the other
    // one.
    return moduleCode == "ST" || IsStockDocModule(moduleCode) ? 12444140u : 16644332u;
}

std::string StockDocCondition(bool dateTicked, TDateTime from, TDateTime to, bool withStatus) {
    std::string condition = DocNoFilter(dateTicked, from, to);
    // The exported-flag test is only added to a non-empty filter. An empty filter stays empty even
    // when withStatus is set.
    if (!condition.empty() && withStatus)
        condition += " AND UDF_Exported='F'";
    return condition;
}

TMaintainSelect MaintainSelectArgs(std::string_view moduleCode, const std::string& condition) {
    // Only stock documents are listed by the condition. Masters get an empty condition, so every
    // code is listed, keyed and ordered by Code.
    if (IsStockDocModule(moduleCode))
        return {"Dockey,DocNo", condition, "DocNo", "DocNo"};
    return {"Code", "", "Code", "Code"};
}

std::string MaintainFileName(std::string_view bizObject, std::string_view numberOrCode) {
    return Format("%s.%s.%s", std::string(bizObject), std::string(numberOrCode), std::string("xml"));
}

std::string MaintainProgressCaption(std::string_view entryCaption, std::string_view numberOrCode) {
    return Format("Export %s No : %s", std::string(entryCaption), std::string(numberOrCode));
}

std::string MaintainStatusText(std::string_view docNo) {
    return Format("Update Status No : %s", std::string(docNo));
}

TMaintainExport::TMaintainExport(TAutoObject app, TOptions options)
    : app_(std::move(app)), options_(std::move(options)) {}

void TMaintainExport::DoExportRecords() {
    // Cleared so that a second run never marks documents from an earlier one.
    toMark_.clear();
    // Reused for every record of the run, as a fresh one per record would set up its fields each time.
    TClientDataSet record;
    for (const TMaintainEntry& entry : options_.Entries)
        ExportEntry(entry, record);
}

void TMaintainExport::ExportEntry(const TMaintainEntry& entry, TClientDataSet& record) {
    const bool stockDocs = IsStockDocModule(options_.ModuleCode);
    const bool packetEdition = options_.Edition == EditionV5;
    // These depend only on the options, so every entry of a run is listed the same way.
    const TMaintainSelect args = MaintainSelectArgs(options_.ModuleCode, options_.Condition);
    TAutoObject biz = app_.Get("BizObjects").Call("Find", {entry.BizObject});
    TClientDataSet listing;
    listing.SetXMLData(
        biz.Call("Select", {args.Fields, args.Condition, args.Order, "SX", "", ""}).AsString());
    TField* key = listing.FieldByName(args.KeyField);
    const int count = listing.RecordCount();
    ExpectRecords(count);
    int counter = 0;
    for (listing.First(); !listing.Eof(); listing.Next()) {
        biz = app_.Get("BizObjects").Call("Find", {entry.BizObject});
        // A stock document's key is found through its number, a master row's is its code.
        const std::string number = key->AsString();
        if (!HasNumber(number)) {
            LeaveOutWithoutNumber();
            continue;
        }
        // For masters the key field is Code, so this call confirms that the code still resolves.
        // For stock documents it turns the number into the DocKey the record is opened by.
        const Variant found = biz.Call("FindKeyByRef", {args.KeyField, number});
        // It was listed, so another program removed it since.
        if (found.IsClear()) {
            LeaveOutRemoved(number);
            continue;
        }
        // The counter counts only rows that passed both checks, so progress may end below the
        // count.
        ShowRecordProgress(MaintainProgressCaption(entry.Caption, number), count, ++counter);
        if (!OpenListedRecord(biz, stockDocs ? "DocKey" : "Code", stockDocs ? VarToStr(found) : number,
                              number))
            continue;
        std::string xml = biz.Get("XMLData").AsString();
        // A stock document is skipped when IsListedDocument rejects the opened XML, or when
        // WrittenAlready reports that key and number.
        if (stockDocs && (!IsListedDocument(xml, VarToStr(found), TListedDocument(number)) ||
                          WrittenAlready(entry.BizObject, VarToStr(found), number)))
            continue;
        const std::string name = MaintainFileName(entry.BizObject, number);
        const TRecordDigest digest = WriteOpenedRecord(name, std::move(xml), biz, record, packetEdition);
        // The record opened and written is the one marked: where documents share a number, the
        // listed row's own DocKey may be one that no archive holds.
        if (stockDocs && options_.WithStatus)
            toMark_.push_back({entry.BizObject, VarToStr(found), number, digest});
    }
}

void TMaintainExport::DoMarkRecords() {
    // The count is the number of documents stored by the export step. It is zero when nothing was
    // written or the status option was off.
    ExpectMarks(static_cast<int>(toMark_.size()));
    // One wait box for the whole pass, however it ends: it follows each document at the progress
    // pace rather than coming and going for each.
    TScopeExit close([this] {
        // The wait box closes only if something was to be marked and a close callback was given,
        // and this also happens when a mark throws.
        if (!toMark_.empty() && options_.CloseStatusWait)
            options_.CloseStatusWait();
    });
    for (const TWritten& w : toMark_) {
        TAutoObject biz = app_.Get("BizObjects").Call("Find", {w.BizObject});
        // The show callback is optional; without it the loop marks with no wait box.
        if (options_.ShowStatusWait)
            options_.ShowStatusWait(w.BizObject, MaintainStatusText(w.DocNo));
        // MarkIfUnchanged gets the digest taken when the document was written, together with its
        // DocKey and number.
        MarkIfUnchanged(biz, nullptr, w.DocKey, w.Digest, TListedDocument(w.DocNo));
    }
}
