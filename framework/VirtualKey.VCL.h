#pragma once
// Key handler for the plain button: Enter presses it.

#include "framework/VirtualKey.h"

QX_VK_ALWAYS_HANDLER(TVK_Handler_TButton, "QPushButton")

void InitializeVirtualKeyVCL();
