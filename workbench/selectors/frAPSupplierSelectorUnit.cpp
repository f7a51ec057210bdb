/*
 * Supplier selector frame: caption "Supplier", key "Code" of width 20, prompt "Select
 * Supplier...".
 */
#include "workbench/selectors/frAPSupplierSelectorUnit.h"

TfrAPSupplierSelector::TfrAPSupplierSelector(TComponent* owner, QWidget* parent)
    : TfrRecordSelector(owner, parent) {
    Setup("Supplier", "Code", 20, "Select Supplier...", "cdsAP_Supplier");
}
