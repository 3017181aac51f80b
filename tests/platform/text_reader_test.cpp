// The text rules over bytes, in process: a whole text, and the same text handed over in
// pieces through the reader's refill as the run hands it its buffer.
#include "platform/text_reader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/questionnaire.h"

namespace {

using namespace std::string_literals;
using kvztest::repeated;

// Checks how the text reader cuts bytes into fields and lines. Each case holds a text and a list
// of steps, and runSteps drives one reader through them in order, so a step starts where the one
// before left the reader. The parameterised test reads each text whole and then in pieces that
// nextPiece hands out through the refill hook, and expects the same results both ways. The last
// two tests check how much a source is asked for and which line and column an offset falls on.
struct ReadStep {
  enum Operation { field, line, skip } operation;
  // The most characters a field or line step may return; a skip step does not use it.
  int maximum;
  // Not compared for a skip step, which returns no text.
  std::string expected;
  int lineAfter = 0;  // where the reader stands after the step (0: not checked)
  // Compared only together with lineAfter. Both count from 1, so a reader that has taken nothing
  // stands at 1, 1.
  int columnAfter = 0;
};

struct ReadCase {
  const char* title;
  std::string content;
  std::vector<ReadStep> steps;
};

// The steps of a case must use its text up, because runSteps finishes by expecting the end of the
// text. In "A\r\n\nB\r\r\nC" the first CR takes one LF with it and the second LF opens the next
// line as a character; the CR after "B" ends that line alone, so CR LF then ends an empty one.
const ReadCase readCases[] = {
    {"CrEndsALine", "AB\rCD", {{ReadStep::line, 10, "AB", 2, 1}, {ReadStep::line, 10, "CD"}}},
    {"LfAfterCrBelongsToTheLineEnd",
     "AB\r\nCD\r\n",
     {{ReadStep::line, 10, "AB", 2, 1},
      {ReadStep::line, 10, "CD", 3, 1},
      {ReadStep::line, 10, ""}}},
    {"LfAloneIsAnOrdinaryCharacter",
     "AB\nCD\nEF",
     {{ReadStep::field, 5, "AB\nCD", 1, 6},
      {ReadStep::field, 10, "\nEF", 1, 9},
      {ReadStep::field, 10, ""}}},
    {"OnlyOneLfBelongsToACr",
     "A\r\n\nB\r\r\nC",
     {{ReadStep::line, 10, "A", 2, 1},
      {ReadStep::line, 10, "\nB", 3, 1},
      {ReadStep::line, 10, "", 4, 1},
      {ReadStep::line, 10, "C"}}},
    {"CtrlZEndsTheText",
     "AB\x1a"
     "CD\r\nEF",
     {{ReadStep::line, 10, "AB", 1, 3},
      {ReadStep::line, 10, "", 1, 3},
      {ReadStep::field, 10, ""},
      {ReadStep::skip, 0, ""},
      {ReadStep::line, 10, ""}}},
    {"CtrlZRightAfterACr",
     "A\r\x1a\nB",
     {{ReadStep::line, 10, "A", 2, 1}, {ReadStep::field, 10, ""}}},
    {"ALongerLineIsCutAndItsRestDropped",
     "ABCDE\r\nXY",
     {{ReadStep::line, 3, "ABC", 2, 1},
      {ReadStep::field, 10, "XY", 2, 3},
      {ReadStep::field, 10, ""}}},
    {"ReadFieldStopsBeforeTheCr",
     "AB\rCD",
     {{ReadStep::field, 10, "AB", 1, 3},
      {ReadStep::field, 10, "", 1, 3},
      {ReadStep::skip, 0, "", 2, 1},
      {ReadStep::field, 1, "C", 2, 2},
      {ReadStep::field, 1, "D", 2, 3}}},
    {"ReadingPastTheEndGivesEmptyTexts",
     "A",
     {{ReadStep::line, 10, "A", 1, 2},
      {ReadStep::skip, 0, ""},
      {ReadStep::field, 10, ""},
      {ReadStep::line, 10, "", 1, 2}}},
    {"AnEmptyText", "", {{ReadStep::field, 10, "", 1, 1}, {ReadStep::line, 10, "", 1, 1}}},
    {"BytesComeThroughUnchanged",
     "\x87\x00\xff\t \x1b\r\n"s,
     {{ReadStep::line, 10, "\x87\x00\xff\t \x1b"s, 2, 1}}},
    {"AFieldIsAtMost255Characters",
     repeated("X", 300) + "\r\nY",
     {{ReadStep::field, 1000, repeated("X", 255), 1, 256},
      {ReadStep::line, 1000, repeated("X", 45)},
      {ReadStep::line, 1000, "Y"}}},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReadCase; without it a failure would print the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* out) {
  *out << c.title;
}

// The text in pieces of `size` bytes, handed out by the refill.
struct Pieces {
  // A view into the case's content, which must outlive the reader; it shrinks from the front with
  // each piece.
  std::string_view rest;
  // Must be at least 1: an empty piece is what nextPiece gives once the text is used up.
  std::size_t size = 1;
};

// With size 2, "AB\rCD" arrives as "AB", "\rC", "D" and then empty pieces.
void nextPiece(TextReader& reader) {
  Pieces& pieces = *static_cast<Pieces*>(reader.source);
  reader.bytes = pieces.rest.substr(0, pieces.size);
  reader.at = 0;
  // Drops what was handed out rather than `size` bytes: the last piece can be shorter, and
  // removing more than is left is undefined.
  pieces.rest.remove_prefix(reader.bytes.size());
}

void runSteps(TextReader& reader, const ReadCase& c, const std::string& how) {
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    const ReadStep& step = c.steps[i];
    switch (step.operation) {
      case ReadStep::field:
        EXPECT_EQ(std::string(readField(reader, step.maximum).view()), step.expected)
            << how << ", step " << i;
        break;
      case ReadStep::line:
        EXPECT_EQ(std::string(readTextLine(reader, step.maximum).view()), step.expected)
            << how << ", step " << i;
        break;
      case ReadStep::skip:
        skipLine(reader);
        break;
    }
    if (step.lineAfter != 0) {
      EXPECT_EQ(reader.line, step.lineAfter) << how << ", step " << i;
      EXPECT_EQ(reader.column, step.columnAfter) << how << ", step " << i;
    }
  }
  // The end may come before the last byte: after a Ctrl-Z the bytes behind it stay unread.
  EXPECT_TRUE(atEndOfText(reader)) << how;
}

class ReadRulesTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadRulesTest, ReadsAsTheLineRulesSayWholeAndInPieces) {
  const ReadCase& c = GetParam();
  TextReader whole = textReaderOver(c.content);
  runSteps(whole, c, "whole");
  // Size 1 puts a border between each CR and its LF; 128 cuts only the 303-byte text of the
  // longest case, inside its run of X.
  for (const std::size_t size : {1u, 2u, 3u, 7u, 128u}) {
    // Made anew for each size, since a run uses its pieces up.
    Pieces pieces{c.content, size};
    // Starts with no bytes, so the first read already has to go through refill.
    TextReader reader = textReaderOver({});
    reader.refill = nextPiece;
    reader.source = &pieces;
    runSteps(reader, c, "in pieces of " + std::to_string(size));
  }
}

// The titles become test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Texts, ReadRulesTest, testing::ValuesIn(readCases),
                         [](const auto& info) { return std::string(info.param.title); });

// A source told of each byte taken, and one that gives line ends whole, as the standard input
// stream does: nothing beyond a line end is asked for, so a typed line is not waited for.
TEST(TextReader, AsksASourceOfWholeLineEndsForNothingBeyondTheLine) {
  struct Typed {
    std::string text;
    std::size_t next = 0;  // the next byte not yet handed out
    std::size_t taken = 0;
    std::size_t asked = 0;
  } typed{"12\rAB\r"};
  TextReader reader;
  reader.source = &typed;
  reader.wholeLineEnds = true;
  // Hands out one byte a call, so `asked` counts the bytes requested. The lambda captures nothing
  // and reaches its state through `source`.
  reader.refill = [](TextReader& r) {
    Typed& t = *static_cast<Typed*>(r.source);
    ++t.asked;
    r.bytes = std::string_view(t.text).substr(t.next, 1);
    r.at = 0;
    t.next += r.bytes.size();
  };
  reader.taken = [](TextReader& r) { ++static_cast<Typed*>(r.source)->taken; };
  EXPECT_EQ(readTextLine(reader, 10), "12");
  // The CR counts as taken although the returned text leaves it out.
  EXPECT_EQ(typed.taken, 3u);
  EXPECT_EQ(typed.asked, 3u);  // not the "A" after the line end
  EXPECT_EQ(readTextLine(reader, 1), "A");
  EXPECT_EQ(typed.taken, 6u);  // the dropped "B" and the CR too
}

TEST(TextReader, PlaceOfAnOffsetCountsLinesAsTheReaderDoes) {
  const struct {
    std::string text;
    std::size_t offset;
    int line, column;
  } cases[] = {{"", 0, 1, 1},         {"ABC", 2, 1, 3},     {"AB\r\nCD", 4, 2, 1},
               {"AB\r\nCD", 5, 2, 2}, {"AB\nCD", 4, 1, 5},  {"A\r\rB", 3, 3, 1},
               {"A\r\nB", 3, 2, 1},   {"A\r\n\nB", 4, 2, 2}};
  for (const auto& c : cases) {
    const TextPlace place = placeOf(c.text, c.offset);
    EXPECT_EQ(place.line, c.line) << c.text << " at " << c.offset;
    EXPECT_EQ(place.column, c.column) << c.text << " at " << c.offset;
  }
}

}  // namespace
