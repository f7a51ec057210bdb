#pragma once
// What the program puts right before its framework starts.

#include <string>

// A damaged registry store is set aside, so that the program starts with its defaults instead of
// failing at every start, and the leftovers of export runs that ended without cleaning up are
// removed. Answers what the user must be told; empty when there is nothing.
std::string PrepareStart();
