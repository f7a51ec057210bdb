#pragma once
// Date-time serials (days since 30 Dec 1899, the fraction being the time of day), their parts,
// formatting and parsing by the format settings.

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What an empty date edit holds: a serial before the first representable day.
inline constexpr TDateTime NullDate = -700000.0;
// 1 Jan 0001 and the last millisecond of 31 Dec 9999.
inline constexpr TDateTime MinDateTime = -693593.0;
inline constexpr TDateTime MaxDateTime = 2958465.99999999;

inline constexpr int HoursPerDay = 24;
inline constexpr int MinsPerDay = 24 * 60;
inline constexpr int SecsPerDay = 24 * 60 * 60;
inline constexpr int64_t MSecsPerDay = 24LL * 60 * 60 * 1000;

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);

// Raise EConvertError ("Invalid argument to date encode" / "... time encode") on invalid parts.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time);

// The integer part is the day, the fraction's magnitude the time (so -1.25 is 29 Dec 1899 06:00).
// A serial outside 1 Jan 0001 .. 31 Dec 9999 decodes to zeros, as the platform does.
void DecodeDate(TDateTime date, int& year, int& month, int& day);
void DecodeTime(TDateTime time, int& hour, int& min, int& sec, int& msec);
void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& min, int& sec, int& msec);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime date);

TDateTime Date();
TDateTime Time();
TDateTime Now();
// Pins the clock that Now, Date and Time read (tests that check a time stamp); nullopt gives the
// system clock back.
void SetFixedNow(std::optional<TDateTime> now);

TDateTime DateOf(TDateTime dt);
TDateTime TimeOf(TDateTime dt);
int YearOf(TDateTime dt);
int MonthOf(TDateTime dt);
int DayOf(TDateTime dt);
TDateTime IncDay(TDateTime dt, int days = 1);
TDateTime IncHour(TDateTime dt, int64_t hours = 1);
TDateTime IncMinute(TDateTime dt, int64_t minutes = 1);
TDateTime IncSecond(TDateTime dt, int64_t seconds = 1);
// Keeps the time of day; a day past the new month's end becomes its last day.
TDateTime IncMonth(TDateTime dt, int months = 1);
TDateTime IncYear(TDateTime dt, int years = 1);
TDateTime StartOfTheMonth(TDateTime dt);
TDateTime EndOfTheMonth(TDateTime dt);
TDateTime StartOfTheYear(TDateTime dt);
TDateTime EndOfTheYear(TDateTime dt);

// The platform's format letters, case-insensitive: c, d..dddddd, m..mmmm (minutes right after
// an hour), yy/yyyy, h/hh, n/nn, s/ss, z/zzz, t/tt, am/pm, a/p, ampm, "/" and ":" for the
// separators, and literals in single or double quotes. An empty format means "c".
std::string FormatDateTime(std::string_view format, TDateTime dt,
                           const TFormatSettings& settings = FormatSettings);
std::string DateToStr(TDateTime d, const TFormatSettings& settings = FormatSettings);
std::string TimeToStr(TDateTime t, const TFormatSettings& settings = FormatSettings);
std::string DateTimeToStr(TDateTime dt, const TFormatSettings& settings = FormatSettings);

// Read numbers in the order of the short date format, separated by the date separator; a
// missing year is the current one and a two-digit year falls in the century window.
TDateTime StrToDate(std::string_view s, const TFormatSettings& settings = FormatSettings);
bool TryStrToDate(std::string_view s, TDateTime& value, const TFormatSettings& settings = FormatSettings);
TDateTime StrToDateDef(std::string_view s, TDateTime defaultValue,
                       const TFormatSettings& settings = FormatSettings);
// A date as a user types it into a date edit: the day and the month of one or two digits, then the
// year of four digits or of two (in the hundred years that begin fifty years before today's year),
// with "/", "-" or "." between them. What is left off at the end (the year, or the month and the
// year) is today's. Nothing when the text is no such date or names a day that does not exist.
std::optional<TDateTime> ReadTypedDate(std::string_view text, TDateTime today);
TDateTime StrToTime(std::string_view s, const TFormatSettings& settings = FormatSettings);
bool TryStrToTime(std::string_view s, TDateTime& value, const TFormatSettings& settings = FormatSettings);
TDateTime StrToDateTime(std::string_view s, const TFormatSettings& settings = FormatSettings);
bool TryStrToDateTime(std::string_view s, TDateTime& value, const TFormatSettings& settings = FormatSettings);
