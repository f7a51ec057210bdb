/*
 * Journal DocNo selector frame: caption and key "DocNo", width 20, lookup "cdsDocNo".
 */
#include "workbench/selectors/frGLJEDocNoSelectorUnit.h"

TfrGLJEDocNoSelector::TfrGLJEDocNoSelector(TComponent* owner, QWidget* parent)
    : TfrRecordSelector(owner, parent) {
    Setup("DocNo", "DocNo", 20, "Select DocNo...", "cdsDocNo");
}
