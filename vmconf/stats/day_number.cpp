#include "vmconf/stats/day_number.h"

#include <cmath>
#include <cstdio>

#include "common/text.h"

namespace vmconf::stats {

namespace {

// A part of the date text read as a number and rounded to a whole one.
int64_t DatePart(std::string_view date, size_t from, size_t count) {
  if (from >= date.size()) return 0;
  return static_cast<int64_t>(vm::RoundHalfEven(vm::Val(date.substr(from, count))));
}

}  // namespace

int32_t DateToDayNumber(std::string_view date) {
  const int64_t day = DatePart(date, 0, 2);
  int64_t month = DatePart(date, 3, 2);
  int64_t year = DatePart(date, 6, std::string_view::npos);
  if (year < 1583 || year > 9999) return 0;
  int64_t m;
  if (month > 2) {
    m = month - 3;
  } else {
    m = month + 9;
    year -= 1;
  }
  const int64_t c = year / 100;
  const int64_t y = year % 100;
  const int64_t j = (146097 * c) / 4 + (1461 * y) / 4 + (153 * m + 2) / 5 + day + 1721119;
  // Silly day or month fields (99.99.9999) can still leave the 32-bit range
  // or go below 1; such a text is not a date.
  if (j < 1 || j > INT32_MAX) return 0;
  return static_cast<int32_t>(j);
}

std::string DayNumberToDate(int32_t day_number) {
  const int64_t a = 4 * static_cast<int64_t>(day_number) - 6884477;
  const int64_t c = a / 146097;
  const int64_t r = (a % 146097) / 4;
  const int64_t b = 4 * r + 3;
  const int64_t y = b / 1461;
  const int64_t d = (b % 1461) / 4 + 1;
  const int64_t e = 5 * d - 3;
  const int64_t m = e / 153 + 1;
  const int64_t day = (e % 153) / 5 + 1;
  int64_t month;
  int64_t year;
  if (m < 11) {
    month = m + 2;
    year = 100 * c + y;
  } else {
    month = m - 10;
    year = 100 * c + y + 1;
  }
  char text[40];
  std::snprintf(text, sizeof text, "%02lld.%02lld.%04lld", static_cast<long long>(day),
                static_cast<long long>(month), static_cast<long long>(year));
  return text;
}

int WeekdayOf(int32_t day_number) {
  // Day 2451545 (01.01.2000) was a Saturday.
  return static_cast<int>((static_cast<int64_t>(day_number) + 1) % 7) + 1;
}

}  // namespace vmconf::stats
