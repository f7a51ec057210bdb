/*
 * Project selector frame: caption "Doc Project", key "Code" of width 20.
 */
#include "workbench/selectors/frProjectSelectorUnit.h"

TfrProjectSelector::TfrProjectSelector(TComponent* owner, QWidget* parent)
    : TfrRecordSelector(owner, parent) {
    Setup("Doc Project", "Code", 20, "Select Project...", "cdsProject");
}
