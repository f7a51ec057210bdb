/*
 * Customer selector frame: caption "Customer", key "Code" of width 20, prompt "Select
 * ARCustomer...".
 */
#include "workbench/selectors/frARCustomerSelectorUnit.h"

TfrARCustomerSelector::TfrARCustomerSelector(TComponent* owner, QWidget* parent)
    : TfrRecordSelector(owner, parent) {
    Setup("Customer", "Code", 20, "Select ARCustomer...", "cdsAR_Customer");
}
