#pragma once
// What the GL documents window decides without a display: its four document
// types, which frames each type shows, the document-number list's condition,
// the report parameters built from the frames, and how its export differs from
// the documents window's.

#include "workbench/Workbench.Definitions.h"
#include "workbench/export/Export.Pipeline.h"
#include "workbench/windows/fmDocumentExportBaseState.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// $DCFFDC, a pale green; the same bytes in either colour order.
inline constexpr uint32_t GLWindowColor = 14483420u;

// Receipt, payment, journal and foreign bank adjustment, in combo order.
const std::vector<TDocType>& GLDocTypes();
// The chosen type's entry; empty for an index that names no type.
std::string GetGLDocTypeEntry(int index);
// Receipts and payments share the cash book report and are told apart by the GL
// document type.
bool IsCashBookType(int index);
// The last two characters of the business object name: "OR", "PV", "JE", "BA".
std::string GLDocTypeOf(const std::string& bizObject);

// Which frames a type shows. JournalDocNo: the journal document-number frame
// stands in place of the cash book one (none: no type chosen, the frames stay
// as they are).
struct TGLFrameLayout {
    bool PaymentMethod = false;
    bool DocProject = false;
    bool Currency = false;
    std::optional<bool> JournalDocNo;
};
TGLFrameLayout GLFrameLayout(int index);

// The condition the document-number list is loaded with: the date range (open
// where an end was cleared, as in the documents window) and, for receipts and
// payments, only vouchers the host did not make from another document.
std::string GLDocNoFilter(int index, bool dateTicked, TDateTime from, TDateTime to);

struct TGLReportInput : TDocWindowInput {
    int TypeIndex = -1;
    // The shown document-number frame: the cash book one for types 0 and 1, the
    // journal one else.
    TFrameChoice Currency, DocNo, DocProject, PaymentMethod;
};

// The report object's parameters, in the order they are set.
std::vector<TReportParam> BuildGLReportParams(const TGLReportInput& input);

// "%s.%s.%s" of business object, DocNo and "xml".
std::string GLFileName(const std::string& bizObject, const std::string& docNo);

// The listing export of a type: DocNoListingOptions (keys through the document
// number, the business object left open, no change-log merge), receipts and payments always without
// vouchers made from another document (so export status neither filters nor
// spares them), journals filtered on the status only when it is ticked.
TListingExport::TOptions GLExportOptions(int index, const std::string& bizObject,
                                         const std::string& docTypeText, const std::string& edition,
                                         bool withStatus);
