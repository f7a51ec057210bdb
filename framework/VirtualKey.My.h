#pragma once
// Key handlers for the code memo, the rich text viewer and the list box.

#include "framework/VirtualKey.h"

QX_VK_ALWAYS_HANDLER(TVK_Handler_TSynMemo, "TCodeMemo")
QX_VK_ALWAYS_HANDLER(TVK_Handler_TRichEdit, "QTextBrowser")
QX_VK_ALWAYS_HANDLER(TVK_Handler_TcxListBox, "QListWidget")

void InitializeVirtualKeyMy();
