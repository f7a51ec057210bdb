/*
 * Tests the main window helpers. They cover the company profile as a delimited line, the window
 * caption, reading the profile from a dataset, choosing the profile table by edition, the build
 * number gate and its message, parsing the working date and the warning blink timer. Apart from
 * the blink struct, which keeps its own tick state, each helper is a function checked against
 * literal results.
 */
#include "workbench/windows/fmMainState.h"

#include "platform/data/DBClient.h"
#include "platform/rtl/DateUtils.h"
#include "workbench/Workbench.Definitions.h"

#include <gtest/gtest.h>

namespace {

// A field is quoted when it holds a space, semicolon, quote or tab, and quotes inside it are
// doubled. Empty fields stay bare, so two empties give ";".
TEST(MainWindowState, ProfileLineQuotesWhatTheDelimitedTextMust) {
    struct TCase {
        TCompanyProfile profile;
        std::string line;
    } cases[] = {
        {{"ACME", "HQ"}, "ACME;HQ"},
        {{"ACME TRADING", "HQ"}, "\"ACME TRADING\";HQ"},
        {{"ACME TRADING", ""}, "\"ACME TRADING\";"},
        {{"A;B", "say \"hi\""}, "\"A;B\";\"say \"\"hi\"\"\""},
        {{"Tab\tCo", "x"}, "\"Tab\tCo\";x"},
        {{"", ""}, ";"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildProfileLine(c.profile), c.line) << c.profile.CompanyName;
}

// The remark bracket stays even when the remark is empty.
TEST(MainWindowState, CaptionJoinsTitleCompanyAndRemark) {
    EXPECT_EQ(BuildMainCaption("Quorvel Export V5", {"ACME TRADING", "HQ"}),
              "Quorvel Export V5 - ACME TRADING [Remark: HQ]");
    EXPECT_EQ(BuildMainCaption("Quorvel Export V5", {"ACME", ""}), "Quorvel Export V5 - ACME [Remark: ]");
}

// A row without Remark reads it as "". A dataset with neither fields nor rows gives an empty
// company name instead of failing.
TEST(MainWindowState, NullProfileFieldsReadAsEmptyText) {
    TClientDataSet profile;
    profile.SetXMLData(
        R"(<?xml version="1.0" standalone="yes"?><DATAPACKET Version="2.0"><METADATA><FIELDS>)"
        R"(<FIELD attrname="CompanyName" fieldtype="string" WIDTH="100"/>)"
        R"(<FIELD attrname="Remark" fieldtype="string" WIDTH="200"/>)"
        R"(</FIELDS><PARAMS/></METADATA><ROWDATA><ROW CompanyName="ACME TRADING"/></ROWDATA></DATAPACKET>)");
    TCompanyProfile p = TCompanyProfile::FromDataSet(profile);
    EXPECT_EQ(p.CompanyName, "ACME TRADING");
    EXPECT_EQ(p.Remark, "");
    EXPECT_EQ(BuildProfileLine(p), "\"ACME TRADING\";");

    TClientDataSet empty;
    EXPECT_EQ(TCompanyProfile::FromDataSet(empty).CompanyName, "");
}

// The match is exact and case-sensitive. Only that one name picks SY_PROFILE; lower case, another
// edition or an empty name pick PROFILE.
TEST(MainWindowState, ProfileQueryByExactEdition) {
    EXPECT_EQ(ProfileQuery("QuorvelExportV5.exe"), "SELECT * FROM SY_PROFILE");
    EXPECT_EQ(ProfileQuery("quorvelexportv5.exe"), "SELECT * FROM PROFILE");
    EXPECT_EQ(ProfileQuery("QuorvelExportSE.exe"), "SELECT * FROM PROFILE");
    EXPECT_EQ(ProfileQuery(""), "SELECT * FROM PROFILE");
}

TEST(MainWindowState, GateMessageText) {
    // The given build number is placed into the text, and the \r and \t characters are kept
    // literally.
    EXPECT_EQ(BuildGateMessage(Variant(int32_t(439))),
              "       Your Quorvel Version is 439.\r\t  This function only available in \r"
              "Quorvel Version 3.5.88(440) and Above.");
}

// The gate opens at 440. Strings that parse as integers compare by value, 439.5 stays closed,
// non-numeric, null and unassigned values close it, and 64-bit integers work.
TEST(MainWindowState, BuildNumberGate) {
    struct TCase {
        Variant buildNo;
        bool open;
    } cases[] = {
        {Variant(int32_t(439)), false},   {Variant(int32_t(440)), true}, {Variant(int32_t(776)), true},
        {Variant(439.5), false},          {Variant("440"), true},        {Variant("439"), false},
        {Variant("abc"), false},          {Variant::Null(), false},      {Variant(), false},
        {Variant(int64_t(100000)), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildNoAtLeast(c.buildNo, 440), c.open) << VarToStr(c.buildNo);
}

// Text is read as day/month/year. On failure the call returns false and leaves the date untouched,
// as 31/02/2019 and 29/02/2023 show. Each case resets the date to its starting value first.
TEST(MainWindowState, WorkingDateTextThatDoesNotParseLeavesTheDate) {
    const TDateTime before = EncodeDate(2026, 12, 16);
    struct TCase {
        const char* text;
        bool ok;
        TDateTime expected;
    } cases[] = {
        {"01/03/2019", true, EncodeDate(2019, 3, 1)},
        {"29/02/2024", true, EncodeDate(2024, 2, 29)},
        {"31/02/2019", false, before},
        {"29/02/2023", false, before},
        {"abc", false, before},
        {"", false, before},
        {"13/13/2019", false, before},
    };
    for (const auto& c : cases) {
        TDateTime date = before;
        EXPECT_EQ(ParseWorkingDate(c.text, date), c.ok) << c.text;
        EXPECT_EQ(date, c.expected) << c.text;
    }
}

// Each of the first 60 ticks flips Visible and keeps the timer running. Tick 61 stops it and
// forces Visible on, and later ticks change nothing, so Ticks stays at 61.
TEST(MainWindowState, WarningBlinksSixtyTimesThenStaysShown) {
    TWarningBlink blink;
    int changes = 0;
    for (int tick = 1; tick <= 60; ++tick) {
        bool before = blink.Visible;
        blink.Tick();
        changes += blink.Visible != before;
        ASSERT_TRUE(blink.Running) << tick;
    }
    EXPECT_EQ(changes, 60);
    EXPECT_TRUE(blink.Visible); // an even number of flips
    blink.Visible = false;      // whatever it shows at the end, tick 61 leaves it shown
    blink.Tick();
    EXPECT_EQ(blink.Ticks, 61);
    EXPECT_FALSE(blink.Running);
    EXPECT_TRUE(blink.Visible);
    blink.Tick();
    EXPECT_EQ(blink.Ticks, 61);
}

} // namespace
