/*
 * Company category selector frame: caption "Comp. Category", key "Code" of width 20.
 */
#include "workbench/selectors/frCoCategorySelectorUnit.h"

TfrCoCategorySelector::TfrCoCategorySelector(TComponent* owner, QWidget* parent)
    : TfrRecordSelector(owner, parent) {
    Setup("Comp. Category", "Code", 20, "Select Company Category...", "cdsCompanyCategory");
}
