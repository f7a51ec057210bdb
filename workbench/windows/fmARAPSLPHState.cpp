/*
 * Holds the documents window's display-free rules. A module code picks one of four fixed type
 * tables, which in turn give the combo's entries and, by position, the SE remap. The same code
 * also chooses the window colour and the parameters that are report-only. BuildDocReportParams
 * turns a TDocReportInput gathered from the selector frames into an ordered parameter list.
 */
#include "workbench/windows/fmARAPSLPHState.h"

namespace {

// Each table is in combo order. RemapSEBizObject relies on these positions, so inserting or
// reordering entries shifts which sales and purchase types get remapped.
const std::vector<TDocType> ARTypes = {
    {"Customer Invoice", "Customer.IV.RO;AR_IV;"},    {"Customer Payment", "Customer.PM.RO;AR_PM;"},
    {"Customer Debit Note", "Customer.DN.RO;AR_DN;"}, {"Customer Credit Note", "Customer.CN.RO;AR_CN;"},
    {"Customer Refund", "Customer.CF.RO;AR_CF;"},     {"Customer Contra", "Customer.CT.RO;AR_CT;"},
};
const std::vector<TDocType> APTypes = {
    {"Supplier Invoice", "Supplier.Invoice.RO;AP_PI;"}, {"Supplier Payment", "Supplier.SP.RO;AP_SP;"},
    {"Supplier Debit Note", "Supplier.SD.RO;AP_SD;"},   {"Supplier Credit Note", "Supplier.SC.RO;AP_SC;"},
    {"Supplier Refund", "Supplier.SF.RO;AP_SF;"},       {"Supplier Contra", "Supplier.ST.RO;AP_ST;"},
};
const std::vector<TDocType> SLTypes = {
    {"Quotation", "Sales.QT.RO;SL_QT;"},      {"Sales Order", "Sales.SO.RO;SL_SO;"},
    {"Delivery Order", "Sales.DO.RO;SL_DO;"}, {"Invoice", "Sales.IV.RO;SL_IV;"},
    {"Cash Sales", "Sales.CS.RO;SL_CS;"},     {"Extra Delivery Order", "Sales.ED.RO;SL_ED;"},
    {"Debit Note", "Sales.DN.RO;SL_DN;"},     {"Credit Note", "Sales.CN.RO;SL_CN;"},
};
const std::vector<TDocType> PHTypes = {
    {"Purchase Request", "Purchase.PQ.RO;PH_PQ;"},    {"Purchase Order", "Purchase.PO.RO;PH_PO;"},
    {"Goods Received", "Purchase.GR.RO;PH_GR;"},      {"Purchase Invoice", "Purchase.PI.RO;PH_PI;"},
    {"Cash Purchase", "Purchase.CP.RO;PH_CP;"},       {"Extra Goods Received", "Purchase.EG.RO;PH_EG;"},
    {"Purchase Debit Note", "Purchase.SD.RO;PH_SD;"}, {"Purchase Returned", "Purchase.SC.RO;PH_SC;"},
};
// Unknown module codes get this empty list, so the combo shows no types.
const std::vector<TDocType> NoTypes;

} // namespace

// Exact, case-sensitive matches; "ar" or any other code falls through to NoTypes.
const std::vector<TDocType>& DocTypesOf(std::string_view moduleCode) {
    if (moduleCode == "AR")
        return ARTypes;
    if (moduleCode == "AP")
        return APTypes;
    if (moduleCode == "SL")
        return SLTypes;
    if (moduleCode == "PH")
        return PHTypes;
    return NoTypes;
}

// The index is the combo's current index, looked up in the module's table.
std::string GetDocTypeEntry(std::string_view moduleCode, int index) {
    return DocTypeEntryAt(DocTypesOf(moduleCode), index);
}

bool IsCustomerModule(std::string_view moduleCode) {
    return moduleCode == "AR" || moduleCode == "SL";
}
bool IsStockModule(std::string_view moduleCode) {
    return moduleCode == "SL" || moduleCode == "PH";
}

// Only AR and SL get the first value; AP, PH and any unknown code all get the second.
uint32_t DocWindowColor(std::string_view moduleCode) {
    return IsCustomerModule(moduleCode) ? 16644332u : 14674943u;
}

// Parameters go into the builder in the order they are set. Any caller that reads them by position
// depends on this sequence.
std::vector<TReportParam> BuildDocReportParams(const TDocReportInput& in) {
    TReportParamBuilder p;
    p.Flag("SelectDate", in.SelectDate);
    p.DateRange(in.SelectDate, in.DateFrom, in.DateTo);
    p.Pair("AllAgent", "AgentData", in.Agent);
    p.Pair("AllArea", "AreaData", in.Area);
    p.Pair("AllCompany", "CompanyData", in.Company);
    p.Pair("AllCurrency", "CurrencyData", in.Currency);
    p.Pair("AllDocProject", "DocProjectData", in.DocProject);
    // Older hosts get no company category pair at all, even when the frame holds a choice.
    if (BuildNoAtLeast(in.BuildNo, CompanyCategoryBuildNo))
        p.Pair("AllCompanyCategory", "CompanyCategoryData", in.CompanyCategory);
    p.Pair("AllDocument", "DocumentData", in.DocNo);
    // Stock modules have no item, location or group frames here, so every such filter is forced to
    // "all".
    if (IsStockModule(in.ModuleCode)) {
        for (const char* all : {"AllItem", "AllItemProject", "AllLocation", "AllStockGroup"})
            p.Flag(all, true);
        p.Flag("HasCategory", false);
        // Batch and tariff flags are added only where the edition or build supports them.
        if (in.Edition == EditionV5)
            p.Flag("AllBatch", true);
        if (BuildNoAtLeast(in.BuildNo, TariffBuildNo))
            p.Flag("AllTariff", true);
    }
    p.Flag("IncludeCancelled", true);
    p.Flag("PrintDocumentStyle", false);
    // Set for every module, not just the stock ones.
    p.Flag("AllItemProject", true);
    // Payment methods apply only to the two ledger modules.
    if (in.ModuleCode == "AR" || in.ModuleCode == "AP")
        p.Flag("AllPaymentMethod", true);
    return p.Take();
}

// AR and AP pass through untouched and count as supported.
TSERemap RemapSEBizObject(std::string_view moduleCode, int index, const std::string& bizObject) {
    if (!IsStockModule(moduleCode))
        return {bizObject, true};
    bool sales = moduleCode == "SL";
    // The cases follow the SL and PH tables. For example, SL index 3 (Invoice) and 4 (Cash Sales)
    // both become AR_IV, while PH index 7 (Purchase Returned) becomes AP_SC.
    switch (index) {
    case 3:
    case 4:
        return {sales ? "AR_IV" : "AP_PI", true};
    case 6:
        return {sales ? "AR_DN" : "AP_SD", true};
    case 7:
        return {sales ? "AR_CN" : "AP_SC", true};
    // Any other index, such as SL 5 (Extra Delivery Order), keeps its name but is flagged
    // unsupported.
    default:
        return {bizObject, false};
    }
}
