/*
 * Declares the customer selector, a record selector frame whose constructor fixes its caption and
 * key.
 */
#pragma once

#include "workbench/selectors/frRecordSelectorUnit.h"

class TfrARCustomerSelector : public TfrRecordSelector {
    QX_CLASS(TfrARCustomerSelector, TfrRecordSelector)
public:
    explicit TfrARCustomerSelector(TComponent* owner = nullptr, QWidget* parent = nullptr);
};
