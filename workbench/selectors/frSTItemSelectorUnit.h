/*
 * Declares the stock item selector, a record selector frame that differs only in its Setup values.
 */
#pragma once

#include "workbench/selectors/frRecordSelectorUnit.h"

class TfrSTItemSelector : public TfrRecordSelector {
    QX_CLASS(TfrSTItemSelector, TfrRecordSelector)
public:
    explicit TfrSTItemSelector(TComponent* owner = nullptr, QWidget* parent = nullptr);
};
