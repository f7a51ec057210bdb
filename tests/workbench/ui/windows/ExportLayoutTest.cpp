// Each export window, its lookup drop-downs and the About box as they stand on screen: a
// screenshot goes into the screenshots folder beside the test program, and every visible control
// lies inside its parent, shows its whole caption, list entries, column headers and cells, and
// keeps its caption clear of the others.

#include "tests/workbench/ui/windows/ExportLayoutSupport.h"

#include <gtest/gtest.h>

namespace {

using ExportLayout = TExportLayoutFixture;

TEST_F(ExportLayout, EveryWindowFitsItsControls) { CheckEveryWindow(); }

TEST_F(ExportLayout, LookupDropDownsShowTheirColumnsWhole) { CheckEveryDropDown(); }

TEST_F(ExportLayout, AboutBoxShowsItsTextsWhole) { CheckAboutBox(); }

TEST_F(ExportLayout, DocumentsWindowOverADamagedOptionsStore) {
    CheckDocumentsWindowsOverADamagedStore();
    // Each window tells of the store when it reads it and again when it cannot write it back.
    EXPECT_EQ(script_->Shown().size(), 4u);
}

} // namespace
