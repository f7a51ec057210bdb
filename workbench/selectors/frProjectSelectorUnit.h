/*
 * Declares the project selector, a record selector whose constructor fixes caption and key.
 */
#pragma once

#include "workbench/selectors/frRecordSelectorUnit.h"

class TfrProjectSelector : public TfrRecordSelector {
    QX_CLASS(TfrProjectSelector, TfrRecordSelector)
public:
    explicit TfrProjectSelector(TComponent* owner = nullptr, QWidget* parent = nullptr);
};
