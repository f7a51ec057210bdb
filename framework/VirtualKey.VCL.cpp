#include "framework/VirtualKey.VCL.h"

void InitializeVirtualKeyVCL() { TVK_RETURN_Controller::RegisterHandler(&TVK_Handler_TButton::StaticClass()); }
