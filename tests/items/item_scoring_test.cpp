// Booking an answer: the rules as a decision table on the record, and the marks and scores
// that a whole run of the real program writes into its result files.
#include "items/item_scoring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/program_run.h"
#include "support/questionnaire.h"
#include "support/screens.h"

namespace {

RunRecord freshRecord() {
  RunRecord record;
  setStartupValues(record);
  record.currentItem = 1;
  return record;
}

void setItem(RunRecord& record, std::string_view scaleLine, std::string_view keyLine,
             std::int16_t answer, std::int32_t seconds = 0) {
  record.itemLines = ItemRecord{};
  record.itemLines.lines[13] = scaleLine;
  record.itemLines.lines[14] = keyLine;
  record.answer = answer;
  record.itemSeconds[record.currentItem] = seconds;
}

struct BookingCase {
  std::string_view scaleLine;
  std::string_view keyLine;
  std::int16_t answer;
  int scale;              // slot the item books on
  std::int16_t points;    // added to that slot
  std::string_view mark;  // the item's mark slot afterwards ("0" from the start when none)
};

const BookingCase bookingCases[] = {
    // Scale 2 by the key alone.
    {"2", "3", 3, 2, 1, "2"},
    {"2", "3", 1, 2, 0, "0"},
    {"2", "3", 2, 2, 0, "0"},
    {"2", "2", 2, 2, 1, "2"},
    // Other scales: 1 point for the middle answer, 2 for the key.
    {"5", "1", 1, 5, 2, "2"},
    {"5", "1", 2, 5, 1, "1"},
    {"5", "1", 3, 5, 0, "0"},
    {"5", "2", 2, 5, 3, "2"},
    {"5", "2", 1, 5, 0, "0"},
    {"5", "2", 3, 5, 0, "0"},
    // An empty key line is never matched.
    {"2", "", 1, 2, 0, "0"},
    {"2", "", 2, 2, 0, "0"},
    {"2", "", 3, 2, 0, "0"},
    {"5", "", 1, 5, 0, "0"},
    {"5", "", 2, 5, 1, "1"},
    {"5", "", 3, 5, 0, "0"},
    // Scale lines: leading blanks allowed, a trailing blank or no number is slot 0, and so is
    // a number beyond the scale slots.
    {" 5", "1", 1, 5, 2, "2"},
    {"7 ", "1", 1, 0, 2, "2"},
    {"", "1", 1, 0, 2, "2"},
    {"29", "1", 1, 0, 2, "2"},
    {"-1", "1", 1, 0, 2, "2"},
    {"28", "1", 1, 28, 2, "2"},
};

TEST(ItemScoring, DecisionTable) {
  for (const BookingCase& c : bookingCases) {
    RunRecord record = freshRecord();
    setItem(record, c.scaleLine, c.keyLine, c.answer, 7);
    bookAnswer(record);
    const auto label = testing::Message() << "scale line '" << c.scaleLine << "' key line '"
                                          << c.keyLine << "' answer " << c.answer;
    for (int slot = 0; slot <= maxScale; ++slot) {
      EXPECT_EQ(record.scaleScores[slot], slot == c.scale ? c.points : 0)
          << label << " slot " << slot;
      EXPECT_EQ(record.scaleSeconds[slot], slot == c.scale ? 7 : 0) << label << " slot " << slot;
    }
    EXPECT_EQ(record.answerMarks[1].view(), c.mark) << label;
  }
}

// The pure rule gives what the booking books, for every slot, every key an item line can
// give (none, out of range, 1 to 3) and every answer; and the booking on a bare tally books the
// same points and time as on a run's record.
TEST(ItemScoring, ThePureRuleIsWhatTheBookingBooks) {
  for (int slot = 0; slot <= maxScale; ++slot) {
    for (int key = -1; key <= 4; ++key) {
      for (std::int16_t answer = lowestAnswer; answer <= highestAnswer; ++answer) {
        const auto label = testing::Message()
                           << "slot " << slot << " key " << key << " answer " << answer;
        RunRecord record = freshRecord();
        record.answerMarks[1].assign("held");
        setItem(record, std::to_string(slot), std::to_string(key), answer, 5);
        bookAnswer(record);
        const AnswerScore score = scoreAnswer(slot, key, answer);
        EXPECT_EQ(record.scaleScores[slot], score.points) << label;
        EXPECT_EQ(record.answerMarks[1].view(), score.mark.empty() ? "held" : score.mark) << label;

        ScoreTally tally;
        const AnswerScore booked = bookScore(tally, slot, key, answer, 5);
        EXPECT_EQ(booked.points, score.points) << label;
        EXPECT_EQ(booked.mark, score.mark) << label;
        EXPECT_EQ(tally.scaleScores, record.scaleScores) << label;
        EXPECT_EQ(tally.scaleSeconds, record.scaleSeconds) << label;
      }
    }
  }
}

TEST(ItemScoring, ThePureRuleMarksAndPoints) {
  struct Case {
    int slot, key, answer;
    int points;
    std::string_view mark;
  };
  const Case cases[] = {
      {2, 3, 3, 1, keyedMark}, {2, 3, 2, 0, wrongMark},  {2, 3, 1, 0, wrongMark},
      {5, 1, 1, 2, keyedMark}, {5, 1, 2, 1, middleMark}, {5, 1, 3, 0, ""},
      {5, 2, 2, 3, keyedMark}, {0, 0, 2, 1, middleMark}, {28, 4, 1, 0, ""},
  };
  for (const Case& c : cases) {
    const AnswerScore score = scoreAnswer(c.slot, c.key, c.answer);
    EXPECT_EQ(score.points, c.points) << c.slot << " " << c.key << " " << c.answer;
    EXPECT_EQ(score.mark, c.mark) << c.slot << " " << c.key << " " << c.answer;
  }
}

TEST(ItemScoring, WrongAnswerOffScaleTwoKeepsWhatTheMarkSlotHeld) {
  RunRecord record = freshRecord();
  record.currentItem = 206;
  record.answerMarks[206].assign("Novak Jan");
  setItem(record, "5", "1", 3);
  bookAnswer(record);
  EXPECT_EQ(record.answerMarks[206].view(), "Novak Jan");
  setItem(record, "2", "1", 3);
  bookAnswer(record);
  EXPECT_EQ(record.answerMarks[206].view(), "0");
}

struct TimedItem {
  std::int32_t seconds;
  std::string_view scaleLine;
};

struct Statistics {
  std::int32_t slowestSeconds, slowestScale, secondSeconds, secondScale;
  friend bool operator==(const Statistics&, const Statistics&) = default;
};

Statistics bookAll(std::initializer_list<TimedItem> items) {
  RunRecord record = freshRecord();
  for (const TimedItem& item : items) {
    setItem(record, item.scaleLine, "1", 1, item.seconds);
    bookAnswer(record);
    ++record.currentItem;
  }
  return {record.slowestSeconds, record.slowestScale, record.secondSeconds, record.secondScale};
}

TEST(ItemScoring, SlowestAnswerStatistics) {
  // A beaten time is dropped, not moved into the second statistic.
  EXPECT_EQ(bookAll({{30, "5"}, {90, "3"}, {40, "17"}, {60, "1"}}), (Statistics{90, 3, 60, 1}));
  EXPECT_EQ(bookAll({{50, "5"}, {80, "3"}}), (Statistics{80, 3, 0, 0}));
  // An equal longest time does not beat it but may enter second place.
  EXPECT_EQ(bookAll({{90, "5"}, {90, "3"}}), (Statistics{90, 5, 90, 3}));
  // Times of 0 or below never enter.
  EXPECT_EQ(bookAll({{0, "5"}, {-20859, "3"}, {-1, "4"}}), (Statistics{0, 0, 0, 0}));
}

TEST(ItemScoring, ScaleTimesAddUpIncludingNegativeTimes) {
  RunRecord record = freshRecord();
  const TimedItem items[] = {{12, "4"}, {-3, "4"}, {5, "x"}, {8, "4"}};
  for (const TimedItem& item : items) {
    setItem(record, item.scaleLine, "1", 1, item.seconds);
    bookAnswer(record);
    ++record.currentItem;
  }
  EXPECT_EQ(record.scaleSeconds[4], 17);
  EXPECT_EQ(record.scaleSeconds[0], 5);
  EXPECT_EQ(record.scaleScores[4], 6);
}

TEST(ItemScoring, TheResultFilesShowTheBookedMarksAndScores) {
  using namespace kvztest;
  struct Booked {
    const char* scale;
    const char* key;
    char answer;
    const char* mark;
  } const booked[] = {
      {"2", "3", '3', "2"},   // scale 2 by the key: 1 point
      {"2", "3", '2', "0"},   // scale 2, not the key: nothing, though the middle answer
      {"5", "1", '2', "1"},   // the middle answer: 1 point
      {"5", "2", '2', "2"},   // the middle answer keyed: 3 points
      {" 7", "1", '3', "0"},  // neither: no mark written, the slot keeps its "0"
      {"7 ", "1", '1', "2"},  // a trailing blank: slot 0
      {"29", "1", '1', "2"},  // beyond the scale slots: slot 0
      {"18", "1", '1', "2"},  // T1: 2 points, counted into X as well
      {"21", "1", '1', "2"},  // T4: 2 points, not counted into X
      {"17", "3", '3', "2"},  // X itself: 2 points, the T total comes on top
      {"5", "", '2', "1"},    // an empty key line: only the middle answer scores
  };
  std::vector<Item> items;
  std::string keys;
  for (const Booked& b : booked) {
    items.push_back(item("Otázka", b.scale, b.key));
    keys += b.answer;
  }
  Workspace workspace;
  workspace.write(itemQuestionnaire(std::to_string(items.size()), items));
  RunOptions options = withoutTerminal(keyedInput(keys));
  options.fakeClock = "2026-01-05 10:00:00";  // every answer takes no time at all
  ProgramRun run(workspace, options);
  EXPECT_EQ(run.wait(), exitedWith(0));

  const std::vector<std::string> answers = resultFields(workspace.read("NovJan.s%1"));
  ASSERT_EQ(answers.size(), 210u + 6u);
  for (std::size_t i = 0; i < std::size(booked); ++i) EXPECT_EQ(answers[i], booked[i].mark) << i;
  for (std::size_t i = std::size(booked); i < 205; ++i) EXPECT_EQ(answers[i], "0") << i;

  std::vector<std::string> scores(28, "0");
  scores[2 - 1] = "1";
  scores[5 - 1] = "5";
  scores[17 - 1] = "4";
  scores[18 - 1] = "2";
  scores[21 - 1] = "2";
  EXPECT_EQ(firstOf(resultFields(workspace.read("NovJan.v%1")), 28), scores);
  EXPECT_EQ(firstOf(resultFields(workspace.read("NovJan.c%1")), 28),
            std::vector<std::string>(28, "0"));
}

}  // namespace
