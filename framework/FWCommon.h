#pragma once
// Common framework values: the program's folder and the program-wide boolean words.

#include <string>

// The folder of the running executable, with its trailing "/".
std::string GetAppFolder();

// Sets the true words "True", "T", "Yes", "Y" and the false words "False", "F", "No", "N";
// finalisation puts back the words it found.
void InitializeFWCommon();
void FinalizeFWCommon();
