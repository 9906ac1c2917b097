#pragma once
// Day numbers: the statistics compare and count dates as the number of the
// day in the usual astronomical day count of the Gregorian calendar, in which
// 01.01.2000 is day 2451545. 0 stands for "no valid date".

#include <cstdint>
#include <string>
#include <string_view>

namespace vmconf::stats {

// Reads a date written DD.MM.YYYY by position: the day from characters 1-2,
// the month from 4-5, the year from 7 to the end (the separators are not
// checked, nor are day and month ranges: 30.02.1996 is 01.03.1996).
// Returns 0 for a year below 1583 or above 9999 (the latter would overflow
// the 32-bit day count and cannot be written back with four digits).
int32_t DateToDayNumber(std::string_view date);

// The date of a day number as DD.MM.YYYY.
std::string DayNumberToDate(int32_t day_number);

// 1 = Sunday ... 7 = Saturday.
int WeekdayOf(int32_t day_number);

}  // namespace vmconf::stats
