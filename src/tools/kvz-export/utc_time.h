// A journal's wall-clock time (ISO 8601 with milliseconds and its offset from UTC, as
// 2026-12-23T09:15:02.431+01:00) as the instant it names, for the outputs that store times as
// times: the instant in UTC, broken down and as milliseconds since 1970-01-01T00:00:00Z.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

struct UtcTime {
  int year = 1970, month = 1, day = 1;  // the date in UTC
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  std::int64_t sinceEpoch = 0;  // milliseconds since 1970-01-01T00:00:00Z
};

// The instant of an ISO 8601 date and time with seconds and an offset (Z or +hh:mm, -hh:mm,
// +hhmm), its fraction of a second optional; none for any other text.
std::optional<UtcTime> utcTimeOf(std::string_view text);

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t daysSinceEpoch(int year, int month, int day);
