/*
 * Declares the stock category selector, a record selector frame whose constructor only supplies
 * its Setup values.
 */
#pragma once

#include "workbench/selectors/frRecordSelectorUnit.h"

class TfrSTCategorySelector : public TfrRecordSelector {
    QX_CLASS(TfrSTCategorySelector, TfrRecordSelector)
public:
    explicit TfrSTCategorySelector(TComponent* owner = nullptr, QWidget* parent = nullptr);
};
