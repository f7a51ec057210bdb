/*
 * Declares the DocNo selector, a record selector whose constructor fixes caption and key.
 */
#pragma once

#include "workbench/selectors/frRecordSelectorUnit.h"

class TfrDocNoSelector : public TfrRecordSelector {
    QX_CLASS(TfrDocNoSelector, TfrRecordSelector)
public:
    explicit TfrDocNoSelector(TComponent* owner = nullptr, QWidget* parent = nullptr);
};
