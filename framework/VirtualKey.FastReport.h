#pragma once
// Key handler for the report preview, which scrolls with the arrows and Enter.

#include "framework/VirtualKey.h"

QX_VK_ALWAYS_HANDLER(TVK_Handler_TfrxPreview, "QPrintPreviewWidget")

void InitializeVirtualKeyFastReport();
