// The main of every test program that needs a QApplication (offscreen unless a display is given).
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TQtApplication app(argc, argv);
    Application().Initialize();
    return RUN_ALL_TESTS();
}
