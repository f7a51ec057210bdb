#pragma once
// What the master files window decides without a display: the check-list entries of each module
// (stock masters, stock documents, other masters), the window colour, the stock documents' listing
// condition, the Select texts and file names, and the export run that lists each ticked business
// object and writes one file per record.

#include "platform/automation/Automation.h"
#include "platform/rtl/Variants.h"
#include "workbench/export/Export.Pipeline.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* SNoTableTicked = "No document selected. Please select documents for export.";
// The module code of the stock documents list, the only one with dates and export status.
inline constexpr const char* StockDocModule = "STDoc";

struct TMaintainEntry {
    std::string Caption;   // the check list's text
    std::string BizObject; // the business object listed for it
};

// The module's entries in list order; "Maintain Company Category" is offered to "Tools" only when
// the host build number is above 448. None for an unknown module code.
std::vector<TMaintainEntry> MaintainEntriesOf(std::string_view moduleCode, const Variant& buildNo);
bool IsStockDocModule(std::string_view moduleCode);
// The platform's colour value, blue-green-red byte order.
uint32_t MaintainWindowColor(std::string_view moduleCode);

// The stock documents' listing condition: none unless the date is ticked; otherwise the range
// (a cleared end is left open), followed by " AND UDF_Exported='F'" when withStatus.
std::string StockDocCondition(bool dateTicked, TDateTime from, TDateTime to, bool withStatus);

// The arguments of one listing's Select before "SX" and the two empty texts.
struct TMaintainSelect {
    std::string Fields;
    std::string Condition;
    std::string Order;
    std::string KeyField; // the field each row is found by
};
// Stock documents: "Dockey,DocNo" under the condition, by "DocNo"; master tables: "Code", no
// condition, by "Code".
TMaintainSelect MaintainSelectArgs(std::string_view moduleCode, const std::string& condition);

// "%s.%s.%s" of business object, document number or code, and "xml" (invalid characters are
// removed when the file is written).
std::string MaintainFileName(std::string_view bizObject, std::string_view numberOrCode);
// "Export %s No : %s" of the entry's caption and the document number or code.
std::string MaintainProgressCaption(std::string_view entryCaption, std::string_view numberOrCode);
// "Update Status No : %s" of the document number.
std::string MaintainStatusText(std::string_view docNo);

// The export of the ticked entries: each business object listed with Select, one record file per
// listed row whose key is found. Stock documents exported with status are set to "T" and saved
// once the archive is complete, so a failure or a cancel marks none of them; one that changed
// after it was written is left unmarked.
class TMaintainExport : public TExportRun {
public:
    struct TOptions {
        std::string ModuleCode;
        std::vector<TMaintainEntry> Entries; // the ticked ones, in list order
        std::string Condition;               // the stock documents' listing condition
        bool WithStatus = false;             // marks stock documents; nothing else is ever marked
        std::string Edition;                 // the InternalName of the running program
        // The status pass's wait box, shown for each document it marks and closed once the pass
        // ends, also when it fails.
        std::function<void(const std::string& caption, const std::string& text)> ShowStatusWait;
        std::function<void()> CloseStatusWait;
    };

    TMaintainExport(TAutoObject app, TOptions options);

    const TOptions& Options() const { return options_; }

protected:
    void DoExportRecords() override;
    void DoMarkRecords() override;

private:
    void ExportEntry(const TMaintainEntry& entry, TClientDataSet& record);

    struct TWritten {
        std::string BizObject, DocKey, DocNo;
        TRecordDigest Digest;
    };

    TAutoObject app_;
    TOptions options_;
    std::vector<TWritten> toMark_;
};
