/*
 * Declares the stock location selector, a record selector frame that differs only in its Setup
 * values.
 */
#pragma once

#include "workbench/selectors/frRecordSelectorUnit.h"

class TfrSTLocationSelector : public TfrRecordSelector {
    QX_CLASS(TfrSTLocationSelector, TfrRecordSelector)
public:
    explicit TfrSTLocationSelector(TComponent* owner = nullptr, QWidget* parent = nullptr);
};
