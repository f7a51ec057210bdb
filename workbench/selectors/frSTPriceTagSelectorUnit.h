/*
 * Declares the price tag selector, a record selector frame that differs only in its Setup values.
 */
#pragma once

#include "workbench/selectors/frRecordSelectorUnit.h"

class TfrSTPriceTagSelector : public TfrRecordSelector {
    QX_CLASS(TfrSTPriceTagSelector, TfrRecordSelector)
public:
    explicit TfrSTPriceTagSelector(TComponent* owner = nullptr, QWidget* parent = nullptr);
};
