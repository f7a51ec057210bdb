/*
 * Checks the pure helpers behind the customer and supplier masters window: which module counts as
 * customers, the window colour and status caption, the quoted status and code lists, the condition
 * built from the ticked filters, and the per-record XML file name. Each test is table-driven, and
 * SCOPED_TRACE or a streamed value names the row that failed.
 */
#include "workbench/windows/fmMaintainARAPState.h"

#include "platform/rtl/DateUtils.h"

#include <gtest/gtest.h>

namespace {

// Module names are compared exactly, case included, so only "AR_Customer" gets the customer colour
// and caption.
TEST(MastersWindowLook, ColourAndStatusLabelByModule) {
    struct TCase {
        const char* module;
        bool customers;
        uint32_t colour;
        const char* caption;
    } cases[] = {
        {"AR_Customer", true, 16644332u, "Customer Status :-"},
        {"AP_Supplier", false, 14674943u, "Supplier Status :-"},
        // Anything but the customer module is treated as suppliers.
        {"ar_customer", false, 14674943u, "Supplier Status :-"},
        {"", false, 14674943u, "Supplier Status :-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        EXPECT_EQ(IsCustomerMasters(c.module), c.customers);
        EXPECT_EQ(MastersWindowColor(c.module), c.colour);
        EXPECT_EQ(MastersStatusCaption(c.module), c.caption);
    }
    // Blue-green-red: red 236, green 248, blue 253 and red 255, green 235, blue 223.
    EXPECT_EQ(MastersWindowColor("AR_Customer"), (253u << 16) | (248u << 8) | 236u);
    EXPECT_EQ(MastersWindowColor("AP_Supplier"), (223u << 16) | (235u << 8) | 255u);
}

// Letters always come out in the fixed order A, P, N, S, I, each single-quoted and comma-joined
// with no blanks. A value-initialised tick set has only Active on, which gives "'A'"; with all
// five off the list is empty.
TEST(MastersWindowStatus, TickedLettersInFixedOrder) {
    struct TCase {
        TMasterStatusTicks ticks;
        const char* list;
    } cases[] = {
        {{}, "'A'"},
        {{false, false, false, false, false}, ""},
        {{true, true, true, true, true}, "'A','P','N','S','I'"},
        {{false, true, false, false, true}, "'P','I'"},
        {{false, false, true, true, false}, "'N','S'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatusList(c.ticks), c.list);
}

// Key lines are split on CRLF, a trailing CRLF adds no empty code, and blanks inside a code are
// kept, so " 1 " stays " 1 ". Each embedded quote is doubled: O'Brien becomes 'O''Brien', and the
// code made of two quotes becomes six quotes in all.
TEST(MastersWindowCondition, CodeListsAreQuotedSoNoCodeEndsItsLiteral) {
    struct TCase {
        const char* keyLines;
        const char* list;
    } cases[] = {
        {"", ""},
        {"A1\r\n", "'A1'"},
        {"A1\r\nA2\r\n", "'A1','A2'"},
        {"O'Brien\r\n", "'O''Brien'"},
        {"X') OR 1=1 --\r\n", "'X'') OR 1=1 --'"},
        {"''\r\n", "''''''"},
        {"300-A/0002\r\n 1 \r\n", "'300-A/0002',' 1 '"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodeList(c.keyLines), c.list) << c.keyLines;
}

// Fragments follow "0=0" in a fixed order: the date range, then Company as Code, Agent, Area,
// Currency as CurrencyCode, Terms as CreditTerm, CompanyCategory, and Status last. A filter adds
// its fragment only when ticked, and its parentheses hold what CodeList gives, even when that is
// empty.
TEST(MastersWindowCondition, FragmentsOfTheTickedFiltersInOrder) {
    const TDateTime jan1 = EncodeDate(2026, 1, 1), mar31 = EncodeDate(2026, 3, 31);
    // Starts from the defaults but clears Active, so no status fragment appears and each case adds
    // only what it sets.
    auto none = [] {
        TMasterConditionInput in;
        in.Status.Active = false;
        return in;
    };
    TMasterConditionInput example = TMasterConditionInput{};
    example.Agent = {true, "A1\r\nA2\r\n"};

    TMasterConditionInput every = none();
    every.SelectDate = true;
    every.DateFrom = jan1;
    every.DateTo = mar31;
    every.Company = {true, "300-C0001\r\n"};
    every.Agent = {true, "AG\r\n"};
    every.Area = {true, "NORTH\r\n"};
    every.Currency = {true, "USD\r\nEUR\r\n"};
    every.Terms = {true, "30 Days\r\n"};
    every.CompanyCategory = {true, "GOVT\r\n"};
    every.Status.Prospect = true;

    TMasterConditionInput emptyTicked = none();
    emptyTicked.Area = {true, ""};

    TMasterConditionInput unticked = none();
    unticked.Agent = {false, "A1\r\n"};
    unticked.SelectDate = false;
    unticked.DateFrom = jan1;
    unticked.DateTo = mar31;

    TMasterConditionInput fromOnly = none(), toOnly = none(), bothCleared = none();
    fromOnly.SelectDate = toOnly.SelectDate = bothCleared.SelectDate = true;
    fromOnly.DateFrom = jan1;
    toOnly.DateTo = mar31;

    TMasterConditionInput hostile = none();
    hostile.Company = {true, "C1') OR ('1'='1\r\n"};

    TMasterConditionInput allStatus = none();
    allStatus.Status = {true, true, true, true, true};

    // The date fragment ends with a blank, so the next " AND" follows two blanks. A cleared end
    // leaves only >= or <=, and with both ends cleared there is no date fragment even though
    // SelectDate is ticked. Status is written "IN(" with no blank, while the code filters use "IN
    // (".
    struct TCase {
        const char* name;
        TMasterConditionInput in;
        const char* condition;
    } cases[] = {
        {"example", example, "0=0 AND Agent IN ('A1','A2') AND Status IN('A')"},
        {"nothing", none(), "0=0"},
        {"defaults", TMasterConditionInput{}, "0=0 AND Status IN('A')"},
        {"every", every,
         "0=0 AND CreationDate BETWEEN '01 Jan 2026' AND '31 Mar 2026'  AND Code IN ('300-C0001')"
         " AND Agent IN ('AG') AND Area IN ('NORTH') AND CurrencyCode IN ('USD','EUR')"
         " AND CreditTerm IN ('30 Days') AND CompanyCategory IN ('GOVT') AND Status IN('P')"},
        {"ticked, nothing chosen", emptyTicked, "0=0 AND Area IN ()"},
        {"unticked", unticked, "0=0"},
        {"from only", fromOnly, "0=0 AND CreationDate >= '01 Jan 2026' "},
        {"to only", toOnly, "0=0 AND CreationDate <= '31 Mar 2026' "},
        {"both cleared", bothCleared, "0=0"},
        {"hostile code", hostile, "0=0 AND Code IN ('C1'') OR (''1''=''1')"},
        {"all status", allStatus, "0=0 AND Status IN('A','P','N','S','I')"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildMastersCondition(c.in), c.condition) << c.name;
}

// The name is the module, the code and "xml" joined by dots, so an empty code leaves two dots side
// by side.
TEST(MastersWindowFiles, ModuleCodeAndXml) {
    struct TCase {
        const char* module;
        const char* code;
        const char* name;
    } cases[] = {
        {"AR_Customer", "300-C0001", "AR_Customer.300-C0001.xml"},
        {"AP_Supplier", "400-S0001", "AP_Supplier.400-S0001.xml"},
        // Cleaning is the export's business: the name keeps what the code holds.
        {"AR_Customer", "300-A/0002", "AR_Customer.300-A/0002.xml"},
        {"AP_Supplier", "", "AP_Supplier..xml"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MasterFileName(c.module, c.code), c.name);
}

} // namespace
