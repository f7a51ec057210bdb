/*
 * Builds the Fast Export job table, turns each job into a SQL listing, and runs the export of the
 * listed records. FillJobs recreates the table and appends every FastExportJobs entry through
 * AddJob, storing the job kind's integer in TYPE. ApplyDatesToAll and ApplyDatesToJobs change the
 * ranges of dated rows. TickedJobs copies the rows marked "T" into TFastJob values for a
 * TFastExportRun. For each job, ExportJob gets its SQL and columns from JobListing, runs the SQL
 * through the host's DBManager, then opens and writes each listed row through the base export run.
 */
#include "workbench/windows/fmFastExportState.h"

#include "framework/SystemEx.h"
#include "platform/data/ControlsDisabled.h"
#include "platform/rtl/Scope.h"
#include "platform/rtl/StrHelpers.h"
#include "platform/rtl/SysUtils.h"
#include "workbench/Workbench.Definitions.h"
#include "workbench/options/Workbench.Options.h"

#include <cctype>

namespace {

using K = TFastJobKind;

// Both conditions take two dates already quoted by QuotedUSDate. They start with a space so they
// can be appended straight after a table name.
const char* const kDocCondition = " WHERE DocDate BETWEEN %s AND %s ";
const char* const kMasterCondition = " WHERE CreationDate BETWEEN %s AND %s ";

// The name goes into the SQL text unquoted, so it may hold nothing but an identifier's characters.
void CheckIdentifier(std::string_view name) {
    // An empty name or a leading digit fails at once, and one bad character keeps ok false for the
    // rest of the loop. For example "AR_IV" passes, while "1AB" and "GL CB" raise.
    bool ok = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
    for (char c : name)
        ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    if (!ok)
        throw Exception(Format("\"%s\" is not a business object name.", std::string(name)));
}

// Edits whatever row is current, so the caller positions the cursor first. If Post raises, the row
// stays in edit state for the caller to deal with.
void SetRange(TClientDataSet& jobs, TDateTime from, TDateTime to) {
    jobs.Edit();
    jobs.FieldByName(sFieldDateFrom)->SetAsDateTime(from);
    jobs.FieldByName(sFieldDateTo)->SetAsDateTime(to);
    jobs.Post();
}

} // namespace

// Built once on the first call. AddJob appends the rows in this order.
const std::vector<TFastJobDef>& FastExportJobs() {
    static const std::vector<TFastJobDef> jobs = {
        {"GL_OR", "GL Cash Book - Official Receipt", K::CashBookReceipts},
        {"GL_PV", "GL Cash Book - Payment Voucher", K::CashBookPayments},
        {"GL_JE", "GL Journal Entry", K::Documents},
        {"GL_BA", "GL Foreign Bank Adjustment", K::Documents},
        {"AR_CUSTOMER", "Maintain Customer", K::Masters},
        {"AR_IV", "Customer Invoice", K::Documents},
        {"AR_PM", "Customer Payment", K::Documents},
        {"AR_DN", "Customer Debit Note", K::Documents},
        {"AR_CN", "Customer Credit Note", K::Documents},
        {"AR_CF", "Customer Refund", K::Documents},
        {"AR_CT", "Customer Contra", K::Documents},
        {"AP_SUPPLIER", "Maintain Supplier", K::Masters},
        {"AP_PI", "Supplier Invoice", K::Documents},
        {"AP_SP", "Supplier Payment", K::Documents},
        {"AP_SD", "Supplier Debit Note", K::Documents},
        {"AP_SC", "Supplier Credit Note", K::Documents},
        {"AP_SF", "Supplier Refund", K::Documents},
        {"AP_ST", "Supplier Contra", K::Documents},
        {"SL_QT", "Sales Quotation", K::Documents},
        {"SL_SO", "Sales Order", K::Documents},
        {"SL_DO", "Sales Delivery Order", K::Documents},
        {"SL_IV", "Sales Invoice", K::Documents},
        {"SL_CS", "Cash Sales", K::Documents},
        {"SL_ED", "Extra Delivery Order", K::Documents},
        {"SL_DN", "Sales Debit Note", K::Documents},
        {"SL_CN", "Sales Credit Note", K::Documents},
        {"PH_PQ", "Purchase Request", K::Documents},
        {"PH_PO", "Purchase Order", K::Documents},
        {"PH_GR", "Goods Received", K::Documents},
        {"PH_PI", "Purchase Invoice", K::Documents},
        {"PH_CP", "Cash Purchase", K::Documents},
        {"PH_EG", "Extra Goods Received", K::Documents},
        {"PH_SD", "Purchase Debit Note", K::Documents},
        {"PH_SC", "Purchase Returned", K::Documents},
        {"ST_GROUP", "Maintain Stock Group", K::AllCodes},
        {"ST_ITEM", "Maintain Stock Item", K::StockItems},
        {"ST_CATEGORY", "Maintain Stock Category", K::AllCodes},
        {"ST_PRICETAG", "Maintain Stock Price Tag", K::AllCodes},
        {"ST_LOCATION", "Maintain Stock Location", K::AllCodes},
        {"ST_ITEM_MATRIX", "Maintain Stock Item Matrix", K::AllCodes},
        {"ST_RC", "Stock Received", K::Documents},
        {"ST_IS", "Stock Issue", K::Documents},
        {"ST_XF", "Stock Transfer", K::Documents},
        {"ST_AJ", "Stock Adjustment", K::Documents},
        {"ST_AS", "BOM - Stock Item Assemble", K::Documents},
        {"ST_DS", "BOM - Stock Item Disassemble", K::Documents},
        {"AGENT", "Maintain Agent", K::AllCodes},
        {"AREA", "Maintain Area", K::AllCodes},
        {"TERMS", "Maintain Terms", K::AllCodes},
        {"CURRENCY", "Maintain Currency", K::AllCodes},
        {"PROJECT", "Maintain Project", K::AllCodes},
        {"CompanyCategory", "Maintain Company Category", K::AllCodes},
    };
    return jobs;
}

// Closing first and clearing the defs drops any earlier rows and fields. CreateDataSet then makes
// the table empty. The SEQ index keeps rows in SEQ order however they were appended. The labels
// can only be set after CreateDataSet, because the fields exist only from then on.
void CreateJobTable(TClientDataSet& jobs) {
    jobs.Close();
    jobs.FieldDefs().Clear();
    jobs.FieldDefs().Add(sFieldSeq, TFieldType::ftInteger);
    // Holds "T" for a ticked job. TickedJobs tests for exactly "T", and the window's menu items
    // write "T" or "F".
    jobs.FieldDefs().Add(sFieldChecked, TFieldType::ftString, 1);
    jobs.FieldDefs().Add(sFieldBizObject, TFieldType::ftString, 50);
    jobs.FieldDefs().Add(sFieldDescription, TFieldType::ftString, 100);
    jobs.FieldDefs().Add(sFieldDateFrom, TFieldType::ftDate);
    jobs.FieldDefs().Add(sFieldDateTo, TFieldType::ftDate);
    jobs.FieldDefs().Add(sFieldType, TFieldType::ftInteger);
    jobs.CreateDataSet();
    jobs.SetIndexFieldNames(sFieldSeq);
    const std::pair<const char*, const char*> labels[] = {{sFieldSeq, "Seq"},
                                                          {sFieldChecked, " "},
                                                          {sFieldBizObject, "Biz Object"},
                                                          {sFieldDescription, "Description"},
                                                          {sFieldDateFrom, "Date From"},
                                                          {sFieldDateTo, "Date To"},
                                                          {sFieldType, "Type"}};
    for (const auto& [field, label] : labels)
        jobs.FieldByName(field)->SetDisplayLabel(label);
}

// The sequence number is taken before Append, so a full table raises without leaving a half-made
// row behind.
void AddJob(TClientDataSet& jobs, std::string_view bizObject, std::string_view description, TFastJobKind kind,
            TDateTime workingDate) {
    Variant seq;
    NextFreeNumber(jobs, "Seq", seq);
    // A clear Variant means NextFreeNumber found no number to hand out.
    if (seq.IsClear())
        throw Exception("The job table is full.");
    jobs.Append();
    try {
        jobs.FieldByName(sFieldSeq)->SetAsInteger(seq.AsInteger());
        jobs.FieldByName(sFieldChecked)->SetAsString("T");
        jobs.FieldByName(sFieldBizObject)->SetAsString(bizObject);
        jobs.FieldByName(sFieldDescription)->SetAsString(description);
        // A working date of 15 Mar gives 1 Mar to 31 Mar. AllCodes rows keep both dates null, and
        // TickedJobs later reads those as 0.
        if (JobHasDates(kind)) {
            jobs.FieldByName(sFieldDateFrom)->SetAsDateTime(FirstDayOfMonth(workingDate));
            jobs.FieldByName(sFieldDateTo)->SetAsDateTime(LastDayOfMonth(workingDate));
        }
        jobs.FieldByName(sFieldType)->SetAsInteger(static_cast<int>(kind));
        jobs.Post();
    } catch (...) {
        // Any failing setter or Post cancels the appended row, so the table is not left in insert
        // state, and the error still reaches the caller.
        jobs.Cancel();
        throw;
    }
}

// If an AddJob call raises, the rows added before it stay in the table.
void FillJobs(TClientDataSet& jobs, TDateTime workingDate) {
    CreateJobTable(jobs);
    for (const TFastJobDef& job : FastExportJobs())
        AddJob(jobs, job.BizObject, job.Description, job.Kind, workingDate);
}

// Every kind from Documents to CashBookPayments carries a range.
bool JobHasDates(TFastJobKind kind) {
    return kind != TFastJobKind::AllCodes;
}

TFastJobKind JobKindOf(int type) {
    // Only 0 to 5, the enum's values, are accepted. Any other stored TYPE raises instead of being
    // cast to an unnamed kind.
    if (type < 0 || type > 5)
        throw Exception(Format("Unknown job kind %d.", type));
    return static_cast<TFastJobKind>(type);
}

bool IsStockOrGLObject(std::string_view bizObject) {
    // substr clamps to the string's length, so "S" or an empty name matches neither prefix.
    // "GL_JE" matches and "AR_IV" does not.
    std::string_view head = bizObject.substr(0, 2);
    return head == "ST" || head == "GL";
}

std::string QuotedUSDate(TDateTime date) {
    return QuotedStr(FormatDateTimeUS("", date));
}

// The name is checked before anything else because it is concatenated into the SQL text. Each
// listing fills Sql, KeyField, KeyParam, CaptionField and NameFields, in that order.
TJobListing JobListing(std::string_view bizObject, TFastJobKind kind, TDateTime from, TDateTime to) {
    CheckIdentifier(bizObject);
    const std::string name(bizObject);
    const std::string docRange = Format(kDocCondition, QuotedUSDate(from), QuotedUSDate(to));
    TJobListing l;
    switch (kind) {
    case K::AllCodes:
        l = {"SELECT Code FROM " + name, "Code", "Code", "Code", {"Code"}};
        break;
    case K::Documents:
        // Stock and GL documents are listed without a Code column. Other documents also select
        // Code, show it as the caption, and add it to the file name. For example, an AR_IV row
        // with DocNo "IV-1" and Code "C1" becomes "AR_IV.IV-1.C1.xml".
        if (IsStockOrGLObject(name))
            l = {"SELECT Dockey,DocNo FROM " + name + docRange, "Dockey", "DocKey", "DocNo", {"DocNo"}};
        else
            l = {"SELECT Dockey,DocNo,Code FROM " + name + docRange,
                 "Dockey",
                 "DocKey",
                 "Code",
                 {"DocNo", "Code"}};
        break;
    // Masters are filtered on their creation date and keyed by Code, which makes ExportJob treat
    // them as keyed by code.
    case K::Masters:
        l = {"SELECT Code FROM " + name + Format(kMasterCondition, QuotedUSDate(from), QuotedUSDate(to)),
             "Code",
             "Code",
             "Code",
             {"Code"}};
        break;
    case K::StockItems:
        l = {"SELECT Dockey, Code FROM " + name +
                 Format(kMasterCondition, QuotedUSDate(from), QuotedUSDate(to)),
             "Dockey",
             "DocKey",
             "Code",
             {"Code"}};
        break;
    // Both cash book kinds list GL_CB whatever the job's name is, split by DOCTYPE and limited to
    // rows with a null FROMDOCTYPE. The job's own name is still checked and is still used to find
    // the business object and to name the file.
    case K::CashBookReceipts:
    case K::CashBookPayments:
        l = {"SELECT Dockey, DocNo FROM GL_CB " + docRange + " AND FROMDOCTYPE IS NULL AND DOCTYPE='" +
                 (kind == K::CashBookReceipts ? "OR" : "PV") + "'",
             "Dockey",
             "DocKey",
             "DocNo",
             {"DocNo"}};
        break;
    }
    // JobKindOf keeps a stored kind within the enum, and the switch has a case for every
    // enumerator.
    return l;
}

std::string JobFileName(std::string_view bizObject, const TJobListing& listing, TClientDataSet& rows) {
    std::string name(bizObject);
    // Reads the rows' current record and joins each name column with a dot, for example
    // "GL_JE.JE-7.xml".
    for (const std::string& field : listing.NameFields)
        name += "." + rows.FieldByName(field)->AsString();
    return name + ".xml";
}

int ApplyDatesToAll(TClientDataSet& jobs, TDateTime from, TDateTime to) {
    int changed = 0;
    jobs.First();
    {
        // off is declared before cancel, so at scope end the pending edit is cancelled before the
        // controls are re-enabled.
        TControlsDisabled off(jobs);
        // A row whose post failed is given up before the controls catch up.
        TScopeExit cancel([&jobs] {
            if (jobs.State() == TDataSetState::dsEdit)
                jobs.Cancel();
        });
        // The filter hides the AllCodes rows (TYPE 0). Only dated jobs are visited, whether ticked
        // or not.
        jobs.SetFilter("Type <> 0");
        jobs.SetFiltered(true);
        try {
            // Setting the dates leaves TYPE unchanged, so the edited row stays inside the filter
            // and Next moves on normally.
            for (jobs.First(); !jobs.Eof(); jobs.Next()) {
                SetRange(jobs, from, to);
                ++changed;
            }
        } catch (...) {
            // The filter is removed on both paths, so the grid shows every job again, before the
            // controls come back.
            jobs.SetFiltered(false);
            jobs.SetFilter("");
            throw;
        }
        jobs.SetFiltered(false);
        jobs.SetFilter("");
    }
    // The cursor ends on the first job whichever row the loop reached.
    jobs.First();
    return changed;
}

// Locate moves the cursor to the first row with each description, and a description that is not
// found is skipped. A description given twice sets the same row twice and is counted twice. The
// cursor stays on the last row located.
int ApplyDatesToJobs(TClientDataSet& jobs, const std::vector<std::string>& descriptions, TDateTime from,
                     TDateTime to) {
    int changed = 0;
    for (const std::string& description : descriptions) {
        if (!jobs.Locate(sFieldDescription, description))
            continue;
        // A TYPE outside 0 to 5 raises here. The rows already changed keep their new dates.
        if (!JobHasDates(JobKindOf(jobs.FieldByName(sFieldType)->AsInteger())))
            continue;
        SetRange(jobs, from, to);
        ++changed;
    }
    return changed;
}

// The current record number is saved and restored, so the walk over the rows does not move the
// user's position. Only a positive number is restored.
std::vector<TFastJob> TickedJobs(TClientDataSet& jobs) {
    std::vector<TFastJob> out;
    const int recNo = jobs.RecNo();
    for (jobs.First(); !jobs.Eof(); jobs.Next()) {
        if (jobs.FieldByName(sFieldChecked)->AsString() != "T")
            continue;
        TFastJob job;
        job.BizObject = jobs.FieldByName(sFieldBizObject)->AsString();
        job.Description = jobs.FieldByName(sFieldDescription)->AsString();
        job.Kind = JobKindOf(jobs.FieldByName(sFieldType)->AsInteger());
        // An empty date reads as day 0, 30 Dec 1899.
        TField* from = jobs.FieldByName(sFieldDateFrom);
        TField* to = jobs.FieldByName(sFieldDateTo);
        // A null date becomes 0 rather than raising, which matches TFastJob's default.
        job.DateFrom = from->IsNull() ? 0 : from->AsDateTime();
        job.DateTo = to->IsNull() ? 0 : to->AsDateTime();
        out.push_back(std::move(job));
    }
    if (recNo > 0)
        jobs.SetRecNo(recNo);
    return out;
}

TFastExportRun::TFastExportRun(TAutoObject app, std::vector<TFastJob> jobs, TOptions options)
    : app_(std::move(app)), jobs_(std::move(jobs)), options_(std::move(options)) {
    // Archives switch to Zip64 on their own when they grow past the plain format's limits.
    SetZip64Mode(TZip64Mode::Auto);
}

void TFastExportRun::DoExportRecords() {
    // Runs on every exit, including a throw, and puts the base caption back after the per-job
    // captions.
    TScopeExit back([this] {
        if (options_.SetCaption)
            options_.SetCaption(options_.Caption);
    });
    // The loop is a lambda so that Wrap, when set, can run it under the SQL-wait cursor.
    auto loop = [this] {
        // Reused for every record of every job.
        TClientDataSet record;
        for (const TFastJob& job : jobs_) {
            // For a base caption "X", each job shows, for example, "X - Sales Invoice".
            if (options_.SetCaption)
                options_.SetCaption(options_.Caption + " - " + job.Description);
            ExportJob(job, record);
        }
    };
    if (options_.Wrap)
        options_.Wrap(loop);
    else
        loop();
}

void TFastExportRun::ExportJob(const TFastJob& job, TClientDataSet& record) {
    // The listing is built first, so a bad name raises before any call to the host.
    const TJobListing listing = JobListing(job.BizObject, job.Kind, job.DateFrom, job.DateTo);
    TAutoObject biz = app_.Get("BizObjects").Call("Find", {job.BizObject});
    TClientDataSet rows;
    // The listing's SQL runs on the host, and its XML result is loaded into rows.
    rows.SetXMLData(app_.Get("DBManager").Call("Execute", {listing.Sql}).AsString());
    const bool packetEdition = options_.Edition == EditionV5;
    // The fields are looked up once and then follow the cursor as it moves through rows.
    TField* key = rows.FieldByName(listing.KeyField);
    TField* caption = rows.FieldByName(listing.CaptionField);
    // The file name begins with the record's number, or its code where it has none.
    TField* number = rows.FieldByName(listing.NameFields.front());
    // A master row's key is its code, so a row without one has no key either.
    const bool keyedByCode = SameText(listing.KeyParam, "Code");
    // count is the total number of listed rows for the progress display. counter only advances for
    // rows that reach the display, so skipped rows do not move it.
    const int count = rows.RecordCount();
    int counter = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const std::string keyText = key->AsString();
        // Code-keyed rows are skipped when HasNumber rejects their code, and LeaveOutWithoutNumber
        // is called for each. Dockey-keyed rows are skipped only when the key is null, and nothing
        // else is done for them.
        if (keyedByCode ? !HasNumber(keyText) : key->IsNull()) {
            if (keyedByCode)
                LeaveOutWithoutNumber();
            continue;
        }
        ShowRecordProgress(Format("Export %s No : %s", job.Description, caption->AsString()), count,
                           ++counter);
        // A record that cannot be opened is skipped, and no file is written for it.
        if (!OpenListedRecord(biz, listing.KeyParam, keyText, number->AsString()))
            continue;
        std::string xml = biz.Get("XMLData").AsString();
        // The name is taken from the row that is still current, before the record is written.
        std::string name = JobFileName(job.BizObject, listing, rows);
        WriteOpenedRecord(name, std::move(xml), biz, record, packetEdition);
    }
}
