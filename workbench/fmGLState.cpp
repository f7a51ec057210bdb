/*
 * Holds the GL window's fixed choice of document types and the pure rules that depend on the
 * chosen index. These rules cover which frames show, the document-number filter, the report
 * parameters and the export options. Each table entry packs the report object and the business
 * object as the first and second semicolon items. Every function here takes the combo index, and
 * treats index 3 as the foreign bank adjustment. The window reads these rules and passes them to
 * the report and export runs.
 */
#include "workbench/fmGLState.h"

#include "framework/StrUtilsEx.h"
#include "platform/rtl/StrHelpers.h"
#include "platform/rtl/SysUtils.h"
#include "workbench/fmMainState.h"

namespace {

// Order matters: indices 0 and 1 are the cash book types, 2 is the journal voucher and 3 the bank
// adjustment, as the functions below assume.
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

// Returns an empty entry for an index outside the table, such as -1 for a combo with no selection.
std::string GetGLDocTypeEntry(int index) {
    if (index < 0 || index >= static_cast<int>(Types.size()))
        return {};
    return Types[static_cast<size_t>(index)].Entry;
}

bool IsCashBookType(int index) {
    return index == 0 || index == 1;
}

// Keeps the last two characters, so "GL_PV" gives "PV"; a name of two characters or fewer comes
// back whole.
std::string GLDocTypeOf(const std::string& bizObject) {
    return bizObject.size() <= 2 ? bizObject : bizObject.substr(bizObject.size() - 2);
}

// For index 2 this gives no payment method or project frame, a currency frame and the journal
// document-number frame. For an index outside 0..3 JournalDocNo stays unset, so the window leaves
// the document-number frames as they are.
TGLFrameLayout GLFrameLayout(int index) {
    TGLFrameLayout layout;
    layout.PaymentMethod = layout.DocProject = IsCashBookType(index);
    layout.Currency = index != BankAdjustment;
    if (IsCashBookType(index))
        layout.JournalDocNo = false;
    else if (index == 2 || index == BankAdjustment)
        layout.JournalDocNo = true;
    return layout;
}

// Cash book types also need rows not raised from another document, of the chosen type. For index 0
// the business object "GL_OR" gives DocType='OR' after quoting. The leading AND is dropped when
// the date filter is blank.
std::string GLDocNoFilter(int index, bool dateTicked, TDateTime from, TDateTime to) {
    std::string filter = DocNoFilter(dateTicked, from, to);
    if (!IsCashBookType(index))
        return filter;
    std::string docType = QuotedStr(GLDocTypeOf(GetSemicolonItem(GetGLDocTypeEntry(index), 1)));
    if (Trim(filter).empty())
        return "FromDocType is NULL AND DocType=" + docType;
    return filter + " AND FromDocType is NULL AND DocType=" + docType;
}

// The parameters are built in a fixed order. Currency parameters are left out for the bank
// adjustment, and project and payment-method parameters are sent only for cash book types.
std::vector<TReportParam> BuildGLReportParams(const TGLReportInput& in) {
    std::vector<TReportParam> p;
    auto flag = [&](const char* name, bool value) {
        p.push_back({name, TParamKind::AsBoolean, Variant(value)});
    };
    auto blob = [&](const char* name, const TFrameChoice& c) {
        p.push_back({name, TParamKind::AsBlob, Variant(c.Text)});
    };
    auto date = [&](const char* name, TDateTime d) {
        p.push_back({name, TParamKind::AsDate, Variant::FromDateTime(d)});
    };
    const bool cashBook = IsCashBookType(in.TypeIndex);
    flag("SelectDate", in.SelectDate);
    // A cleared end of a ticked range is open, as in the document-number list.
    date("DateFrom", in.SelectDate && in.DateFrom > EmptyDocDate ? in.DateFrom : 0);
    date("DateTo", !in.SelectDate ? 0 : in.DateTo <= EmptyDocDate ? LastDocDate : in.DateTo);
    p.push_back({"DocType", TParamKind::AsString,
                 Variant(GLDocTypeOf(GetSemicolonItem(GetGLDocTypeEntry(in.TypeIndex), 1)))});
    if (in.TypeIndex != BankAdjustment) {
        flag("AllCurrency", !in.Currency.Ticked);
        blob("CurrencyData", in.Currency);
    }
    blob("DocumentData", in.DocNo);
    flag("AllDocument", !in.DocNo.Ticked);
    flag("AllItemProject", true);
    if (cashBook) {
        flag("AllDocProject", !in.DocProject.Ticked);
        blob("DocProjectData", in.DocProject);
        flag("AllPaymentMethod", !in.PaymentMethod.Ticked);
        blob("PaymentMethodData", in.PaymentMethod);
    }
    flag("IncludeCancelled", true);
    flag("PrintDocumentStyle", false);
    // Only the V5 edition receives the area and agent flags.
    if (in.Edition == EditionV5)
        for (const char* all : {"AllItemArea", "AllItemAgent", "AllDocArea", "AllDocAgent"})
            flag(all, true);
    return p;
}

std::string GLFileName(const std::string& bizObject, const std::string& docNo) {
    return Format("%s.%s.%s", bizObject, docNo, std::string("xml"));
}

// Records are keyed by document number. Cash book exports add the same FromDocType filter as the
// document-number list.
TListingExport::TOptions GLExportOptions(int index, const std::string& bizObject,
                                         const std::string& docTypeText, const std::string& edition,
                                         bool withStatus) {
    TListingExport::TOptions o;
    o.BizObject = bizObject;
    o.DocTypeText = docTypeText;
    o.Edition = edition;
    o.WithStatus = withStatus;
    o.KeyByDocNo = true;
    o.MergeChangeLog = false;
    o.CloseRecord = false;
    if (IsCashBookType(index))
        o.FixedFilter = "FromDocType is NULL ";
    o.StatusCaption = "Export %s No : %s";
    // Captures the business object by value, so the name stays valid after the options leave this
    // call; a row with DocNo "1001" under "GL_OR" gives "GL_OR.1001.xml".
    o.FileName = [bizObject](TClientDataSet& listing) {
        return GLFileName(bizObject, listing.FieldByName("DocNo")->AsString());
    };
    return o;
}
