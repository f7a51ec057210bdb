#pragma once
// Application style: the program-wide format defaults set before the main window exists.

// Sets the short date format "dd/MM/yyyy" and an empty currency symbol; finalisation puts back
// what it found.
void InitializeAppStyle();
void FinalizeAppStyle();
