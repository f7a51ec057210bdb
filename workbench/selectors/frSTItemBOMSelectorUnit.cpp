/*
 * Sets up the BOM item selector with a 30-wide Code key, as wide as the stock item selector's.
 */
#include "workbench/selectors/frSTItemBOMSelectorUnit.h"

TfrSTItemBOMSelector::TfrSTItemBOMSelector(TComponent* owner, QWidget* parent)
    : TfrRecordSelector(owner, parent) {
    Setup("Stock BOM Item", "Code", 30, "Select Stock BOM Item...", "cdsBOMItem");
}
