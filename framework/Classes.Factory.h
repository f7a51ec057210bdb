#pragma once
// The program-wide name-to-class catalog that units fill at start-up.

#include "framework/Catalog.h"

#include <cstdint>
#include <string>

class TClassFactory {
public:
    TClassFactory() = delete;
    // Adds to Catalog(); raises what ICatalog_Class::Add raises, leaving the first registration.
    static int32_t Register(const std::string& name, TClass cls);
    // Made on first call; released by FinalizeClassesFactory.
    static IPtr<ICatalog_Class> Catalog();
};

void InitializeClassesFactory();
void FinalizeClassesFactory();
