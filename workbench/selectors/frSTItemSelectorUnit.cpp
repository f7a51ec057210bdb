/*
 * Sets up the stock item selector with a 30-wide Code key and the item lookup list's name.
 */
#include "workbench/selectors/frSTItemSelectorUnit.h"

TfrSTItemSelector::TfrSTItemSelector(TComponent* owner, QWidget* parent) : TfrRecordSelector(owner, parent) {
    Setup("Stock Item", "Code", 30, "Select Stock Item...", "cdsSTItem");
}
