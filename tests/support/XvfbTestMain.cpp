// The main of the test programs that look at windows on a real X display: a virtual display of
// 1280x1024 runs for the length of the run and the application shows its windows there. Without
// Xvfb the application stands on the offscreen platform and such tests skip themselves. Built with
// QX_TEST_WINDOW_MANAGER, a window manager manages that display before the application connects.
#include "platform/ui/Application.h"
#include "tests/support/ChildProcess.h"
#ifdef QX_TEST_WINDOW_MANAGER
#include "tests/support/WindowManager.h"
#endif

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::optional<TVirtualDisplay> display;
    // The build lists the cases without a display.
    if (!GTEST_FLAG_GET(list_tests))
        display.emplace("1280x1024x24");
#ifdef QX_TEST_WINDOW_MANAGER
    std::optional<TWindowManager> windowManager;
#endif
    if (display && display->Started()) {
        setenv("DISPLAY", display->Name().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
#ifdef QX_TEST_WINDOW_MANAGER
        windowManager.emplace(display->Name());
#endif
    } else {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    int status = 0;
    {
        // Gone before its display: the application's connection to it must not break under it.
        TQtApplication app(argc, argv);
        Application().Initialize();
        status = RUN_ALL_TESTS();
    }
    return status;
}
