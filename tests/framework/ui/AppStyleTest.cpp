/*
 * Tests the object decorator manager. Decorators are registered by class name, either as a class
 * or as a ready instance. For each component the manager picks one and applies it with a context,
 * and DecorateComponentTree walks a component together with what it owns. Each decorator logs
 * "tag:component@context" to gApplied, which SetUp clears, so every test compares the log with an
 * expected order of calls. A form given to DecorateComponentTree is remembered and skipped on
 * later calls until it is destroyed.
 */
#include "framework/AppStyle.h"
#include "platform/ui/Forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Log of every Apply call, in call order; the part after the @ is empty when Apply gets a null
// context.
std::vector<std::string> gApplied;

class TPanelish : public TComponent {
    QX_CLASS(TPanelish, TComponent)
public:
    using TComponent::TComponent;
};
// Derived only to test matching by inheritance; no decorator is registered under its own name
// until the last step of the choice-order test.
class TFancyPanel : public TPanelish {
    QX_CLASS(TFancyPanel, TPanelish)
public:
    using TPanelish::TPanelish;
};

// Serves TPanelish and everything derived from it.
class TPanelDecorator : public TObjectDecorator {
    QX_CLASS(TPanelDecorator, TObjectDecorator)
public:
    // The expected strings show "class" for decorators registered with RegisterDecoratorClass, so
    // the manager builds those with the default arguments.
    explicit TPanelDecorator(TComponent* owner = nullptr, std::string tag = "class") : TObjectDecorator(owner), tag_(tag) {}
    static TClass ServedClass() { return &TPanelish::StaticClass(); }
    void Apply(TComponent* component, TComponent* context) override {
        gApplied.push_back(tag_ + ":" + component->Name() + "@" + (context ? context->Name() : ""));
    }

private:
    std::string tag_;
};

class AppStyleTest : public ::testing::Test {
protected:
    void SetUp() override { gApplied.clear(); }
    void TearDown() override { FinalizeAppStyle(); }
};

TEST_F(AppStyleTest, WithNoDecoratorsAFormIsOnlyRemembered) {
    auto form = std::make_unique<TForm>();
    form->SetName("fmOne");
    NewComponent<TPanelish>(form.get())->SetName("pnl");
    DecorateComponentTree(form.get());
    EXPECT_TRUE(gApplied.empty());
    EXPECT_EQ(ObjectDecoratorManager().LastDecoratedForm(), form.get());

    // Once remembered, the same form is skipped, even after a decorator arrives.
    ObjectDecoratorManager().RegisterDecoratorClass("TPanelish", &TPanelDecorator::StaticClass());
    DecorateComponentTree(form.get());
    EXPECT_TRUE(gApplied.empty());

    // Destroying the form must clear the manager's remembered pointer; the next check reads null
    // rather than a stale address.
    form.reset(); // forgotten when it goes
    EXPECT_EQ(ObjectDecoratorManager().LastDecoratedForm(), nullptr);
    TForm again;
    again.SetName("fmTwo");
    NewComponent<TPanelish>(&again)->SetName("pnl");
    DecorateComponentTree(&again);
    // Only the panel is logged, since no decorator serves TForm. With no context passed by the
    // tree walk, the component itself appears after the @.
    EXPECT_EQ(gApplied, std::vector<std::string>{"class:pnl@pnl"});
}

TEST_F(AppStyleTest, ChoiceOrderExactBeforeInheritedInstanceBeforeClass) {
    TObjectDecoratorManager& m = ObjectDecoratorManager();
    m.RegisterDecoratorClass("TPanelish", &TPanelDecorator::StaticClass());
    TForm form;
    form.SetName("fm");
    auto* plain = NewComponent<TPanelish>(&form);
    plain->SetName("plain");
    auto* fancy = NewComponent<TFancyPanel>(&form);
    fancy->SetName("fancy");

    m.Decorate(fancy, &form); // inherited match from the class list, made under the form
    EXPECT_EQ(gApplied, std::vector<std::string>{"class:fancy@fm"});
    m.RegisterDecorator("TPanelish", std::make_unique<TPanelDecorator>(nullptr, "instance"));
    gApplied.clear();
    m.Decorate(plain, nullptr); // exact name in both lists: the instance wins
    m.Decorate(fancy, nullptr); // inherited: the instance list is walked first
    EXPECT_EQ(gApplied, (std::vector<std::string>{"instance:plain@plain", "instance:fancy@fancy"}));
    // The exact name of the derived class ranks above the inherited instance match, as the next
    // expectation shows.
    m.RegisterDecorator("TFancyPanel", std::make_unique<TPanelDecorator>(nullptr, "exact"));
    gApplied.clear();
    m.Decorate(fancy, nullptr);
    EXPECT_EQ(gApplied, std::vector<std::string>{"exact:fancy@fancy"});
    // TForm is not a decorator class, so registering it as one fails with EInvalidCast.
    EXPECT_THROW(m.RegisterDecoratorClass("TOther", &TForm::StaticClass()), EInvalidCast);
}

TEST_F(AppStyleTest, ATreeIsDecoratedOwnedFirstAndAPartDoesNotStopItsForm) {
    ObjectDecoratorManager().RegisterDecorator("TPanelish", std::make_unique<TPanelDecorator>(nullptr, "i"));
    TForm form;
    form.SetName("fm");
    auto* outer = NewComponent<TPanelish>(&form);
    outer->SetName("outer");
    NewComponent<TPanelish>(outer)->SetName("inner");
    DecorateComponentTree(outer); // not a form: nothing remembered
    EXPECT_EQ(ObjectDecoratorManager().LastDecoratedForm(), nullptr);
    DecorateComponentTree(&form);
    // The first pair comes from the walk over outer, which logs the owned inner panel before outer
    // itself. The form walk repeats the same pair because nothing was remembered, and the form
    // itself has no decorator.
    EXPECT_EQ(gApplied, (std::vector<std::string>{"i:inner@inner", "i:outer@outer", "i:inner@inner",
                                                  "i:outer@outer"}));
}

} // namespace
