/*
 * Tests how DecorateDataSet and the object decorator manager apply registered decorators to a
 * client dataset's fields and then to the dataset itself. Each test decorator logs
 * "tag:object@context" into gSeen, so the expected vectors show both the order and the context. A
 * decorator registered as a class is made per object and owned by the context component. A
 * decorator registered as an instance is applied as it is. An exact class registration wins over
 * one for an ancestor class.
 */
#include "framework/AppStyle.h"
#include "platform/data/DBClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Cleared in SetUp, so each test sees only its own decorations.
std::vector<std::string> gSeen;

std::string NameOf(TObject* object) {
    if (auto* field = dynamic_cast<TField*>(object))
        return field->FieldName();
    if (auto* ds = dynamic_cast<TClientDataSet*>(object))
        return ds->Name();
    if (auto* component = dynamic_cast<TComponent*>(object))
        return component->Name();
    return "?";
}

// Records what it decorates: tag, object and context.
template <class Served> class TRecordingDecorator : public TObjectDecorator {
public:
    explicit TRecordingDecorator(TComponent* owner = nullptr, std::string tag = "class")
        : TObjectDecorator(owner), tag_(std::move(tag)) {}
    static TClass ServedClass() { return &Served::StaticClass(); }
    void Apply(TComponent*, TComponent*) override {}
    // A null context is logged as nothing after "@".
    void ApplyObject(TObject* object, TComponent* context) override {
        gSeen.push_back(tag_ + ":" + NameOf(object) + "@" + (context ? context->Name() : ""));
    }

private:
    std::string tag_;
};

class TFieldDecorator : public TRecordingDecorator<TField> {
    QX_CLASS(TFieldDecorator, TObjectDecorator)
public:
    using TRecordingDecorator::TRecordingDecorator;
};
class TStringFieldDecorator : public TRecordingDecorator<TStringField> {
    QX_CLASS(TStringFieldDecorator, TObjectDecorator)
public:
    using TRecordingDecorator::TRecordingDecorator;
};
class TDataSetDecorator : public TRecordingDecorator<TClientDataSet> {
    QX_CLASS(TDataSetDecorator, TObjectDecorator)
public:
    using TRecordingDecorator::TRecordingDecorator;
};

class AppStyleDataSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        gSeen.clear();
        ds.SetName("cdsData");
        ds.FieldDefs().Add("Checked", TFieldType::ftBoolean);
        ds.FieldDefs().Add("Code", TFieldType::ftString, 20);
        ds.CreateDataSet();
        owner.SetName("fmOwner");
    }
    void TearDown() override { FinalizeAppStyle(); }

    TClientDataSet ds;
    TComponent owner;
};

TEST_F(AppStyleDataSetTest, FieldsFirstThenTheDataSetUnderTheGivenComponent) {
    // Nothing registered: nothing happens and nothing is made.
    DecorateDataSet(&ds, &owner);
    EXPECT_TRUE(gSeen.empty());
    EXPECT_EQ(owner.ComponentCount(), 0);

    TObjectDecoratorManager& m = ObjectDecoratorManager();
    // The TField registration also serves the boolean field "Checked", which shows that ancestor
    // classes match.
    m.RegisterDecoratorClass("TField", &TFieldDecorator::StaticClass());
    m.RegisterDecorator("TClientDataSet", std::make_unique<TDataSetDecorator>(nullptr, "instance"));
    DecorateDataSet(&ds, &owner);
    EXPECT_EQ(gSeen, (std::vector<std::string>{"class:Checked@fmOwner", "class:Code@fmOwner",
                                               "instance:cdsData@fmOwner"}));
    // The decorators made from the class live under the component, one per field.
    ASSERT_EQ(owner.ComponentCount(), 2);
    EXPECT_TRUE(owner.Components(0)->InheritsFrom(&TFieldDecorator::StaticClass()));
}

TEST_F(AppStyleDataSetTest, AnExactFieldClassBeatsItsAncestorAndNoContextMakesNoDecorator) {
    TObjectDecoratorManager& m = ObjectDecoratorManager();
    m.RegisterDecoratorClass("TField", &TFieldDecorator::StaticClass());
    ASSERT_EQ(ds.FieldByName("Code")->ClassName(), "TStringField");
    m.RegisterDecorator("TStringField", std::make_unique<TStringFieldDecorator>(nullptr, "exact"));
    DecorateDataSet(&ds, &owner);
    // "Code" is a TStringField, so the exact instance serves it instead of the TField class.
    // "Checked" still gets the class decorator.
    EXPECT_EQ(gSeen, (std::vector<std::string>{"class:Checked@fmOwner", "exact:Code@fmOwner"}));

    // A field alone has no component to own a decorator made from a class: it is left alone,
    // while a registered instance still serves it.
    gSeen.clear();
    m.Decorate(ds.FieldByName("Checked"), nullptr);
    m.Decorate(ds.FieldByName("Code"), nullptr);
    // Only the instance ran. With no context there is no owner for a decorator made from the
    // class, so "Checked" was skipped.
    EXPECT_EQ(gSeen, std::vector<std::string>{"exact:Code@"});
    DecorateDataSet(nullptr, &owner);
    // A null dataset is ignored and adds nothing to the log.
    EXPECT_EQ(gSeen.size(), 1u);
}

} // namespace
