/*
 * Holds the GL window's display-free decisions over a fixed table of four document types, kept in
 * combo order: indexes 0 and 1 are the cash book receipts and payments, 2 the journal vouchers and
 * 3 the foreign bank adjustments. Each function takes the combo index and derives from it the
 * visible frames, the document-number list's condition, the report parameters or the listing
 * export options. Most of them delegate to the shared document-window helpers and add only the
 * cash book extras.
 */
#include "workbench/windows/fmGLState.h"

#include "framework/StrUtilsEx.h"
#include "platform/rtl/StrHelpers.h"
#include "platform/rtl/SysUtils.h"
#include "workbench/Workbench.Definitions.h"

namespace {

// Each entry is semicolon-separated text; the item that GetSemicolonItem returns for 1 is the
// business object name, whose last two characters become the GL document type.
const std::vector<TDocType> Types = {
    {"Receipt Voucher", "GL.CB.RO;GL_OR;"},
    {"Payment Voucher", "GL.CB.RO;GL_PV;"},
    {"Journal Voucher", "GL.JE.RO;GL_JE;"},
    {"Foreign Bank Adjustment", "GL.BA.RO;GL_BA;"},
};

constexpr int BankAdjustment = 3;

} // namespace

const std::vector<TDocType>& GLDocTypes() {
    return Types;
}

std::string GetGLDocTypeEntry(int index) {
    return DocTypeEntryAt(Types, index);
}

bool IsCashBookType(int index) {
    return index == 0 || index == 1;
}

std::string GLDocTypeOf(const std::string& bizObject) {
    // A name of two characters or fewer comes back whole; "GL_PV" gives "PV".
    return bizObject.size() <= 2 ? bizObject : bizObject.substr(bizObject.size() - 2);
}

TGLFrameLayout GLFrameLayout(int index) {
    TGLFrameLayout layout;
    // Payment method and document project show only for receipts and payments. Currency shows for
    // every index but the bank adjustment, including -1.
    layout.PaymentMethod = layout.DocProject = IsCashBookType(index);
    layout.Currency = index != BankAdjustment;
    // JournalDocNo stays unset for an index outside 0..3, so DoTypeChosen leaves both
    // document-number frames as they are.
    if (IsCashBookType(index))
        layout.JournalDocNo = false;
    else if (index == 2 || index == BankAdjustment)
        layout.JournalDocNo = true;
    return layout;
}

std::string GLDocNoFilter(int index, bool dateTicked, TDateTime from, TDateTime to) {
    std::string filter = DocNoFilter(dateTicked, from, to);
    if (!IsCashBookType(index))
        return filter;
    // Receipts and payments share one list, so the quoted type ("OR" or "PV") is what tells them
    // apart.
    std::string docType = QuotedStr(GLDocTypeOf(GetSemicolonItem(GetGLDocTypeEntry(index), 1)));
    // With no date condition, the result must not begin with "AND".
    if (Trim(filter).empty())
        return "FromDocType is NULL AND DocType=" + docType;
    return filter + " AND FromDocType is NULL AND DocType=" + docType;
}

std::vector<TReportParam> BuildGLReportParams(const TGLReportInput& in) {
    TReportParamBuilder p;
    const bool cashBook = IsCashBookType(in.TypeIndex);
    p.Flag("SelectDate", in.SelectDate);
    p.DateRange(in.SelectDate, in.DateFrom, in.DateTo);
    p.Text("DocType", GLDocTypeOf(GetSemicolonItem(GetGLDocTypeEntry(in.TypeIndex), 1)));
    // Bank adjustments send no currency pair at all, not even the "all" flag.
    if (in.TypeIndex != BankAdjustment)
        p.Pair("AllCurrency", "CurrencyData", in.Currency);
    p.Blob("DocumentData", in.DocNo);
    p.Flag("AllDocument", !in.DocNo.Ticked);
    p.Flag("AllItemProject", true);
    if (cashBook) {
        p.Pair("AllDocProject", "DocProjectData", in.DocProject);
        p.Pair("AllPaymentMethod", "PaymentMethodData", in.PaymentMethod);
    }
    p.Flag("IncludeCancelled", true);
    p.Flag("PrintDocumentStyle", false);
    // Only the V5 edition's report takes the four area and agent flags, and each is set to all.
    if (in.Edition == EditionV5)
        for (const char* all : {"AllItemArea", "AllItemAgent", "AllDocArea", "AllDocAgent"})
            p.Flag(all, true);
    return p.Take();
}

std::string GLFileName(const std::string& bizObject, const std::string& docNo) {
    return DocNoFileName(bizObject, docNo);
}

TListingExport::TOptions GLExportOptions(int index, const std::string& bizObject,
                                         const std::string& docTypeText, const std::string& edition,
                                         bool withStatus) {
    TListingExport::TOptions o = DocNoListingOptions(bizObject, docTypeText, edition, withStatus);
    // The trailing blank lets later conditions follow directly after the fixed filter.
    if (IsCashBookType(index))
        o.FixedFilter = "FromDocType is NULL ";
    o.StatusCaption = "Export %s No : %s";
    return o;
}
