/*
 * Declares the journal DocNo selector, a record selector frame whose constructor fixes caption and
 * key.
 */
#pragma once

#include "workbench/selectors/frRecordSelectorUnit.h"

class TfrGLJEDocNoSelector : public TfrRecordSelector {
    QX_CLASS(TfrGLJEDocNoSelector, TfrRecordSelector)
public:
    explicit TfrGLJEDocNoSelector(TComponent* owner = nullptr, QWidget* parent = nullptr);
};
