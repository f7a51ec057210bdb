/*
 * Currency selector frame: caption "Currency", key "Code" of width 20, own prompt.
 */
#include "workbench/selectors/frCurrencySelectorUnit.h"

TfrCurrencySelector::TfrCurrencySelector(TComponent* owner, QWidget* parent)
    : TfrRecordSelector(owner, parent) {
    Setup("Currency", "Code", 20, "Select Currency...", "cdsCurrency");
}
