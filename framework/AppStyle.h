#pragma once
// Application style: the program-wide format defaults set before the main window exists, and the
// decorator manager, which hands each component of a tree to the decorator chosen for its class so
// that components of one kind are adjusted in one place.

#include "platform/rtl/Classes.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class TClientDataSet;
class TForm;

// Class-level operations of decorators: the component class a decorator serves.
class TObjectDecoratorMeta : public TComponentMeta {
public:
    using TComponentMeta::TComponentMeta;
    virtual TClass ServedClass() const = 0;
};

template <class Self> class TObjectDecoratorMetaOf : public TMetaClassOf<Self, TObjectDecoratorMeta> {
public:
    using TMetaClassOf<Self, TObjectDecoratorMeta>::TMetaClassOf;
    TComponent* Create(TComponent* owner) const override {
        if constexpr (std::is_constructible_v<Self, TComponent*> && !std::is_abstract_v<Self>)
            return new Self(owner);
        else
            throw EAbstractError(Format("Cannot create an instance of %s", this->ClassName()));
    }
    TClass ServedClass() const override { return Self::ServedClass(); }
};

class TObjectDecorator : public TComponent {
    QX_CLASS(TObjectDecorator, TComponent)
public:
    template <class S> using MetaOf = TObjectDecoratorMetaOf<S>;
    explicit TObjectDecorator(TComponent* owner = nullptr) : TComponent(owner) {}
    // Adjusts component; context is the component under which the decoration happens.
    virtual void Apply(TComponent* component, TComponent* context) = 0;
    // Every decoration arrives here. Datasets and fields are no components in this program; a
    // decorator serving them overrides this. The default hands components on to Apply.
    virtual void ApplyObject(TObject* object, TComponent* context);
    static TClass ServedClass() { RaiseAbstractError(); }
};

class TObjectDecoratorManager : public TComponent {
    QX_CLASS(TObjectDecoratorManager, TComponent)
public:
    explicit TObjectDecoratorManager(TComponent* owner = nullptr);
    ~TObjectDecoratorManager() override;

    bool Active() const { return active_; }
    // Chooses and applies the decorator for one component: an exact class name before an
    // ancestor's, a registered instance before a registered class. An object that is no component
    // is decorated under form; without one, only registered instances can serve it, since a
    // decorator made from a class needs a component to own it.
    void Decorate(TObject* object, TComponent* form);
    void RememberForm(TForm* form);
    TForm* LastDecoratedForm() const { return lastForm_; }

    // The manager owns a registered instance; a registered class is made per decoration, owned by
    // the component it decorates under.
    void RegisterDecorator(const std::string& componentClassName, std::unique_ptr<TObjectDecorator> decorator);
    void RegisterDecoratorClass(const std::string& componentClassName, TClass decoratorClass);

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    // Sorted by class name without regard to case.
    std::vector<std::pair<std::string, std::unique_ptr<TObjectDecorator>>> instances_;
    std::vector<std::pair<std::string, const TObjectDecoratorMeta*>> classes_;
    TForm* lastForm_ = nullptr;
    bool active_ = false;
};

// The single manager, made on the first call and freed by the unit's finalisation.
TObjectDecoratorManager& ObjectDecoratorManager();
// Decorates component and everything it owns, owned components first.
void DecorateComponentTree(TComponent* component);
// Decorates a dataset and the fields it owns, fields first, under context (the component the
// dataset lives in): the dataset's own tree, as DecorateComponentTree walks a component's.
void DecorateDataSet(TClientDataSet* dataSet, TComponent* context);

// Sets the short date format "dd/MM/yyyy" and an empty currency symbol; finalisation puts back
// what it found and frees the decorator manager.
void InitializeAppStyle();
void FinalizeAppStyle();
