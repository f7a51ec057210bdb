/*
 * Sets up the stock location selector with a 20-wide Code key and the location lookup list's name.
 */
#include "workbench/selectors/frSTLocationSelectorUnit.h"

TfrSTLocationSelector::TfrSTLocationSelector(TComponent* owner, QWidget* parent)
    : TfrRecordSelector(owner, parent) {
    Setup("Stock Location", "Code", 20, "Select Stock Location...", "cdsLocation");
}
