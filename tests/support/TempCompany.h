#pragma once
// A demo company made in a temporary folder, for tests that talk to the stand-in host.

#include "host/Host.DemoCompany.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

// The company file is made once; tests that change it work on a copy of their own (FreshCopy), so
// a suite pays for making the company only once.
class TTempCompany {
public:
    explicit TTempCompany(const TDemoCompanyOptions& options, std::string_view prefix = "qx-company")
        : folder_(prefix), path_(folder_ / "company.db") {
        TDemoCompany::Create(path_, options);
    }

    const std::string& Path() const { return path_; }
    const TTempFolder& Folder() const { return folder_; }

    // A copy of the company named after the running test, replacing the copy an earlier run left.
    std::string FreshCopy() const {
        const std::string copy =
            folder_ / (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".db");
        std::filesystem::copy_file(path_, copy, std::filesystem::copy_options::overwrite_existing);
        return copy;
    }

private:
    TTempFolder folder_;
    std::string path_;
};
