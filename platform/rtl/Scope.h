#pragma once
// Scope helpers: a step that runs however a scope ends, and a deleter for C library handles.

#include <utility>

// Runs the given step when the scope ends, by return or by exception:
//   TScopeExit reset([&] { busy = false; });
template <class F> class TScopeExit {
public:
    explicit TScopeExit(F step) : step_(std::move(step)) {}
    ~TScopeExit() { step_(); }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;

private:
    F step_;
};

// Frees a C library's handle through its own function, for std::unique_ptr:
//   std::unique_ptr<sqlite3_stmt, TCDeleter<sqlite3_finalize>> stmt;
template <auto Free> struct TCDeleter {
    template <class T> void operator()(T* handle) const { (void)Free(handle); }
};
