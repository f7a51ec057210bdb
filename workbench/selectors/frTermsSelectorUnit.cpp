/*
 * Sets up the terms selector with a 20-wide Code key and the terms lookup list's name.
 */
#include "workbench/selectors/frTermsSelectorUnit.h"

TfrTermsSelector::TfrTermsSelector(TComponent* owner, QWidget* parent) : TfrRecordSelector(owner, parent) {
    Setup("Terms", "Code", 20, "Select Terms...", "cdsTerms");
}
