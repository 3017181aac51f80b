/*
 * Reads a time from fixed positions, checks its ranges, and takes its offset off to get one count
 * of milliseconds. The date and time fields are then worked out from that count, not from the
 * text, so an offset that crosses midnight, a month or a year carries through. Both directions
 * count days in years that start in March, with the same shift of 719468 days.
 */
#include "utc_time.h"

namespace {

// The digits of text[from, from + count) as a number; none where one is not a digit.
std::optional<int> digitsAt(std::string_view text, std::size_t from, std::size_t count) {
  // A text too short for the field gives none here, so callers need no length check of their own.
  if (from + count > text.size()) return std::nullopt;
  int number = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    number = number * 10 + (text[i] - '0');
  }
  return number;
}

bool charAt(std::string_view text, std::size_t at, char expected) {
  return at < text.size() && text[at] == expected;
}

// The month must be 1 to 12, as it indexes the table; utcTimeOf tests it before calling.
int daysInMonth(int year, int month) {
  constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

constexpr std::int64_t millisecondsPerDay = 86'400'000;

}  // namespace

std::int64_t daysSinceEpoch(int year, int month, int day) {
  // The days of the civil calendar counted in eras of 400 years from March (so the leap day
  // ends a year).
  const int y = year - (month <= 2 ? 1 : 0);
  // Rounds down for negative years too: -1 gives era -1, where plain division would give 0.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yearOfEra = y - era * 400;
  // March counts as month 0, and (153 * m + 2) / 5 is the days before month m: 31 for April.
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // An era has 146097 days, and 719468 of them lie between 0000-03-01 and 1970-01-01.
  return static_cast<std::int64_t>(era) * 146097 + dayOfEra - 719468;
}

std::optional<UtcTime> utcTimeOf(std::string_view text) {
  const auto year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
  const auto hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2);
  const auto second = digitsAt(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second || !charAt(text, 4, '-') ||
      !charAt(text, 7, '-') || !(charAt(text, 10, 'T') || charAt(text, 10, ' ')) ||
      !charAt(text, 13, ':') || !charAt(text, 16, ':')) {
    return std::nullopt;
  }
  // Second 60 is let through for leap seconds and rolls over in the sum: 23:59:60Z becomes
  // 00:00:00 of the next day.
  if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month) || *hour > 23 ||
      *minute > 59 || *second > 60) {
    return std::nullopt;
  }
  std::size_t at = 19;
  int millisecond = 0;
  if (charAt(text, at, '.') || charAt(text, at, ',')) {
    ++at;
    int scale = 100, digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      millisecond += (text[at] - '0') * scale;
      // After the third digit the scale is 0, so further digits are read but dropped: .4319 gives
      // 431.
      scale /= 10;
      ++at;
      ++digits;
    }
    if (digits == 0) return std::nullopt;
  }
  int offsetMinutes = 0;
  if (charAt(text, at, 'Z')) {
    ++at;
  } else if (charAt(text, at, '+') || charAt(text, at, '-')) {
    const int sign = text[at] == '-' ? -1 : 1;
    const auto hours = digitsAt(text, at + 1, 2);
    const std::size_t minutesAt = charAt(text, at + 3, ':') ? at + 4 : at + 3;
    const auto minutes = digitsAt(text, minutesAt, 2);
    if (!hours || !minutes || *hours > 14 || *minutes > 59) return std::nullopt;
    offsetMinutes = sign * (*hours * 60 + *minutes);
    at = minutesAt + 2;
  } else {
    return std::nullopt;
  }
  if (at != text.size()) return std::nullopt;

  UtcTime time;
  // The offset is subtracted: 09:15+01:00 is 08:15 in UTC.
  time.sinceEpoch = daysSinceEpoch(*year, *month, *day) * millisecondsPerDay +
                    ((*hour * 60LL + *minute - offsetMinutes) * 60 + *second) * 1000 + millisecond;
  // Broken down again in UTC.
  std::int64_t days = time.sinceEpoch / millisecondsPerDay;
  std::int64_t ofDay = time.sinceEpoch % millisecondsPerDay;
  // Division rounds towards zero, so before 1970 the remainder is negative: -1 ms becomes day -1
  // with 86399999 ms.
  if (ofDay < 0) {
    ofDay += millisecondsPerDay;
    --days;
  }
  const std::int64_t shifted = days + 719468;
  const std::int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
  const auto dayOfEra = static_cast<int>(shifted - era * 146097);
  // Takes out the leap days before dividing by 365; the last day of an era, 146096, gives year
  // 399, not 400.
  const int yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Undoes the month formula: day 31 of the year gives index 1, the first of April.
  const int monthIndex = (5 * dayOfYear + 2) / 153;
  time.day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  time.month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  // January and February, indexes 10 and 11, close the March year, so their calendar year is one
  // later.
  time.year = static_cast<int>(yearOfEra + era * 400) + (time.month <= 2 ? 1 : 0);
  time.hour = static_cast<int>(ofDay / 3'600'000);
  time.minute = static_cast<int>(ofDay / 60'000 % 60);
  time.second = static_cast<int>(ofDay / 1000 % 60);
  time.millisecond = static_cast<int>(ofDay % 1000);
  return time;
}
