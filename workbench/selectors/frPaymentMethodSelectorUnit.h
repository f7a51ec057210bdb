/*
 * Declares the payment method selector, a record selector frame whose constructor fixes caption
 * and key.
 */
#pragma once

#include "workbench/selectors/frRecordSelectorUnit.h"

class TfrPaymentMethodSelector : public TfrRecordSelector {
    QX_CLASS(TfrPaymentMethodSelector, TfrRecordSelector)
public:
    explicit TfrPaymentMethodSelector(TComponent* owner = nullptr, QWidget* parent = nullptr);
};
