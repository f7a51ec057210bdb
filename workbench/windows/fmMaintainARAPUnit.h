#pragma once
// The customer and supplier masters window: one class for both, told apart by the module code
// ("AR_Customer" or "AP_Supplier") the main window stores before it makes the window.

#include "workbench/windows/fmExportBaseUnit.h"

#include <memory>
#include <string>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class TfrDateSelector;
class TfrRecordSelector;
class TMastersExport;
struct TMasterConditionInput;
struct TMasterStatusTicks;

// The unit's initialisation: the customer and supplier maintenance commands open this window, and
// keyboard navigation is switched on for the rest of the run. Called by the main block after the
// framework's start-up.
void RegisterCustomerSupplierMastersWindow();

class TfmMaintainARAP : public TfmExportBase {
    QX_CLASS(TfmMaintainARAP, TfmExportBase)
public:
    explicit TfmMaintainARAP(TComponent* owner = nullptr);

    TfrRecordSelector *frRSARCustomer, *frRSAPSupplier, *frRSAgent, *frRSArea, *frRSCurrency, *frRSTerms,
        *frRSCompanyCategory;
    QLabel* lbStatus;
    QFrame* Shape2;
    QCheckBox *edActive, *edProspect, *edPending, *edSuspend, *edInactive;
    TfrDateSelector* frDateSelector;
    QPushButton* btnExportFile;

    void SetupLookups();
    void ApplyModuleLook();
    std::string StatusList() const;
    void btnExportFileClick();

    // The frame of the module's companies: customers for "AR_Customer", suppliers otherwise.
    TfrRecordSelector* CompanyFrame() const;
    // The filters as they stand, and the condition text the host lists the records with.
    TMasterConditionInput ConditionInput() const;
    std::string Condition() const;

protected:
    void DoSetupLookups() override;

private:
    TMasterStatusTicks StatusTicks() const;
    std::unique_ptr<TMastersExport> ExportRecords();

    Variant buildNo_;
};
