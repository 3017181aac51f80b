/*
 * Builds a journal line byte by byte in the caller's fixed buffer, doing its own number and
 * calendar arithmetic. A line is made by beginJournalLine, then the field calls in order, then
 * endJournalLine; each field call writes its own leading separator. Bytes before the line end go
 * through put, which silently drops what no longer fits, so no call reports an error.
 */
#include "record/journal_line.h"

#include "platform/codepage.h"
#include "record/journal_layout.h"

namespace {

// One byte is always kept for the line end.
void put(JournalLine& line, char byte) {
  if (line.length < journalLineCapacity - 1) line.bytes[line.length++] = byte;
}

void putEscaped(JournalLine& line, char byte) {
  const char escape = journalEscapeOf(byte);
  if (escape == 0) {
    put(line, byte);
    return;
  }
  put(line, '\\');
  put(line, escape);
}

// The decimal digits of `value`, with zeros in front up to `width` (at most 20), into `out`;
// returns their count.
int decimalOf(std::int64_t value, int width, char* out) {
  char reversed[20];
  int count = 0;
  // Negating the lowest int64 directly would overflow; adding 1 first and giving it back in
  // unsigned arithmetic yields 2^63.
  std::uint64_t rest =
      value < 0 ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
  // The loop runs at least once, so that 0 gives one digit.
  do {
    reversed[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest > 0);
  int length = 0;
  if (value < 0) out[length++] = '-';
  // The width counts digits without the sign: -5 at width 2 gives "-05".
  for (int pad = count; pad < width; ++pad) out[length++] = '0';
  while (count > 0) out[length++] = reversed[--count];
  return length;
}

void putDigits(JournalLine& line, std::int64_t value, int width) {
  char digits[48];
  const int length = decimalOf(value, width, digits);
  for (int i = 0; i < length; ++i) put(line, digits[i]);
}

template <int Capacity>
void appendDigits(FixedText<Capacity>& text, std::int64_t value, int width) {
  char digits[48];
  const int length = decimalOf(value, width, digits);
  text.append(std::string_view(digits, static_cast<std::size_t>(length)));
}

struct CivilDate {
  std::int64_t year;
  int month;  // 1 to 12
  int day;    // 1 to 31
};

// The Gregorian date of a count of days since 1970-01-01 (negative before it), in eras of
// 400 years that start on 1 March, so that the leap day ends each year of the era.
CivilDate civilDateOf(std::int64_t days) {
  days += 719468;  // days from 0000-03-01 to 1970-01-01
  // Division truncates toward zero, so a negative count is shifted first: day -1 falls in era -1,
  // not era 0.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  // Takes out the leap days so far, so that dividing by 365 gives whole years: the era's last day,
  // 146096, becomes 145999 and gives year 399, not 400.
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // From March on, the month lengths repeat every five months, 153 days in all. For 1970-01-01
  // dayOfYear is 306, which gives monthFromMarch 10, day 1 and month 1.
  const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  const int month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  // January and February close a year that began in March, so they belong to the next calendar
  // year.
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

std::int64_t floorDivide(std::int64_t value, std::int64_t divisor) {
  // Rounds down for negative values too: -1 by 1000 gives -1, which leaves a remainder of 999 and
  // not a negative one.
  return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

}  // namespace

JournalTime journalTimeOf(const WallTime& time) {
  // Shifting by the offset first lets plain division give the local date and time of day.
  const std::int64_t localMilliseconds =
      time.unixMilliseconds + static_cast<std::int64_t>(time.utcOffsetSeconds) * 1000;
  const std::int64_t localSeconds = floorDivide(localMilliseconds, 1000);
  const std::int64_t days = floorDivide(localSeconds, 86400);
  const std::int64_t secondOfDay = localSeconds - days * 86400;
  const CivilDate date = civilDateOf(days);
  JournalTime text;
  appendDigits(text, date.year, 4);
  text.append('-');
  appendDigits(text, date.month, 2);
  text.append('-');
  appendDigits(text, date.day, 2);
  text.append('T');
  appendDigits(text, secondOfDay / 3600, 2);
  text.append(':');
  appendDigits(text, secondOfDay / 60 % 60, 2);
  text.append(':');
  appendDigits(text, secondOfDay % 60, 2);
  text.append('.');
  appendDigits(text, localMilliseconds - localSeconds * 1000, 3);
  const std::int32_t offset = time.utcOffsetSeconds;
  // The sign is written apart, so the minutes are split from a positive number: -5400 seconds
  // gives 90 minutes, then "-01:30".
  const std::int32_t offsetMinutes = (offset < 0 ? -offset : offset) / 60;
  text.append(offset < 0 ? '-' : '+');
  appendDigits(text, offsetMinutes / 60, 2);
  text.append(':');
  appendDigits(text, offsetMinutes % 60, 2);
  return text;
}

void beginJournalLine(JournalLine& line, const WallTime& time, std::int64_t milliseconds,
                      std::string_view event) {
  line.length = 0;
  const JournalTime text = journalTimeOf(time);
  for (char c : text.view()) put(line, c);
  put(line, journalSeparator);
  putDigits(line, milliseconds, 1);
  put(line, journalSeparator);
  for (char c : event) put(line, c);
}

void addJournalField(JournalLine& line, std::string_view utf8) {
  put(line, journalSeparator);
  for (char c : utf8) putEscaped(line, c);
}

void addJournalCodePageField(JournalLine& line, std::string_view codePageText) {
  put(line, journalSeparator);
  for (char c : codePageText) {
    char encoded[4] = {};
    // Escaping follows the encoding; the bytes of a multi-byte UTF-8 character are all 0x80 or
    // above, so none of them is taken for a TAB or backslash.
    const int length = encodeUtf8(kamenickyToUnicode(static_cast<unsigned char>(c)), encoded);
    for (int i = 0; i < length; ++i) putEscaped(line, encoded[i]);
  }
}

void addJournalNumber(JournalLine& line, std::int64_t value) {
  put(line, journalSeparator);
  putDigits(line, value, 1);
}

void addJournalHexField(JournalLine& line, std::string_view bytes) {
  constexpr char digits[] = "0123456789abcdef";
  put(line, journalSeparator);
  for (char c : bytes) {
    // Without the unsigned type, a byte above 0x7F could give a negative index into `digits`.
    const auto byte = static_cast<unsigned char>(c);
    put(line, digits[byte >> 4]);
    put(line, digits[byte & 0x0F]);
  }
}

void endJournalLine(JournalLine& line) {
  // Bypasses put to use the byte it keeps free: a full line goes from 4095 to 4096 bytes.
  line.bytes[line.length++] = journalLineEnd;
}
