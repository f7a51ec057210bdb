#pragma once
// What the Fast Export window decides without a display: its fixed table of jobs (one per business
// object, each with a kind and, for dated kinds, a date range), the SQL listing each kind sends to
// the host, the listing's key, caption and file-name columns, and the export run that writes every
// ticked job's records into one archive.

#include "platform/automation/Automation.h"
#include "platform/data/DBClient.h"
#include "platform/rtl/Variants.h"
#include "workbench/export/Export.Pipeline.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The kinds of job (the TYPE field).
enum class TFastJobKind : int {
    AllCodes = 0,         // every code, no dates
    Documents = 1,        // documents by document date
    Masters = 2,          // masters by creation date
    StockItems = 3,       // stock items by creation date
    CashBookReceipts = 4, // GL_CB receipts by document date
    CashBookPayments = 5, // GL_CB payments by document date
};

struct TFastJobDef {
    const char* BizObject;
    const char* Description;
    TFastJobKind Kind;
};

// The 52 jobs in SEQ order.
const std::vector<TFastJobDef>& FastExportJobs();

// Job table field names.
inline constexpr const char* sFieldSeq = "SEQ";
inline constexpr const char* sFieldChecked = "CHECKED";
inline constexpr const char* sFieldBizObject = "BIZOBJECT";
inline constexpr const char* sFieldDescription = "DESCRIPTION";
inline constexpr const char* sFieldDateFrom = "DATEFROM";
inline constexpr const char* sFieldDateTo = "DATETO";
inline constexpr const char* sFieldType = "TYPE";

// Creates the job table empty, ordered by SEQ.
void CreateJobTable(TClientDataSet& jobs);
// Appends one ticked job under the next free SEQ; a dated kind gets the working date's month.
void AddJob(TClientDataSet& jobs, std::string_view bizObject, std::string_view description, TFastJobKind kind,
            TDateTime workingDate);
// The job table made afresh with every job of FastExportJobs.
void FillJobs(TClientDataSet& jobs, TDateTime workingDate);

// Kinds other than AllCodes carry a date range.
bool JobHasDates(TFastJobKind kind);
TFastJobKind JobKindOf(int type);
// The first two characters are exactly "ST" or "GL".
bool IsStockOrGLObject(std::string_view bizObject);

// A date as the host reads it in a condition: US English "dd mmm yyyy", single-quoted, an embedded
// quote doubled.
std::string QuotedUSDate(TDateTime date);

// What one job lists and how each listed row is exported.
struct TJobListing {
    std::string Sql;          // sent through DBManager.Execute
    std::string KeyField;     // the listing column that holds the key ("Code" or "Dockey")
    std::string KeyParam;     // the business object's parameter the key goes into
    std::string CaptionField; // the column the progress caption shows
    // The listing columns that name the file, between the business object and "xml".
    std::vector<std::string> NameFields;
};

// The listing of a job. Raises when the business object name is not a plain identifier, since it
// is written into the SQL text as it is.
TJobListing JobListing(std::string_view bizObject, TFastJobKind kind, TDateTime from, TDateTime to);
// The record's file name before invalid characters are removed.
std::string JobFileName(std::string_view bizObject, const TJobListing& listing, TClientDataSet& rows);

// Sets the range on every dated job, ticked or not, with the dataset's controls disabled; the
// cursor ends on the first job. Returns the number of jobs changed.
int ApplyDatesToAll(TClientDataSet& jobs, TDateTime from, TDateTime to);
// Sets the range on the dated jobs with these descriptions; returns the number changed.
int ApplyDatesToJobs(TClientDataSet& jobs, const std::vector<std::string>& descriptions, TDateTime from,
                     TDateTime to);

// One ticked job as the export takes it.
struct TFastJob {
    std::string BizObject;
    std::string Description;
    TFastJobKind Kind = TFastJobKind::AllCodes;
    TDateTime DateFrom = 0; // 0 (30 Dec 1899) for an empty date
    TDateTime DateTo = 0;
};

// The ticked jobs in SEQ order.
std::vector<TFastJob> TickedJobs(TClientDataSet& jobs);

// Writes every job's listed records into one archive; nothing is marked as exported. Archives
// switch to Zip64 by themselves when they grow past the plain format's limits.
class TFastExportRun : public TExportRun {
public:
    struct TOptions {
        std::string Edition; // the InternalName of the running program
        // The window caption while a job runs, and again afterwards; none leaves it alone.
        std::string Caption;
        std::function<void(const std::string&)> SetCaption;
        // Runs the record loop (under the SQL-wait cursor, in the window); none runs it directly.
        std::function<void(const std::function<void()>&)> Wrap;
    };

    TFastExportRun(TAutoObject app, std::vector<TFastJob> jobs, TOptions options);

    const std::vector<TFastJob>& Jobs() const { return jobs_; }

protected:
    void DoExportRecords() override;

private:
    void ExportJob(const TFastJob& job, TClientDataSet& record);

    TAutoObject app_;
    std::vector<TFastJob> jobs_;
    TOptions options_;
};
