#pragma once
// What the customer and supplier masters window decides without a display: the look of each
// module, the status letters, the condition text the host lists the codes with, the file names,
// and the export of the listed records.

#include "platform/automation/Automation.h"
#include "platform/rtl/DateUtils.h"
#include "workbench/export/Export.Pipeline.h"

#include <cstdint>
#include <string>
#include <string_view>

// The module code is also the business object the records are opened under.
inline constexpr const char* CustomerMastersModule = "AR_Customer";
inline constexpr const char* SupplierMastersModule = "AP_Supplier";
// Company categories exist in the host above this build number.
inline constexpr int MastersCategoryBuildNo = 449;

// "AR_Customer" shows customers; any other module code suppliers.
bool IsCustomerMasters(std::string_view moduleCode);
// The platform's colour value, blue-green-red byte order.
uint32_t MastersWindowColor(std::string_view moduleCode);
// The caption of the label over the status boxes.
std::string MastersStatusCaption(std::string_view moduleCode);

// The status boxes as they stand at creation.
struct TMasterStatusTicks {
    bool Active = true;
    bool Prospect = false;
    bool Pending = false;
    bool Suspend = false;
    bool Inactive = false;
};

// The ticked letters, each single-quoted, comma-joined in the order A, P, N, S, I; empty when none.
std::string StatusList(const TMasterStatusTicks& ticks);

// A selector frame's box and its key lines (the chosen codes, each ended by CR LF).
struct TCodeFilter {
    bool Ticked = false;
    std::string KeyLines;
};

// The key lines as codes for an IN list: each single-quoted with inner quotes doubled, so a code
// can never end the literal it stands in.
std::string CodeList(const std::string& keyLines);

struct TMasterConditionInput {
    bool SelectDate = false;
    TDateTime DateFrom = NullDate;
    TDateTime DateTo = NullDate;
    TCodeFilter Company; // the customer or the supplier frame, by the module code
    TCodeFilter Agent, Area, Currency, Terms, CompanyCategory;
    TMasterStatusTicks Status;
};

// The search condition the host's Select gets: "0=0" and one fragment per ticked filter. A ticked
// date range with one end cleared is open at that end; with both cleared it adds nothing.
std::string BuildMastersCondition(const TMasterConditionInput& input);

// "%s.%s.%s" of module code, code and "xml"; the export removes what a file name cannot hold.
std::string MasterFileName(std::string_view moduleCode, std::string_view code);

// The export of the records the host lists for the condition: one file per listed code, opened by
// its "Code" parameter; nothing is marked as exported.
class TMastersExport : public TExportRun {
public:
    struct TOptions {
        std::string ModuleCode; // the business object
        std::string Condition;
        std::string Edition; // the InternalName of the running program
    };

    TMastersExport(TAutoObject app, TOptions options);

    const TOptions& Options() const { return options_; }

protected:
    void DoExportRecords() override;

private:
    TAutoObject app_;
    TOptions options_;
};
