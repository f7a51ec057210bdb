#pragma once
// Key handler for the data-aware code editor.

#include "framework/VirtualKey.h"

QX_VK_ALWAYS_HANDLER(TVK_Handler_TDBSynEdit, "TDBCodeEdit")

void InitializeVirtualKeySynEdit();
