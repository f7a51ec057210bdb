#pragma once
// The GL documents window: cash book receipts and payments, journal vouchers
// and foreign bank adjustments, each listed by its GL report and written
// through its business object.

#include "workbench/windows/fmDocumentExportBaseUnit.h"

#include <string>
#include <vector>

struct TGLReportInput;

// The unit's initialisation: the GL command opens this window (the main window
// still gates it on the host build number). Called by the main block after the
// framework's start-up.
void RegisterGLWindow();

class TfmGL : public TfmDocumentExportBase {
    QX_CLASS(TfmGL, TfmDocumentExportBase)
public:
    explicit TfmGL(TComponent* owner = nullptr);

    // The journal document-number frame shares frRSDocNo's place; the chosen
    // type shows one of them.
    TfrRecordSelector *frRSGLJEDocNo, *frRSCurrency, *frRSDocProject, *frRSPaymentMethod;

    void SetupLookups() override;

    const std::string& GLDocType() const { return glDocType_; }
    // The frames' state as the report sees it.
    TGLReportInput ReportInput() const;
    // The place of a control in the tab order; -1 for one that is not in it.
    int TabOrderOf(const QWidget* control) const;

protected:
    void DoSetupLookups() override;
    bool DoUsesModuleCode() const override { return false; }
    const std::vector<TDocType>& DoDocTypes() const override;
    void DoTypeChosen() override;
    std::string DoDocNoModule() const override { return "GL"; }
    std::string DoDocNoFilter() const override;
    std::vector<TfrRecordSelector*> DoDocNoFrames() const override { return {frRSDocNo, frRSGLJEDocNo}; }
    std::vector<TReportParam> DoReportParams() const override;
    TListingExport::TOptions DoListingOptions(const std::string& edition) override;

private:
    void SetTabOrder(bool journalDocNo);

    std::string glDocType_;
    std::vector<QWidget*> tabOrder_;
};
