#include "framework/Framework.Units.h"
#include "framework/Metadata.h"
#include "framework/Patterns.h"
#include "platform/rtl/SysUtils.h"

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

class TSomeVisitable : public TVisitable_TObject {
    QX_CLASS(TSomeVisitable, TVisitable_TObject)
public:
    void Accept(const IInterfacePtr&) override {}
};

TEST(FrameworkUnitsTest, FailedStartUpFinalisesTheUnitsBeforeAndRaises) {
    FinalizeFrameworkUnits();
    FinalizeMetadata();
    FinalizePatterns();
    TVisitableFactory::Register(&TObject::StaticClass(), &TSomeVisitable::StaticClass());
    // A type already there makes the metadata unit's registrations fail halfway.
    TMetadataTypeFactory::Register(IMetadataLiteral::IID, &TMetadataType_Literal::StaticClass());
    try {
        InitializeFrameworkUnits();
        FAIL() << "start-up went on";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "class {85D2A4EA-7C91-4290-BA41-924678AD40C9} already registered.");
    }
    EXPECT_FALSE(FrameworkUnitsInitialized());
    EXPECT_TRUE(TVisitableFactory::Registry().empty()); // the patterns unit below was finalised
    FinalizeMetadata();
    FinalizePatterns();
}

} // namespace
