/*
 * Registers the data-aware code editor handler for both Enter and the arrows.
 */
#include "framework/VirtualKey.SynEdit.h"

void InitializeVirtualKeySynEdit() {
    TVK_RETURN_Controller::RegisterHandler(&TVK_Handler_TDBSynEdit::StaticClass());
    TVK_Arrow_Controller::RegisterHandler(&TVK_Handler_TDBSynEdit::StaticClass());
}
