/*
 * Declares the area selector, a record selector whose constructor fixes caption and key.
 */
#pragma once

#include "workbench/selectors/frRecordSelectorUnit.h"

class TfrAreaSelector : public TfrRecordSelector {
    QX_CLASS(TfrAreaSelector, TfrRecordSelector)
public:
    explicit TfrAreaSelector(TComponent* owner = nullptr, QWidget* parent = nullptr);
};
