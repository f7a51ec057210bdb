/*
 * Declares the agent selector, a record selector whose constructor fixes caption and key.
 */
#pragma once

#include "workbench/selectors/frRecordSelectorUnit.h"

class TfrAgentSelector : public TfrRecordSelector {
    QX_CLASS(TfrAgentSelector, TfrRecordSelector)
public:
    explicit TfrAgentSelector(TComponent* owner = nullptr, QWidget* parent = nullptr);
};
