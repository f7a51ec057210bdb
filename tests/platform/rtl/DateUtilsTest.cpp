/*
 * Checks the date serial functions: whole days counted from serial 0, with the time of day as the
 * fraction; conversion between serials and parts; calendar arithmetic; formatting by letter codes
 * under a TFormatSettings; and reading dates and times from text. Each test loops over a table of
 * cases, so a new case is one more row. The reading tests take today either from Date() or from a
 * fixed day passed in. Expectations that depend on the current year are therefore computed rather
 * than written out.
 */
#include "platform/rtl/DateUtils.h"

#include <gtest/gtest.h>

namespace {

// The rows pin serial 0 and the days next to it, a leap day, and the first and last days of the
// accepted year range 1 to 9999. Each row is checked in both directions, encode and decode.
TEST(DateSerialTest, EncodesAndDecodesAroundTheEpoch) {
    struct Case {
        int y, m, d;
        double serial;
    } cases[] = {
        {1899, 12, 30, 0},   {1899, 12, 31, 1},    {1900, 1, 1, 2},    {1899, 12, 29, -1},
        {2019, 1, 5, 43470}, {2000, 2, 29, 36585}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
    };
    for (const auto& c : cases) {
        // The serial is streamed into the failure message so a failing row can be told apart from
        // the others.
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.serial;
        int y, m, d;
        DecodeDate(c.serial, y, m, d);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(d, c.d);
    }
    // Negative serials keep the time as the fraction's magnitude.
    int y, m, d, h, n, s, z;
    // -1.25 decodes as day -1 plus a quarter day, which is 6 o'clock. Encoding goes the other way
    // by subtracting the time from the negative day: -1 - 0.25 = -1.25.
    DecodeDateTime(-1.25, y, m, d, h, n, s, z);
    EXPECT_EQ(d, 29);
    EXPECT_EQ(h, 6);
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
    // A time that rounds up to midnight belongs to the next day.
    DecodeDateTime(43470.9999999999, y, m, d, h, n, s, z);
    EXPECT_EQ(d, 6);
    EXPECT_EQ(h, 0);
    // The empty date lies outside the calendar and decodes to zeros.
    DecodeDate(NullDate, y, m, d);
    EXPECT_EQ(y + m + d, 0);
    // Weekdays are numbered so that Saturday is 7.
    EXPECT_EQ(DayOfWeek(EncodeDate(2019, 1, 5)), 7); // a Saturday
}

// Every row must throw EConvertError with this exact message. ADD_FAILURE records a row that
// returned normally but lets the loop go on. The rows cover a missing leap day, month 0 and 13,
// years outside 1 to 9999, day 31 of a 30-day month, and day 0.
TEST(DateSerialTest, RejectsInvalidParts) {
    struct Case {
        int y, m, d;
    } bad[] = {{2019, 2, 29}, {2019, 13, 1}, {2019, 0, 1}, {0, 1, 1},
               {10000, 1, 1}, {2019, 4, 31}, {2019, 1, 0}};
    for (const auto& c : bad) {
        try {
            EncodeDate(c.y, c.m, c.d);
            ADD_FAILURE() << c.y << "-" << c.m << "-" << c.d;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "Invalid argument to date encode");
        }
    }
    // Hours must be below 24, minutes below 60 and milliseconds below 1000; noon is half a day,
    // 0.5.
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
}

// IncMonth clamps the day to the end of the target month: the 31st plus one month gives the 28th,
// and minus two months gives the 30th. The time of day is carried along unchanged, and IncYear
// clamps a leap day the same way.
TEST(DateArithmeticTest, MovesByCalendarUnits) {
    TDateTime jan31 = EncodeDateTime(2019, 1, 31, 10, 30, 0, 0);
    EXPECT_DOUBLE_EQ(IncMonth(jan31), EncodeDateTime(2019, 2, 28, 10, 30, 0, 0));
    EXPECT_DOUBLE_EQ(IncMonth(jan31, -2), EncodeDateTime(2018, 11, 30, 10, 30, 0, 0));
    EXPECT_DOUBLE_EQ(IncYear(EncodeDate(2020, 2, 29)), EncodeDate(2021, 2, 28));
    EXPECT_DOUBLE_EQ(IncDay(jan31, 1), EncodeDateTime(2019, 2, 1, 10, 30, 0, 0));
    // Across the epoch into negative serials the time of day stays.
    EXPECT_DOUBLE_EQ(IncDay(0.25, -1), -1.25);
    EXPECT_DOUBLE_EQ(IncHour(-1.25, 24), 0.25);
    EXPECT_DOUBLE_EQ(IncMinute(EncodeDate(2019, 1, 1), -1), EncodeDateTime(2018, 12, 31, 23, 59, 0, 0));
    EXPECT_DOUBLE_EQ(StartOfTheMonth(jan31), EncodeDate(2019, 1, 1));
    // EndOfTheMonth lands on day 29 in a leap-year February.
    EXPECT_EQ(DayOf(EndOfTheMonth(EncodeDate(2020, 2, 3))), 29);
    // Now reads the clock, so only a lower bound can be checked. Date() has no time part, so
    // DateOf leaves it unchanged.
    EXPECT_GT(Now(), EncodeDate(2020, 1, 1));
    EXPECT_EQ(Date(), DateOf(Date()));
}

// The settings differ from the defaults so the source of each output is visible. '/' and ':' in a
// format print as DateSeparator '-' and TimeSeparator '.'. ddddd expands ShortDateFormat, t
// expands ShortTimeFormat, tt expands LongTimeFormat, c expands both, and an empty format acts as
// c.
TEST(FormatDateTimeTest, FormatsEachLetter) {
    TFormatSettings fs;
    fs.ShortDateFormat = "dd/MM/yyyy";
    fs.LongTimeFormat = "hh:nn:ss";
    fs.ShortTimeFormat = "h:nn";
    fs.DateSeparator = '-';
    fs.TimeSeparator = '.';
    // 45 milliseconds lets z and zzz show the unpadded and the padded form.
    TDateTime dt = EncodeDateTime(2019, 1, 5, 14, 7, 9, 45);
    struct Case {
        const char* format;
        const char* text;
    } cases[] = {
        {"d dd ddd dddd", "5 05 Sat Saturday"},
        {"m mm mmm mmmm", "1 01 Jan January"},
        {"yy yyyy", "19 2019"},
        {"h hh n nn s ss z zzz", "14 14 7 07 9 09 45 045"},
        {"hh:mm", "14.07"},       // m right after an hour is the minute
        {"hh 'h' mm", "14 h 07"}, // also across a literal
        {"mm/dd/yyyy", "01-05-2019"},
        {"ddddd", "05-01-2019"},
        {"t", "14.07"},
        {"tt", "14.07.09"},
        {"c", "05-01-2019 14.07.09"},
        {"", "05-01-2019 14.07.09"},
        {"h:nn am/pm", "2.07 pm"},
        {"h:nn AM/PM", "2.07 PM"},
        {"h a/p", "2 p"},
        {"hh ampm", "02 PM"},
        {"\"dd\" 'yyyy' dd", "dd yyyy 05"},
        {"'unclosed", "unclosed"},
        {"x#q", "x#q"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(c.format, dt, fs), c.text) << c.format;
    // With an am/pm marker, hours run on a 12-hour clock: hour 0 shows as 12 and hour 14 as 2.
    EXPECT_EQ(FormatDateTime("h am/pm", EncodeTime(0, 30, 0, 0), fs), "12 am");
    // c leaves out the time when the time part is zero.
    EXPECT_EQ(FormatDateTime("c", EncodeDate(2019, 1, 5), fs), "05-01-2019");
    // NullDate formats as all zeros rather than throwing.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", NullDate, fs), "00-00-0000");
    // A settings format that refers to itself does not recurse for ever.
    fs.ShortDateFormat = "ddddd";
    // Here "ddddd" expands to itself; the call only has to return.
    EXPECT_NO_THROW(FormatDateTime("c", dt, fs));
}

// The three settings give day-month-year, month-day-year and year-month-day orders; the last one
// also changes the separator.
TEST(StrToDateTest, ReadsByTheShortDateOrder) {
    TFormatSettings dmy;
    dmy.ShortDateFormat = "dd/MM/yyyy";
    TFormatSettings mdy;
    mdy.ShortDateFormat = "M/d/yyyy";
    TFormatSettings ymd;
    ymd.ShortDateFormat = "yyyy-mm-dd";
    ymd.DateSeparator = '-';
    // Rows that give no year take the current one, read here so the test does not depend on when
    // it runs.
    int year = YearOf(Date());
    struct Case {
        const TFormatSettings* fs;
        const char* text;
        bool ok;
        int y, m, d;
    } cases[] = {
        {&dmy, "05/01/2019", true, 2019, 1, 5},
        {&dmy, " 5/1/2019 ", true, 2019, 1, 5},
        {&mdy, "1/5/2019", true, 2019, 1, 5},
        {&ymd, "2019-01-05", true, 2019, 1, 5},
        {&dmy, "29/02/2020", true, 2020, 2, 29},
        {&dmy, "29/02/2019", false, 0, 0, 0},
        {&dmy, "32/01/2019", false, 0, 0, 0},
        {&dmy, "05/01", true, year, 1, 5},
        {&dmy, "05-01-2019", false, 0, 0, 0},
        {&dmy, "05/01/2019x", false, 0, 0, 0},
        {&dmy, "", false, 0, 0, 0},
        {&dmy, "5/", false, 0, 0, 0},
        {&dmy, "99999999999/1/2019", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // d starts at -1, a value no row expects, so a success that never wrote d still fails the
        // comparison.
        TDateTime d = -1;
        EXPECT_EQ(TryStrToDate(c.text, d, *c.fs), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(d, EncodeDate(c.y, c.m, c.d)) << c.text;
        }
    }
    // Two-digit years land within fifty years of now.
    int yy = (year + 10) % 100;
    EXPECT_EQ(YearOf(StrToDate(Format("1/1/%.2d", yy), dmy)), year + 10);
    yy = (year - 40) % 100;
    EXPECT_EQ(YearOf(StrToDate(Format("1/1/%.2d", yy), dmy)), year - 40);
    try {
        // 31 is no month, so StrToDate throws, and the message quotes the text.
        StrToDate("31/31/2019", dmy);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'31/31/2019' is not a valid date");
    }
}

// Today is fixed at day 20 of todayMonth in 2026, so completion and the two-digit window ignore
// the clock. Days and months take one or two digits, years two or four, and '/', '-' or '.' may
// separate them.
TEST(ReadTypedDateTest, ReadsWhatAUserTypesIntoADateEdit) {
    struct Case {
        const char* text;
        int y, m, d;        // y 0: refused
        // Most rows keep 3. The "31" row with 4 shows that completing from today fails when that
        // month has no such day.
        int todayMonth = 3; // today is the 20th of this month in 2026
    } cases[] = {
        {"31/12/2027", 2027, 12, 31},
        {"31-12-2026", 2026, 12, 31},
        {"31.12.2026", 2026, 12, 31},
        {"5/3/2026", 2026, 3, 5},
        {" 05/03/2026 ", 2026, 3, 5},
        {"29/02/2028", 2028, 2, 29},
        // Two-digit years: the hundred years from 1976.
        {"31/12/26", 2026, 12, 31},
        {"1/1/80", 1980, 1, 1},
        {"1/1/76", 1976, 1, 1},
        {"1/1/75", 2075, 1, 1},
        {"1/1/00", 2000, 1, 1},
        {"1/1/0050", 50, 1, 1}, // four digits stand as typed
        // A partial date is completed as today.
        {"9", 2026, 3, 9},
        {"9/", 2026, 3, 9},
        {"31/12", 2026, 12, 31},
        {"31/12/", 2026, 12, 31},
        {"31-1", 2026, 1, 31},
        // No such date, or no date at all.
        {"31/02/2026", 0, 0, 0},
        {"29/02/2027", 0, 0, 0},
        {"00/01/2026", 0, 0, 0},
        {"15/13/2026", 0, 0, 0},
        {"15/00/2026", 0, 0, 0},
        {"1/1/0000", 0, 0, 0},
        {"31", 2026, 3, 31},
        {"31", 0, 0, 0, 4}, // there is no 31 April
        {"31122026", 0, 0, 0},
        {"15/01/202", 0, 0, 0},
        {"1/1/2", 0, 0, 0},
        {"1/1/202", 0, 0, 0},
        {"1/1/20261", 0, 0, 0},
        {"123/1/2026", 0, 0, 0},
        {"1/123/2026", 0, 0, 0},
        {"15//2026", 0, 0, 0},
        {"/12/2026", 0, 0, 0},
        {"15/01/2026x", 0, 0, 0},
        {"15 01 2026", 0, 0, 0},
        {"1,1,2026", 0, 0, 0},
        {"", 0, 0, 0},
        {"99999999999/1/2026", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<TDateTime> read = ReadTypedDate(c.text, EncodeDate(2026, c.todayMonth, 20));
        if (c.y == 0) {
            // value_or(0) only feeds the failure message, showing what a wrongly accepted text
            // turned into.
            EXPECT_FALSE(read.has_value()) << DateToStr(read.value_or(0));
        } else {
            ASSERT_TRUE(read.has_value());
            EXPECT_EQ(*read, EncodeDate(c.y, c.m, c.d));
        }
    }
}

// Default settings read the day before the month and ':' between time parts. "14:07:09.5" is
// expected as 5 milliseconds, not half a second. An hour with no minutes is refused.
TEST(StrToDateTimeTest, ReadsDateAndTimeParts) {
    TFormatSettings fs;
    struct Case {
        const char* text;
        bool ok;
        TDateTime value;
    } cases[] = {
        {"05/01/2019 14:07:09", true, EncodeDateTime(2019, 1, 5, 14, 7, 9, 0)},
        {"05/01/2019 2:07 PM", true, EncodeDateTime(2019, 1, 5, 14, 7, 0, 0)},
        {"05/01/2019 12:00 am", true, EncodeDate(2019, 1, 5)},
        {"05/01/2019", true, EncodeDate(2019, 1, 5)},
        {"14:07", true, EncodeTime(14, 7, 0, 0)},
        {"14:07:09.5", true, EncodeTime(14, 7, 9, 5)},
        {"05/01/2019 25:00", false, 0},
        {"05/01/2019 14", false, 0},
        {"13:00 PM", false, 0},
        {"noon", false, 0},
    };
    for (const auto& c : cases) {
        TDateTime v = -1;
        EXPECT_EQ(TryStrToDateTime(c.text, v, fs), c.ok) << c.text;
        if (c.ok) {
            // The values are fractions of a day, so they are compared within a tolerance.
            EXPECT_NEAR(v, c.value, 1e-9) << c.text;
        }
    }
    // The round trip uses a date before serial 0, so a negative serial with a time part must
    // survive printing and reading.
    TDateTime back = StrToDateTime(DateTimeToStr(EncodeDateTime(1850, 6, 1, 8, 30, 15, 0), fs), fs);
    EXPECT_NEAR(back, EncodeDateTime(1850, 6, 1, 8, 30, 15, 0), 1e-9);
    EXPECT_THROW(StrToTime("x", fs), EConvertError);
}

} // namespace
