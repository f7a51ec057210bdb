/*
 * Sets up the stock group selector with a 20-wide Code key and the group lookup list's name.
 */
#include "workbench/selectors/frSTGroupSelectorUnit.h"

TfrSTGroupSelector::TfrSTGroupSelector(TComponent* owner, QWidget* parent)
    : TfrRecordSelector(owner, parent) {
    Setup("Stock Group", "Code", 20, "Select Stock Group...", "cdsSTGroup");
}
