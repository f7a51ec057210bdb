/*
 * Declares the terms selector, a record selector frame that differs only in its Setup values.
 */
#pragma once

#include "workbench/selectors/frRecordSelectorUnit.h"

class TfrTermsSelector : public TfrRecordSelector {
    QX_CLASS(TfrTermsSelector, TfrRecordSelector)
public:
    explicit TfrTermsSelector(TComponent* owner = nullptr, QWidget* parent = nullptr);
};
