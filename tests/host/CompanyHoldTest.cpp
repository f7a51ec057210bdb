// The host's hold on the company against another program that takes the log away once the hold
// is lost: the host saves nothing more and says why, and the company stays sound.

#include "HostTestSupport.h"

#include "tests/support/OtherCompanyUser.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

namespace {

using TCompanyHold = THostFixture;

// The customer invoice with this key opened and marked, not yet saved.
void MarkInvoice(const TAutoObject& biz, const std::string& key) {
    biz.Get("Params").Call("Find", {"DocKey"}).Put("Value", key);
    biz.Call("Open");
    biz.Call("Edit");
    biz.Get("DataSets")
        .Call("Find", {"MainDataSet"})
        .Call("FindField", {"UDF_Exported"})
        .Put("AsString", "T");
}

std::string SaveError(const TAutoObject& biz) {
    try {
        biz.Call("Save");
    } catch (const std::exception& e) {
        return e.what();
    }
    return "saved";
}

TEST_F(TCompanyHold, ASaveAfterAnotherProgramTookTheLogAwayIsRefusedAndTheCompanyStaysSound) {
    struct TCase {
        const char* name;
        // A later program crashed and left a log of its own at the name, its change only there:
        // the host's close leaves that log be.
        const char* leftInItsLog;
    } cases[] = {
        {"log gone", nullptr},
        {"another program's log at its name", "LEFT IN ITS LOG"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string company = tempCompany_->FreshCopy();
        THostSettings settings;
        settings.companyDatabase = company;
        SetHostSettings(settings);
        std::string key;
        {
            TAutoObject biz = App().Get("BizObjects").Call("Find", {"AR_IV"});
            ASSERT_TRUE(std::filesystem::exists(company + "-wal"));
            // What a file dialog's look at the company did: its close ends this process's locks.
            const int fd = ::open(company.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            char start[16];
            EXPECT_EQ(::read(fd, start, sizeof start), 16);
            ::close(fd);
            // Finding the company unheld, the other program takes the log away as it closes.
            key = OtherProgramChangesAnInvoice(company, "CHANGED ELSEWHERE");
            ASSERT_FALSE(key.empty());
            ASSERT_FALSE(std::filesystem::exists(company + "-wal"));
            if (c.leftInItsLog) {
                OtherProgramChangesAnInvoiceAndDies(company, key, c.leftInItsLog);
                ASSERT_TRUE(std::filesystem::exists(company + "-wal"));
                ASSERT_TRUE(std::filesystem::exists(company + "-shm"));
            }
            const std::string refused =
                "Could not save to company database " + company +
                ": another program took the company's log away while this program had the company open. "
                "Nothing more is saved; open the company again.";
            MarkInvoice(biz, key);
            EXPECT_EQ(SaveError(biz), refused);
            // Nor the next one: the hold does not come back.
            MarkInvoice(biz, key);
            EXPECT_EQ(SaveError(biz), refused);
        }
        // The host has closed the company. The other programs' changes stand, and the refused mark
        // is nowhere.
        const TInvoiceSeen seen = OtherProgramReadsInvoice(company, key);
        EXPECT_EQ(seen.Check, "ok");
        EXPECT_EQ(seen.Description, c.leftInItsLog ? c.leftInItsLog : "CHANGED ELSEWHERE");
        EXPECT_NE(seen.Exported, "T");
    }
}

} // namespace
