/*
 * Push buttons keep Enter and are pressed by it, while the arrows still move the focus past them.
 */
#include "framework/VirtualKey.VCL.h"

void TVK_Handler_TButton::ControlWantsKey(QWidget* control, bool& skip) {
    skip = IsControlOf(control, "QPushButton");
    if (skip)
        PressButtonOnEnter(control);
}

void InitializeVirtualKeyVCL() { TVK_RETURN_Controller::RegisterHandler(&TVK_Handler_TButton::StaticClass()); }
