/*
 * Start-up and shut-down hooks for the unit; both do nothing.
 */
#include "framework/ClassesEx.h"

void InitializeClassesEx() {}
void FinalizeClassesEx() {}
