/*
 * Sets up the price tag selector with a 20-wide Code key; its prompt names a stock price tag.
 */
#include "workbench/selectors/frSTPriceTagSelectorUnit.h"

TfrSTPriceTagSelector::TfrSTPriceTagSelector(TComponent* owner, QWidget* parent)
    : TfrRecordSelector(owner, parent) {
    Setup("Price Tag", "Code", 20, "Select Stock Price Tag...", "cdsSTPriceTag");
}
