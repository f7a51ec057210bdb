/*
 * Registers the preview handler for Enter and the arrows, so the preview keeps both.
 */
#include "framework/VirtualKey.FastReport.h"

void InitializeVirtualKeyFastReport() {
    TVK_RETURN_Controller::RegisterHandler(&TVK_Handler_TfrxPreview::StaticClass());
    TVK_Arrow_Controller::RegisterHandler(&TVK_Handler_TfrxPreview::StaticClass());
}
