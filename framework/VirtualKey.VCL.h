#pragma once
// Key handler for the plain button: Enter presses it.

#include "framework/VirtualKey.h"

class TVK_Handler_TButton : public TVK_Handler {
    QX_CLASS(TVK_Handler_TButton, TVK_Handler)
public:
    static const char* ControlClass() { return "QPushButton"; }
    static void ControlWantsKey(QWidget* control, bool& skip);
};

void InitializeVirtualKeyVCL();
