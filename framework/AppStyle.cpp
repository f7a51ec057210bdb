/*
 * Sets the application's date and currency formats and runs a decorator manager that applies style
 * objects to components and fields. InitializeAppStyle saves the earlier format settings once;
 * FinalizeAppStyle destroys the manager and then restores those settings. The manager, created
 * lazily by ObjectDecoratorManager, keeps two case-insensitively sorted lists: decorator
 * instances, and decorator classes that make a new decorator for each use. DecorateComponentTree
 * decorates a component's children depth first and then the component itself, and it remembers the
 * last form done so that form is not walked twice in a row. DecorateDataSet decorates the fields
 * before the data set.
 */
#include "framework/AppStyle.h"

#include "platform/data/DBClient.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Forms.h"

#include <algorithm>
#include <optional>
#include <string>

namespace {

std::unique_ptr<TObjectDecoratorManager>& Manager() {
    static std::unique_ptr<TObjectDecoratorManager> manager;
    return manager;
}

// Matches names regardless of letter case and returns the first hit.
template <class List> auto FindByName(List& list, const std::string& name) {
    return std::find_if(list.begin(), list.end(), [&](const auto& e) { return SameText(e.first, name); });
}

template <class List, class Item> void InsertSorted(List& list, Item item) {
    // Example: inserting "TButton" into {"TEdit", "TLabel"} puts it first; the order ignores
    // letter case.
    auto at = std::upper_bound(list.begin(), list.end(), item,
                               [](const auto& a, const auto& b) { return CompareText(a.first, b.first) < 0; });
    list.insert(at, std::move(item));
}

struct TSavedFormats {
    std::string shortDateFormat, currencyString;
};
// Set only once, so a second InitializeAppStyle cannot overwrite the originals with this unit's
// own formats.
std::optional<TSavedFormats> gSaved;

} // namespace

void InitializeAppStyle() {
    if (!gSaved)
        gSaved = TSavedFormats{FormatSettings.ShortDateFormat, FormatSettings.CurrencyString};
    // Day, month and a four-digit year, separated by slashes.
    FormatSettings.ShortDateFormat = "dd/MM/yyyy";
    FormatSettings.CurrencyString = "";
}

// ---- decorators

void TObjectDecorator::ApplyObject(TObject* object, TComponent* context) {
    // Objects that are not components are ignored.
    if (auto* component = dynamic_cast<TComponent*>(object))
        Apply(component, context);
}

TObjectDecoratorManager::TObjectDecoratorManager(TComponent* owner) : TComponent(owner), active_(true) {}

TObjectDecoratorManager::~TObjectDecoratorManager() {
    // Destroys the decorators in reverse name order.
    while (!instances_.empty())
        instances_.pop_back();
    if (lastForm_)
        RemoveFreeNotification(lastForm_);
}

void TObjectDecoratorManager::RegisterDecorator(const std::string& componentClassName,
                                                std::unique_ptr<TObjectDecorator> decorator) {
    if (!decorator)
        throw Exception("No decorator given for " + componentClassName);
    // Names clash regardless of letter case, so "TEdit" and "tedit" count as the same. A name may
    // still appear in both lists.
    if (FindByName(instances_, componentClassName) != instances_.end())
        throw Exception(Format("class %s already registered.", componentClassName));
    InsertSorted(instances_, std::make_pair(componentClassName, std::move(decorator)));
}

void TObjectDecoratorManager::RegisterDecoratorClass(const std::string& componentClassName, TClass decoratorClass) {
    auto meta = dynamic_cast<const TObjectDecoratorMeta*>(decoratorClass);
    if (!meta)
        RaiseInvalidCast();
    if (FindByName(classes_, componentClassName) != classes_.end())
        throw Exception(Format("class %s already registered.", componentClassName));
    InsertSorted(classes_, std::make_pair(componentClassName, meta));
}

void TObjectDecoratorManager::Decorate(TObject* object, TComponent* form) {
    if (!active_ || !object)
        return;
    // The form, if given, is the context; otherwise the object itself is used when it is a
    // component. A field decorated with no form has no context.
    TComponent* context = form ? form : dynamic_cast<TComponent*>(object);
    auto applyClass = [&](const TObjectDecoratorMeta* meta) {
        if (!context)
            return;
        // Each use creates a fresh decorator with the context.
        auto* decorator = static_cast<TObjectDecorator*>(meta->Create(context));
        decorator->ApplyObject(object, context);
    };
    std::string name = object->ClassName();
    // An exact class-name match is tried first, instances before classes.
    if (auto it = FindByName(instances_, name); it != instances_.end()) {
        it->second->ApplyObject(object, context);
        return;
    }
    if (auto it = FindByName(classes_, name); it != classes_.end()) {
        applyClass(it->second);
        return;
    }
    // The inheritance scan goes in name order, so the first served class the object inherits from
    // wins, not the closest one.
    for (auto& [served, decorator] : instances_) {
        auto meta = static_cast<const TObjectDecoratorMeta*>(decorator->ClassType());
        if (object->InheritsFrom(meta->ServedClass())) {
            decorator->ApplyObject(object, context);
            return;
        }
    }
    for (auto& [served, meta] : classes_)
        if (object->InheritsFrom(meta->ServedClass())) {
            applyClass(meta);
            return;
        }
}

void TObjectDecoratorManager::RememberForm(TForm* form) {
    if (form == lastForm_)
        return;
    if (lastForm_)
        RemoveFreeNotification(lastForm_);
    lastForm_ = form;
    if (form)
        FreeNotification(form);
}

void TObjectDecoratorManager::Notification(TComponent* component, TOperation operation) {
    // The base class sees the notification first.
    TComponent::Notification(component, operation);
    if (operation == opRemove && lastForm_ && component == static_cast<TComponent*>(lastForm_))
        lastForm_ = nullptr;
}

TObjectDecoratorManager& ObjectDecoratorManager() {
    if (!Manager())
        Manager() = std::make_unique<TObjectDecoratorManager>();
    return *Manager();
}

void DecorateComponentTree(TComponent* component) {
    TObjectDecoratorManager& manager = ObjectDecoratorManager();
    if (!manager.Active() || !component)
        return;
    auto* form = dynamic_cast<TForm*>(component);
    // Only the most recently decorated form is skipped: the sequence A, A skips the second walk,
    // while A, B, A walks A again.
    if (form && form == manager.LastDecoratedForm())
        return;
    int count = component->ComponentCount();
    // Decorators made for this tree join it as it is walked; only what stood there at the start counts.
    for (int i = 0; i < count && i < component->ComponentCount(); ++i)
        DecorateComponentTree(component->Components(i));
    // The component is decorated after its children.
    manager.Decorate(component, nullptr);
    if (form)
        manager.RememberForm(form);
}

void DecorateDataSet(TClientDataSet* dataSet, TComponent* context) {
    TObjectDecoratorManager& manager = ObjectDecoratorManager();
    if (!manager.Active() || !dataSet)
        return;
    // Each field and then the data set get the same context.
    for (int i = 0; i < dataSet->FieldCount(); ++i)
        manager.Decorate(dataSet->Fields(i), context);
    manager.Decorate(dataSet, context);
}

void FinalizeAppStyle() {
    // The manager is destroyed before the formats are restored. Without a saved record, the
    // formats are left untouched.
    Manager().reset();
    if (!gSaved)
        return;
    FormatSettings.ShortDateFormat = gSaved->shortDateFormat;
    FormatSettings.CurrencyString = gSaved->currencyString;
    // Clearing the record lets a later InitializeAppStyle save the current settings afresh.
    gSaved.reset();
}
