/*
 * Area selector frame: caption "Area", key "Code" 20 wide, own dialog prompt.
 */
#include "workbench/selectors/frAreaSelectorUnit.h"

TfrAreaSelector::TfrAreaSelector(TComponent* owner, QWidget* parent) : TfrRecordSelector(owner, parent) {
    Setup("Area", "Code", 20, "Select Area...", "cdsArea");
}
