/*
 * Declares the currency selector, a record selector frame whose constructor fixes its caption and
 * key.
 */
#pragma once

#include "workbench/selectors/frRecordSelectorUnit.h"

class TfrCurrencySelector : public TfrRecordSelector {
    QX_CLASS(TfrCurrencySelector, TfrRecordSelector)
public:
    explicit TfrCurrencySelector(TComponent* owner = nullptr, QWidget* parent = nullptr);
};
