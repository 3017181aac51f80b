// Journal lines as kvz writes them and as the tools read them back.
#include "record/journal_line.h"

#include <gtest/gtest.h>

#include <string>

#include "record/journal_layout.h"
#include "record/journal_reading.h"

namespace {

// Checks journal lines in both directions. The writing tests build a line in the order the code
// needs, beginning it with a time, adding fields one by one and ending it, and then compare its
// exact bytes. The reading tests give text to readJournalText or parseJournalLine and check which
// lines are taken, which are refused and what the fields hold once their escapes are undone.
WallTime at(std::int64_t unixMilliseconds, std::int32_t utcOffsetSeconds) {
  WallTime time;
  time.unixMilliseconds = unixMilliseconds;
  time.utcOffsetSeconds = utcOffsetSeconds;
  return time;
}

TEST(JournalLine, TimesAreLocalWithTheirZone) {
  struct Case {
    std::int64_t unixMilliseconds;
    // Seconds east of UTC, which shift the written clock as well as name the zone: 19800 is 5 h 30
    // min, so midnight UTC is written as 05:30.
    std::int32_t offset;
    const char* written;
  };
  // The -1 case needs rounding down: one millisecond before 1970 is 23:59:59.999 of the day
  // before, not a negative fraction of second 0.
  const Case cases[] = {
      {0, 0, "1970-01-01T00:00:00.000+00:00"},
      {1798018502431, 3600, "2026-12-23T10:35:02.431+01:00"},
      {1709164800000, 0, "2024-02-29T00:00:00.000+00:00"},  // a leap day
      {1709164799999, 0, "2024-02-28T23:59:59.999+00:00"},
      {1735689600000, -18000, "2024-12-31T19:00:00.000-05:00"},  // the year before, locally
      {1735689600000, 19800, "2025-01-01T05:30:00.000+05:30"},   // a half-hour zone
      {-1, 0, "1969-12-31T23:59:59.999+00:00"},
      {4102444800000, 0, "2100-01-01T00:00:00.000+00:00"},  // no leap day in 2100
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(journalTimeOf(at(c.unixMilliseconds, c.offset))), c.written);
  }
}

TEST(JournalLine, FieldsAreEscapedAndReadBackAsWritten) {
  JournalLine line;
  beginJournalLine(line, at(0, 0), 1234, JournalEvent::reply);
  // Tab and LF separate fields and lines, so inside a field they are written as two-character
  // escapes, as are CR and the backslash itself.
  addJournalField(line, "a\tb\\c\r\nd");
  addJournalCodePageField(line, "Nov\xA0k");  // Kamenický á
  // Two lower-case digits a byte; the reader hands back the digits "01ff", not the bytes.
  addJournalHexField(line, "\x01\xff");
  addJournalNumber(line, -7);
  // An empty field still gets its tab, which is why the line ends in "\t\n" and five fields are
  // read back.
  addJournalField(line, "");
  endJournalLine(line);
  const std::string text(journalLineText(line));
  EXPECT_EQ(text,
            "1970-01-01T00:00:00.000+00:00\t1234\treply\ta\\tb\\\\c\\r\\nd\tNovák\t01ff\t-7\t\n");

  // A whole line and the first 20 bytes of another: the cut one is reported but makes no entry.
  const JournalText read = readJournalText(text + text.substr(0, 20));
  EXPECT_TRUE(read.endsInCutLine);
  ASSERT_EQ(read.entries.size(), 1u);
  EXPECT_EQ(read.entries[0].milliseconds, 1234);
  EXPECT_EQ(read.entries[0].event, "reply");
  EXPECT_EQ(read.entries[0].fields,
            (std::vector<std::string>{"a\tb\\c\r\nd", "Novák", "01ff", "-7", ""}));
}

TEST(JournalLine, ALineTooLongIsCutButEnds) {
  JournalLine line;
  beginJournalLine(line, at(0, 0), 0, JournalEvent::reply);
  // Each tab takes two bytes when written, so the field alone would need four times the capacity.
  addJournalField(line, std::string(journalLineCapacity * 2, '\t'));
  endJournalLine(line);
  EXPECT_EQ(line.length, journalLineCapacity);
  // The LF has to be there even when the text is cut, or the next line would run into this one.
  EXPECT_EQ(line.bytes[line.length - 1], '\n');
}

TEST(JournalReading, RefusesWhatIsNoJournalLine) {
  const char* bad[] = {
      "",
      "2026-12-23T10:35:02.431+01:00\t12",             // no event
      "2026-12-23 10:35:02.431+01:00\t12\tkey",        // a blank for the T
      "2026-12-23T10:35:02.431+01:00\t-12\tkey",       // milliseconds not a count
      "2026-12-23T10:35:02.431+01:00\t12\tkey\ta\\x",  // an escape never written
      "2026-12-23T10:35:02.431+01:00\t12\tkey\ta\\",   // a cut escape
      "2026-12-23T10:35:02.431+01:00\t12\tke\\ty",     // an event that is no name
  };
  for (const char* line : bad) EXPECT_FALSE(parseJournalLine(line).has_value()) << line;
  const JournalText read = readJournalText(
      "2026-12-23T10:35:02.431+01:00\t0\tstart\nnonsense\n"
      "2026-12-23T10:35:02.431+01:00\t1\tkey\n");
  // Reading stops at the bad line: the good third line is not taken, and badLine counts from 1.
  EXPECT_EQ(read.entries.size(), 1u);
  EXPECT_EQ(read.badLine, 2);
}

}  // namespace
