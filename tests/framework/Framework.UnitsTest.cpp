#include "framework/Framework.Units.h"
#include "framework/Metadata.h"

#include <gtest/gtest.h>

namespace {

int MetadataTypes() {
    int count = 0;
    for (auto it = TMetadataTypeFactory::GetCatalog()->GetIterator(); it->MoveNext();)
        ++count;
    return count;
}

TEST(FrameworkUnitsTest, InitialiseOnceFinaliseReleasesAndAgain) {
    FinalizeFrameworkUnits();
    FinalizeMetadata();
    InitializeFrameworkUnits();
    EXPECT_TRUE(FrameworkUnitsInitialized());
    EXPECT_EQ(MetadataTypes(), 7);
    // A second start-up would register everything twice and raise; it does nothing instead.
    EXPECT_NO_THROW(InitializeFrameworkUnits());
    EXPECT_EQ(MetadataTypes(), 7);

    FinalizeFrameworkUnits();
    EXPECT_FALSE(FrameworkUnitsInitialized());
    EXPECT_EQ(MetadataTypes(), 0); // the registry went with the finalisation; this is a fresh one
    FinalizeMetadata();
    EXPECT_NO_THROW(FinalizeFrameworkUnits());

    InitializeFrameworkUnits(); // a second run of the program's life cycle
    EXPECT_EQ(MetadataTypes(), 7);
    FinalizeFrameworkUnits();
    FinalizeMetadata();
}

} // namespace
