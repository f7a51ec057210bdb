#pragma once
// Keyboard navigation as the program's start-up makes it: the controllers and every control kind's
// handlers, before anything switches navigation on (switching on registers only the controllers
// there are), and taken down again after the test.

#include "framework/App.Events.h"
#include "framework/VirtualKey.DevEx.h"
#include "framework/VirtualKey.FastReport.h"
#include "framework/VirtualKey.My.h"
#include "framework/VirtualKey.SynEdit.h"
#include "framework/VirtualKey.VCL.h"
#include "framework/VirtualKey.h"

inline void InitializeKeyboardNavigation() {
    InitializeVirtualKey();
    InitializeVirtualKeyVCL();
    InitializeVirtualKeyDevEx();
    InitializeVirtualKeyFastReport();
    InitializeVirtualKeySynEdit();
    InitializeVirtualKeyMy();
}

inline void FinalizeKeyboardNavigation() {
    FinalizeVirtualKey();
    FinalizeAppEvents();
}

// Keyboard navigation switched on, as the program's export windows switch it, for one test.
class TKeyboardNavigationOn {
public:
    TKeyboardNavigationOn() {
        InitializeKeyboardNavigation();
        SetVirtualKeysEnabled(true);
    }
    ~TKeyboardNavigationOn() { FinalizeKeyboardNavigation(); }
    TKeyboardNavigationOn(const TKeyboardNavigationOn&) = delete;
    TKeyboardNavigationOn& operator=(const TKeyboardNavigationOn&) = delete;
};
