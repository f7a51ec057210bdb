/*
 * Registers the code memo, rich text viewer and list box handlers in both the Enter and arrow
 * catalogs. Each handler always leaves those keys to its controls.
 */
#include <initializer_list>

#include "framework/VirtualKey.My.h"

void InitializeVirtualKeyMy() {
    for (TClass h : std::initializer_list<TClass>{&TVK_Handler_TSynMemo::StaticClass(), &TVK_Handler_TRichEdit::StaticClass(),
                     &TVK_Handler_TcxListBox::StaticClass()})
        TVK_RETURN_Controller::RegisterHandler(h);
    for (TClass h : std::initializer_list<TClass>{&TVK_Handler_TSynMemo::StaticClass(), &TVK_Handler_TRichEdit::StaticClass(),
                     &TVK_Handler_TcxListBox::StaticClass()})
        TVK_Arrow_Controller::RegisterHandler(h);
}
