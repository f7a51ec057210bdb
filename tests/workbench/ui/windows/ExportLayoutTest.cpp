// Each export window as it stands on screen: a screenshot of it goes into the screenshots folder
// beside the test program, and every visible control lies inside its parent, shows its whole
// caption and keeps its caption clear of the others.

#include "tests/workbench/ui/windows/ExportLayoutSupport.h"

#include <gtest/gtest.h>

namespace {

using ExportLayout = TExportLayoutFixture;

TEST_F(ExportLayout, EveryWindowFitsItsControls) { CheckEveryWindow(); }

TEST_F(ExportLayout, DocumentsWindowOverADamagedOptionsStore) {
    CheckDocumentsWindowsOverADamagedStore();
    // Each window tells of the store when it reads it and again when it cannot write it back.
    EXPECT_EQ(script_->Shown().size(), 4u);
}

} // namespace
