/*
 * Sets up the stock category selector frame with its caption, a 20-wide Code key, its prompt and
 * the lookup list name the window binds by.
 */
#include "workbench/selectors/frSTCategorySelectorUnit.h"

TfrSTCategorySelector::TfrSTCategorySelector(TComponent* owner, QWidget* parent)
    : TfrRecordSelector(owner, parent) {
    Setup("Stock Category", "Code", 20, "Select Stock Category...", "cdsSTCategory");
}
