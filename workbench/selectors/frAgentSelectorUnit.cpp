/*
 * Agent selector frame: caption "Agent", key "Code" 20 wide, own dialog prompt.
 */
#include "workbench/selectors/frAgentSelectorUnit.h"

TfrAgentSelector::TfrAgentSelector(TComponent* owner, QWidget* parent) : TfrRecordSelector(owner, parent) {
    Setup("Agent", "Code", 20, "Select Agent...", "cdsAgent");
}
