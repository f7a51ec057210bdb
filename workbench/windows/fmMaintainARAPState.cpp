/*
 * Builds what the customer and supplier masters window needs without a display, and runs its
 * export. BuildMastersCondition adds one fragment per ticked filter to the always-true "0=0", and
 * quotes dates and codes with the same delimited-list helper. TMastersExport passes that condition
 * to the host's Select and writes one file per listed code through the shared export run. Nothing
 * here keeps state between calls; the export only reads the options it was made with.
 */
#include "workbench/windows/fmMaintainARAPState.h"

#include "framework/SystemEx.h"
#include "platform/data/DBClient.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "workbench/Workbench.Definitions.h"
#include "workbench/Workbench.Helpers.h"

namespace {

// One literal, quoted the way every list of the condition is.
std::string QuotedText(const std::string& text) {
    TStringList one;
    one.Add(text);
    return BuildDelimitedList(',', one, "", "", false, true);
}

std::string QuotedDate(TDateTime d) {
    return QuotedText(FormatDateTimeUS("", d));
}

// Any date at or before NullDate counts as cleared, not only NullDate itself.
bool IsEmptyDate(TDateTime d) {
    return d <= NullDate;
}

} // namespace

bool IsCustomerMasters(std::string_view moduleCode) {
    return moduleCode == CustomerMastersModule;
}

uint32_t MastersWindowColor(std::string_view moduleCode) {
    return IsCustomerMasters(moduleCode) ? 16644332u : 14674943u;
}

std::string MastersStatusCaption(std::string_view moduleCode) {
    return IsCustomerMasters(moduleCode) ? "Customer Status :-" : "Supplier Status :-";
}

// Example: Active and Suspend ticked give "'A','S'"; the creation defaults give "'A'".
std::string StatusList(const TMasterStatusTicks& ticks) {
    std::string list;
    auto add = [&list](bool ticked, const char* letter) {
        if (!ticked)
            return;
        if (!list.empty())
            list += ',';
        list += letter;
    };
    add(ticks.Active, "'A'");
    add(ticks.Prospect, "'P'");
    add(ticks.Pending, "'N'");
    add(ticks.Suspend, "'S'");
    add(ticks.Inactive, "'I'");
    return list;
}

std::string CodeList(const std::string& keyLines) {
    TStringList lines(keyLines);
    return BuildDelimitedList(',', lines, "", "", false, true);
}

std::string BuildMastersCondition(const TMasterConditionInput& in) {
    std::string condition = "0=0";
    if (in.SelectDate) {
        bool hasFrom = !IsEmptyDate(in.DateFrom), hasTo = !IsEmptyDate(in.DateTo);
        // The range counts only while the date box is ticked; otherwise both ends are read but
        // ignored. Example: with only DateTo set, the fragment is " AND CreationDate <= " followed
        // by the quoted date.
        if (hasFrom && hasTo)
            condition += Format(" AND CreationDate BETWEEN %s AND %s ", QuotedDate(in.DateFrom),
                                QuotedDate(in.DateTo));
        else if (hasFrom)
            condition += Format(" AND CreationDate >= %s ", QuotedDate(in.DateFrom));
        else if (hasTo)
            condition += Format(" AND CreationDate <= %s ", QuotedDate(in.DateTo));
    }
    // A ticked frame adds its IN list. An unticked one adds nothing, even when it holds chosen
    // codes. The company frame matches the Code column for customers and suppliers alike.
    auto codes = [&condition](const TCodeFilter& filter, const char* fragment) {
        if (filter.Ticked)
            condition += Format(fragment, CodeList(filter.KeyLines));
    };
    codes(in.Company, " AND Code IN (%s)");
    codes(in.Agent, " AND Agent IN (%s)");
    codes(in.Area, " AND Area IN (%s)");
    codes(in.Currency, " AND CurrencyCode IN (%s)");
    codes(in.Terms, " AND CreditTerm IN (%s)");
    codes(in.CompanyCategory, " AND CompanyCategory IN (%s)");
    std::string status = StatusList(in.Status);
    // The list is empty only when no box is ticked. Then no Status fragment is added, and the
    // condition puts no limit on status.
    if (!Trim(status).empty())
        condition += Format(" AND Status IN(%s)", status);
    return condition;
}

std::string MasterFileName(std::string_view moduleCode, std::string_view code) {
    // Example: "AR_Customer" and "300-A001" give "AR_Customer.300-A001.xml".
    return Format("%s.%s.%s", std::string(moduleCode), std::string(code), std::string("xml"));
}

TMastersExport::TMastersExport(TAutoObject app, TOptions options)
    : app_(std::move(app)), options_(std::move(options)) {}

void TMastersExport::DoExportRecords() {
    // The module code names the business object. Select lists only the Code column for the
    // condition, ordered by Code.
    TAutoObject biz = app_.Get("BizObjects").Call("Find", {options_.ModuleCode});
    TClientDataSet listing;
    listing.SetXMLData(
        VarToStr(biz.Call("Select", {Variant("Code"), Variant(options_.Condition), Variant("Code"),
                                     Variant("SX"), Variant(""), Variant("")})));
    TField* code = listing.FieldByName("Code");
    // Reused for every record, as in the document exports.
    TClientDataSet record;
    // The edition test is made once, before the loop, and passed to every write.
    const bool packetEdition = options_.Edition == EditionV5;
    const int count = listing.RecordCount();
    // The count is announced before the loop. The counter grows only for rows that have a code, so
    // progress can end below the count when rows are left out.
    ExpectRecords(count);
    int counter = 0;
    for (listing.First(); !listing.Eof(); listing.Next()) {
        // The code is the key: a row without one is left out.
        const std::string number = code->AsString();
        if (!HasNumber(number)) {
            LeaveOutWithoutNumber();
            continue;
        }
        ShowRecordProgress(Format("Export %s No : %s", options_.ModuleCode, number), count, ++counter);
        // When OpenListedRecord reports false, no file is written for that code and the loop moves
        // to the next row.
        if (!OpenListedRecord(biz, "Code", number, number))
            continue;
        std::string xml = biz.Get("XMLData").AsString();
        std::string name = MasterFileName(options_.ModuleCode, number);
        WriteOpenedRecord(name, std::move(xml), biz, record, packetEdition);
    }
}
