#pragma once
// The demo company: realistic masters and documents of every family over one year, the same for
// the same seed, size and year.

#include <cstdint>
#include <string>

struct TDemoCompanyOptions {
    uint64_t seed = 1;
    int documents = 600; // spread over every document family; at most 1000000
    int year = 0;        // 0: the current year
};

class TDemoCompany {
public:
    // Writes a new company file at path. It is built beside the target and renamed into place,
    // so a failure never leaves a half-made company behind. Raises when path exists.
    static void Create(const std::string& path, const TDemoCompanyOptions& options);
    // The demo company's file for the settings, made on first use.
    static std::string EnsureDefault(uint64_t seed, int documents);
};
