// The options store the build puts beside the executables.

#include "workbench/options/Workbench.Options.h"

#include "framework/FWCommon.h"

#include <gtest/gtest.h>

#ifdef QX_SHIPPED_OPTIONS
// This test is compiled only when the build defines the path of the shipped options store.
TEST(ShippedOptionsStore, HoldsTheDefaults) {
    // The framework is set up before the store is read and shut down at the end.
    InitializeFWCommon();
    EXPECT_EQ(ReadOptionText(QX_SHIPPED_OPTIONS, "DefaultPath"), "");
    EXPECT_EQ(ReadOptionText(QX_SHIPPED_OPTIONS, "WithStatus"), "False");
    EXPECT_FALSE(ReadOptionBool(QX_SHIPPED_OPTIONS, "WithStatus"));
    TClientDataSet store;
    store.LoadFromFile(QX_SHIPPED_OPTIONS);
    // The shipped store holds exactly two records.
    EXPECT_EQ(store.RecordCount(), 2);
    EXPECT_NE(store.FindField("SEQ"), nullptr);
    EXPECT_NE(store.FindField("TYPE"), nullptr);
    FinalizeFWCommon();
}
#endif
