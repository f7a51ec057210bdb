/*
 * Declares the company category selector, a record selector frame whose constructor fixes caption
 * and key.
 */
#pragma once

#include "workbench/selectors/frRecordSelectorUnit.h"

class TfrCoCategorySelector : public TfrRecordSelector {
    QX_CLASS(TfrCoCategorySelector, TfrRecordSelector)
public:
    explicit TfrCoCategorySelector(TComponent* owner = nullptr, QWidget* parent = nullptr);
};
