/*
 * Payment method selector frame: caption "Payment Method", key "Code" of width 20.
 */
#include "workbench/selectors/frPaymentMethodSelectorUnit.h"

TfrPaymentMethodSelector::TfrPaymentMethodSelector(TComponent* owner, QWidget* parent)
    : TfrRecordSelector(owner, parent) {
    Setup("Payment Method", "Code", 20, "Select Payment Method...", "cdsPMMethod");
}
