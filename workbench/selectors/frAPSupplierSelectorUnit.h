/*
 * Declares the supplier selector, a record selector frame whose constructor fixes its caption and
 * key.
 */
#pragma once

#include "workbench/selectors/frRecordSelectorUnit.h"

class TfrAPSupplierSelector : public TfrRecordSelector {
    QX_CLASS(TfrAPSupplierSelector, TfrRecordSelector)
public:
    explicit TfrAPSupplierSelector(TComponent* owner = nullptr, QWidget* parent = nullptr);
};
