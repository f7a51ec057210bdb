#pragma once
// What the program puts right before its framework starts, once its main window shows, and before
// it ends.

#include <string>

// A damaged registry store is set aside, so that the program starts with its defaults instead of
// failing at every start. Answers what the user must be told; empty when there is nothing.
std::string PrepareStart();

// Once the main window shows: the leftovers of export runs that ended without cleaning up are
// removed behind it, while the program answers.
void AfterMainWindowShown();

// The folders still being removed are finished under the wait box, which says so; the windows
// are painted meanwhile and what the user gives goes nowhere.
void BeforeProgramEnd();
