/*
 * DocNo selector frame: caption and key "DocNo", key width 20.
 */
#include "workbench/selectors/frDocNoSelectorUnit.h"

TfrDocNoSelector::TfrDocNoSelector(TComponent* owner, QWidget* parent) : TfrRecordSelector(owner, parent) {
    Setup("DocNo", "DocNo", 20, "Select DocNo...", "cdsDocNo");
}
