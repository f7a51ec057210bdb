/*
 * Checks the FTP listing-line parser and the file-mask matcher against tables of cases. Each
 * listing line either fails to parse or yields a name, size, modification date and folder flag.
 * Dates shown with a time instead of a year are resolved against a fixed "today", so the expected
 * years never drift with the clock. The mask table pairs a mask and a name with whether they
 * should match.
 */
#include "framework/FTP.Transfer.h"

#include "platform/rtl/DateUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(FTPTransfer, ParsesListingLines) {
    // A case fills in the expected fields only when parsed is true; rows with parsed false keep
    // the defaults, and the loop skips them.
    struct TCase {
        const char* line;
        bool parsed;
        const char* name = "";
        int64_t size = 0;
        int year = 0, month = 0, day = 0;
        bool folder = false;
    };
    const TCase cases[] = {
        {"-rw-r--r--   1 owner    group        1024 Mar 03  2008 my file.gbk", true, "my file.gbk", 1024,
         2008, 3, 3, false},
        {"-rw-r--r-- 1 owner group 12 Mar 3 2008 two  blanks .fdb\r\n", true, "two  blanks .fdb", 12, 2008, 3,
         3, false},
        {"-rw-r--r-- 1 owner group 12 Mar 3 2008  leading", true, " leading", 12, 2008, 3, 3, false},
        // No group column.
        {"-rw-r--r-- 1 owner 77 Jul 4 2001 x", true, "x", 77, 2001, 7, 4, false},
        // A time instead of the year: the latest such date up to today (15 Jun 2026).
        {"-rw-r--r-- 1 o g 5 Dec 31 23:59 late.txt", true, "late.txt", 5, 2025, 12, 31, false},
        {"-rw-r--r-- 1 o g 5 jan 05 10:00 early.txt", true, "early.txt", 5, 2026, 1, 5, false},
        {"-rw-r--r-- 1 o g 5 Jun 15 10:00 today.txt", true, "today.txt", 5, 2026, 6, 15, false},
        {"drwxr-xr-x 2 o g 4096 Jan 02 2010 sub dir", true, "sub dir", 4096, 2010, 1, 2, true},
        {"lrwxrwxrwx 1 o g 7 Jan 02 2010 link -> target", true, "link", 7, 2010, 1, 2, false},
        {"-rw-r--r-- 1 o g 9000000000 Jan 02 2010 big.fdb", true, "big.fdb", 9000000000LL, 2010, 1, 2, false},
        {"03-03-08  02:05PM                 1024 my file.gbk", true, "my file.gbk", 1024, 2008, 3, 3, false},
        {"12-31-99  11:00AM       <DIR>          old dir", true, "old dir", 0, 1999, 12, 31, true},
        {"01-15-2010  14:05   2048 x.fdb", true, "x.fdb", 2048, 2010, 1, 15, false},
        {"total 12", false},
        {"", false},
        {"drwxr-xr-x 2 o g 4096 Jan 02 2010 .", false},
        {"drwxr-xr-x 2 o g 4096 Jan 02 2010 ..", false},
        {"-rw-r--r-- 1 o g 12 Feb 30 2008 bad-date", false},
        {"02-30-08  02:05PM  1024 bad-date", false},
        {"-rw-r--r-- 1 o g many Mar 03 2008 x", false},
        {"-rw-r--r-- 1 o g 123456789012345678901234 Mar 03 2008 x", false},
        {"-rw-r--r-- 1 o g 12 Mar 03 2008", false},
        {"03-03-08  02:05PM  1024", false},
        {"03-03-08 soon 1024 x", false},
        {"random words here", false},
    };
    // With today fixed at 15 Jun 2026, "Dec 31 23:59" lands in 2025 because 31 Dec 2026 would come
    // after today, while "Jun 15" stays in 2026 because a date equal to today still counts.
    const TDateTime today = EncodeDate(2026, 6, 15);
    for (const TCase& c : cases) {
        TFTPListEntry entry;
        // ASSERT ends the test at the first line whose parse result differs, before the fields of
        // an entry in an unknown state are compared.
        ASSERT_EQ(ParseFTPListLine(c.line, today, entry), c.parsed) << c.line;
        if (!c.parsed)
            continue;
        EXPECT_EQ(entry.Name, c.name) << c.line;
        EXPECT_EQ(entry.Size, c.size) << c.line;
        // The expected value is a bare date, so the time from a year-less listing such as "10:00"
        // must not be kept in Modified.
        EXPECT_EQ(entry.Modified, EncodeDate(c.year, c.month, c.day)) << c.line;
        EXPECT_EQ(entry.IsFolder, c.folder) << c.line;
    }
}

TEST(FTPTransfer, MatchesMasks) {
    struct TCase {
        const char* mask;
        const char* name;
        bool matches;
    };
    // These cases show that matching ignores case ("*.FDB" takes "a.fdb"), an empty mask takes any
    // name, "*.*" takes a name with no dot, "*" takes the empty name, and each "?" stands for
    // exactly one character.
    const TCase cases[] = {
        {"*.*", "noext", true},
        {"", "x", true},
        {"*.FDB", "a.fdb", true},
        {"*.fdb", "a.gbk", false},
        {"*.fdb", "a.fdb.gbk", false},
        {"ACC-????.FDB", "acc-0001.fdb", true},
        {"ACC-????.FDB", "acc-001.fdb", false},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},
        {"*", "", true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FTPMaskMatches(c.mask, c.name), c.matches) << c.mask << " / " << c.name;
}

} // namespace
