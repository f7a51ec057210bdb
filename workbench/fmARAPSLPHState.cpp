/*
 * Holds the documents window's rules that need no display: a fixed table of document types for
 * each module code, the date helpers behind the document-number filter, the report parameters
 * built from a plain input record, and the SE remap keyed by a type's combo index. The caller
 * splits an entry at its semicolons, and the parameters are set on the host report in list order.
 */
#include "workbench/fmARAPSLPHState.h"

#include "framework/SystemEx.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/StrHelpers.h"
#include "platform/rtl/SysUtils.h"
#include "workbench/fmMainState.h"

#include <cmath>

namespace {

// Each table's order is the combo order, so the combo indices that RemapSEBizObject receives point
// into it; reordering a table changes which types are remapped.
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
const std::vector<TDocType> NoTypes;

std::string QuotedDate(TDateTime d) {
    return QuotedStr(FormatDateTimeUS("", d));
}

// Any value at or below the sentinel counts as empty, so a date editor's empty value and anything
// earlier both leave a range end open.
bool IsEmptyDate(TDateTime d) {
    return d <= EmptyDocDate;
}

} // namespace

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

// A combo with nothing chosen gives index -1, which falls into the empty case just as an index
// past the end does.
std::string GetDocTypeEntry(std::string_view moduleCode, int index) {
    const auto& types = DocTypesOf(moduleCode);
    if (index < 0 || index >= static_cast<int>(types.size()))
        return {};
    return types[static_cast<size_t>(index)].Entry;
}

bool IsCustomerModule(std::string_view moduleCode) {
    return moduleCode == "AR" || moduleCode == "SL";
}
bool IsStockModule(std::string_view moduleCode) {
    return moduleCode == "SL" || moduleCode == "PH";
}

uint32_t DocWindowColor(std::string_view moduleCode) {
    return IsCustomerModule(moduleCode) ? 16644332u : 14674943u;
}

// floor drops any time of day, so both ends are whole-day values.
TDateTime FirstDayOfMonth(TDateTime workingDate) {
    return std::floor(StartOfTheMonth(workingDate));
}
TDateTime LastDayOfMonth(TDateTime workingDate) {
    return std::floor(EndOfTheMonth(workingDate));
}

std::string DocNoFilter(bool dateTicked, TDateTime from, TDateTime to) {
    if (!dateTicked)
        return {};
    bool hasFrom = !IsEmptyDate(from), hasTo = !IsEmptyDate(to);
    // For example, ticked with only the end set gives "DocDate <=" and the quoted end date; each
    // condition ends in a space.
    if (hasFrom && hasTo)
        return Format("DocDate BETWEEN %s AND %s ", QuotedDate(from), QuotedDate(to));
    if (hasFrom)
        return Format("DocDate >= %s ", QuotedDate(from));
    if (hasTo)
        return Format("DocDate <= %s ", QuotedDate(to));
    return {};
}

std::vector<TReportParam> BuildDocReportParams(const TDocReportInput& in) {
    std::vector<TReportParam> p;
    auto flag = [&](const char* name, bool value) {
        p.push_back({name, TParamKind::AsBoolean, Variant(value)});
    };
    auto date = [&](const char* name, TDateTime d) {
        p.push_back({name, TParamKind::AsDate, Variant::FromDateTime(d)});
    };
    // All<name> is the inverse of the tick: a ticked frame sends its selection text with All
    // false, and an unticked one sends All true along with the text as it stands.
    auto pair = [&](const char* all, const char* data, const TFrameChoice& c) {
        flag(all, !c.Ticked);
        p.push_back({data, TParamKind::AsBlob, Variant(c.Text)});
    };
    flag("SelectDate", in.SelectDate);
    // A cleared end of a ticked range is open, as in the document-number list.
    date("DateFrom", in.SelectDate && !IsEmptyDate(in.DateFrom) ? in.DateFrom : 0);
    // Unticked, both dates go as 0; ticked with the end cleared, DateTo becomes LastDocDate, so
    // the range has no upper bound.
    date("DateTo", !in.SelectDate ? 0 : IsEmptyDate(in.DateTo) ? LastDocDate : in.DateTo);
    pair("AllAgent", "AgentData", in.Agent);
    pair("AllArea", "AreaData", in.Area);
    pair("AllCompany", "CompanyData", in.Company);
    pair("AllCurrency", "CurrencyData", in.Currency);
    pair("AllDocProject", "DocProjectData", in.DocProject);
    // The company-category pair is added only from build 449, the same gate under which the window
    // shows and binds that frame.
    if (BuildNoAtLeast(in.BuildNo, CompanyCategoryBuildNo))
        pair("AllCompanyCategory", "CompanyCategoryData", in.CompanyCategory);
    pair("AllDocument", "DocumentData", in.DocNo);
    // Sales and purchase reports get their item-level All flags set to true; the batch flag is
    // sent only for the V5 edition and the tariff flag only from build 776.
    if (IsStockModule(in.ModuleCode)) {
        for (const char* all : {"AllItem", "AllItemProject", "AllLocation", "AllStockGroup"})
            flag(all, true);
        flag("HasCategory", false);
        if (in.Edition == EditionV5)
            flag("AllBatch", true);
        if (BuildNoAtLeast(in.BuildNo, TariffBuildNo))
            flag("AllTariff", true);
    }
    flag("IncludeCancelled", true);
    flag("PrintDocumentStyle", false);
    flag("AllItemProject", true);
    if (in.ModuleCode == "AR" || in.ModuleCode == "AP")
        flag("AllPaymentMethod", true);
    return p;
}

void ApplyReportParams(const TAutoObject& report, const std::vector<TReportParam>& params) {
    TAutoObject list = report.Get("Params");
    for (const TReportParam& param : params) {
        const char* member = param.Kind == TParamKind::AsBoolean  ? "AsBoolean"
                             : param.Kind == TParamKind::AsDate   ? "AsDate"
                             : param.Kind == TParamKind::AsString ? "AsString"
                                                                  : "AsBlob";
        list.Call("Find", {param.Name}).Put(member, param.Value);
    }
}

// Customer and supplier ledgers pass through unchanged. For SL, Invoice and Cash Sales map to
// AR_IV, Debit Note to AR_DN and Credit Note to AR_CN; for PH the same indices give AP_PI, AP_SD
// and AP_SC. Any other index keeps the name with Supported false; SL index 1, Sales Order, is one
// such case.
TSERemap RemapSEBizObject(std::string_view moduleCode, int index, const std::string& bizObject) {
    if (!IsStockModule(moduleCode))
        return {bizObject, true};
    bool sales = moduleCode == "SL";
    switch (index) {
    case 3:
    case 4:
        return {sales ? "AR_IV" : "AP_PI", true};
    case 6:
        return {sales ? "AR_DN" : "AP_SD", true};
    case 7:
        return {sales ? "AR_CN" : "AP_SC", true};
    default:
        return {bizObject, false};
    }
}
