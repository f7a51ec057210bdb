/*
 * Holds one name-to-class catalog made on first use; finalisation drops it, and a later Catalog()
 * call makes a fresh, empty one.
 */
#include "framework/Classes.Factory.h"

namespace {

IPtr<ICatalog_Class> gCatalog;

} // namespace

int32_t TClassFactory::Register(const std::string& name, TClass cls) {
    return Catalog()->Add(name, cls);
}

IPtr<ICatalog_Class> TClassFactory::Catalog() {
    if (!gCatalog)
        gCatalog = MakeAs<ICatalog_Class, TCatalog_Class>();
    return gCatalog;
}

void InitializeClassesFactory() {}

void FinalizeClassesFactory() {
    gCatalog = nullptr;
}
