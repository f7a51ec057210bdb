/*
 * Declares the stock BOM item selector, a record selector frame that differs only in its Setup
 * values.
 */
#pragma once

#include "workbench/selectors/frRecordSelectorUnit.h"

class TfrSTItemBOMSelector : public TfrRecordSelector {
    QX_CLASS(TfrSTItemBOMSelector, TfrRecordSelector)
public:
    explicit TfrSTItemBOMSelector(TComponent* owner = nullptr, QWidget* parent = nullptr);
};
