#pragma once
// What the documents, GL and stock BOM windows share: the type row with its date range, the
// document-number frame, the export status box and the Export button; the chosen type's report and
// business objects; and the road from a chosen type to the listing export. Each window supplies its
// types, its report parameters and its listing options through the protected steps.

#include "workbench/export/Export.Pipeline.h"
#include "workbench/windows/fmExportBaseUnit.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TfrDateSelector;
class TfrRecordSelector;
struct TDocType;
struct TDocWindowInput;
struct TFrameChoice;
struct TReportParam;

class TfmDocumentExportBase : public TfmExportBase {
    QX_CLASS(TfmDocumentExportBase, TfmExportBase)
public:
    // What the designs differ in: the status box's row and caption, the sizes and the colour.
    struct TLayout {
        int StatusTop;    // the status box; the Export button stands 2 pixels higher beside it
        int ClientHeight; // the designed client area, 604 wide
        int Height;       // the window's height once created, 610 wide
        const char* StatusCaption = " With Export Status";
        std::optional<uint32_t> DesignColor = std::nullopt; // blue-green-red; none: the window sets it
    };
    TfmDocumentExportBase(TComponent* owner, const TLayout& layout);

    QLabel* Label1;
    QComboBox* edDocType;
    TfrDateSelector* frDateSelector;
    TfrRecordSelector* frRSDocNo;
    QCheckBox* cxCBStatus;
    QPushButton* btnExportFile;

    // The frame steps, then the window's own: the working month in the date frame, DoCreate,
    // SetupLookups, the window's size and FillDocTypes. An error is shown and skips the rest.
    void FormCreate() override;
    virtual void SetupLookups() = 0;
    // Fills the type combo with nothing chosen, so Export stays disabled.
    virtual void FillDocTypes();
    std::string GetDocTypeEntry() const;
    std::string GetSelectionText(TfrRecordSelector& frame) const;
    // Choosing a type: its report and business objects, then its document-number list.
    void edDocTypePropertiesEditValueChanged();
    void edDocTypePropertiesChange();
    void btnExportFileClick();

    // The report run of the last export; empty before one.
    const TAutoObject& ReportObject() const { return report_; }
    const std::string& BizObjectName() const { return bizObject_; }
    const std::string& ReportObjectName() const { return reportObject_; }

protected:
    // A selector frame's tick and selection text, as the report takes them.
    TFrameChoice ChoiceOf(TfrRecordSelector& frame) const;
    // The edition and the date frame, as every document window's report takes them.
    void ReadWindowInput(TDocWindowInput& input) const;

    // Creation, after the working month is set and before SetupLookups.
    virtual void DoCreate() {}
    virtual const std::vector<TDocType>& DoDocTypes() const = 0;
    // A type was chosen and its objects named; its document-number list loads next.
    virtual void DoTypeChosen() {}
    // The module and the condition the document-number list loads with.
    virtual std::string DoDocNoModule() const { return ModuleCode(); }
    virtual std::string DoDocNoFilter() const;
    // The frames that offer the document-number list.
    virtual std::vector<TfrRecordSelector*> DoDocNoFrames() const { return {frRSDocNo}; }
    // The report's parameters from the frames, in the order they are set.
    virtual std::vector<TReportParam> DoReportParams() const = 0;
    // How the listing exports; edition: the one read afresh for the export.
    virtual TListingExport::TOptions DoListingOptions(const std::string& edition) = 0;

private:
    // The report run; gives the listing.
    std::string RunReport();
    std::unique_ptr<TExportRun> ExportRecords();

    int height_;
    std::string bizObject_;
    std::string reportObject_;
    std::string edition_;
    TAutoObject report_;
};
