/*
 * Declares the stock group selector, a record selector frame that differs only in its Setup
 * values.
 */
#pragma once

#include "workbench/selectors/frRecordSelectorUnit.h"

class TfrSTGroupSelector : public TfrRecordSelector {
    QX_CLASS(TfrSTGroupSelector, TfrRecordSelector)
public:
    explicit TfrSTGroupSelector(TComponent* owner = nullptr, QWidget* parent = nullptr);
};
