#pragma once
// The GL documents window: cash book receipts and payments, journal vouchers
// and foreign bank adjustments, each listed by its GL report and written
// through its business object.

#include "workbench/fmExportBaseUnit.h"

#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QCheckBox;
class TfrDateSelector;
class TfrRecordSelector;
struct TGLReportInput;

// The unit's initialisation: the GL command opens this window (the main window
// still gates it on the host build number). Called by the main block after the
// framework's start-up.
void RegisterGLWindow();

class TfmGL : public TfmExportBase {
    QX_CLASS(TfmGL, TfmExportBase)
public:
    explicit TfmGL(TComponent* owner = nullptr);

    QLabel* Label1;
    QComboBox* edDocType;
    TfrDateSelector* frDateSelector;
    // The two document-number frames share one place; the chosen type shows one
    // of them.
    TfrRecordSelector *frRSDocNo, *frRSGLJEDocNo, *frRSCurrency, *frRSDocProject, *frRSPaymentMethod;
    QCheckBox* cxCBStatus;
    QPushButton* btnExportFile;

    void SetupLookups();
    void FillDocTypes();
    std::string GetDocTypeEntry() const;
    std::string GetSelectionText(TfrRecordSelector& frame) const;
    void edDocTypePropertiesEditValueChanged();
    void edDocTypePropertiesChange();
    void btnExportFileClick();

    // The report run of the last export; empty before one.
    const TAutoObject& ReportObject() const { return report_; }
    const std::string& BizObjectName() const { return bizObject_; }
    const std::string& ReportObjectName() const { return reportObject_; }
    const std::string& GLDocType() const { return glDocType_; }
    // The frames' state as the report sees it.
    TGLReportInput ReportInput() const;
    // The place of a control in the tab order; -1 for one that is not in it.
    int TabOrderOf(const QWidget* control) const;

protected:
    void DoSetupLookups() override;
    bool DoUsesModuleCode() const override { return false; }

private:
    void SetTabOrder(bool journalDocNo);
    // The report run; gives the listing.
    std::string RunReport();
    std::unique_ptr<TExportRun> ExportRecords();

    TDateTime workingDate_ = 0;
    std::string bizObject_;
    std::string reportObject_;
    std::string glDocType_;
    std::string edition_;
    TAutoObject report_;
    std::vector<QWidget*> tabOrder_;
};
