// All state of one run, in one plain record: what kvz.cfg says, who the respondent is, the
// item being administered, and the tallies the result files are made of.
#pragma once

#include <array>
#include <cstdint>

#include "platform/clock.h"
#include "platform/digest.h"
#include "platform/run_id.h"
#include "platform/text.h"
#include "record/item_layout.h"

// Highest item count a run can hold: the per-item tables have slots 1 to 210.
inline constexpr int maxItems = 210;
// Scale slots: 1-16 primary scales, 17 "X", 18-28 "T1" to "T11"; slot 0 is never shown.
inline constexpr int maxScale = 28;
inline constexpr int primaryScales = 16;
// Highest raw score of a primary scale that the norms table has a row for.
inline constexpr int maxRawScore = 26;
// Slots of `answerMarks` that registration fills with respondent data.
inline constexpr int fullNameSlot = 206;
inline constexpr int genderSlot = 207;
inline constexpr int ageSlot = 208;
inline constexpr int dateSlot = 209;
inline constexpr int fileCodeSlot = 210;

// The five lines of kvz.cfg.
struct Configuration {
  std::int16_t itemCount = 0;   // number of items administered
  std::int16_t pauseCount = 0;  // iterations of the busy pause after each key
  Text15 itemFileName;          // the item file
  Text15 instructionFileName;   // the instruction file
  Text15 normsFileName;         // the norms file; empty means the standard input stream
};

// Norm scores of the respondent's group: [scale 1-16][raw score 0-26]. Scale slot 0 unused.
using NormsTable = std::array<std::array<std::int16_t, maxRawScore + 1>, primaryScales + 1>;

// Room for the journal lines that registration makes before the journal file can exist
// (its name comes from the replies): far more than the replies of any registration.
inline constexpr int journalPendingCapacity = 32768;

// What the run journal keeps between its lines.
struct JournalState {
  WallTime startTime;                  // the wall clock when the run started
  std::int64_t startMilliseconds = 0;  // the monotonic clock then
  std::int64_t shownMilliseconds = 0;  // the monotonic clock when the current item was shown
  Digest configurationDigest;          // of kvz.cfg lines 1-4, as the run read them
  RunId runId;                         // the run's own identity, kept when it is resumed
  std::array<char, journalPendingCapacity> pending{};  // lines made before the file exists
  int pendingLength = 0;                               // bytes of `pending` used
};

// A run that goes on from its journal: what the earlier parts of it answered. Their item
// times are in RunRecord::itemSeconds.
struct ResumeState {
  bool resumed = false;                              // the run goes on from a journal
  std::int16_t answeredItems = 0;                    // items 1 to this were answered before
  std::array<std::int16_t, maxItems + 1> answers{};  // their accepted answers, 1 to 3
  Text30 stoppedAt;               // when the run stopped, as the resume screen shows it
  std::int64_t journalKept = -1;  // the journal's bytes that stay (a cut line goes), or -1
};

// What the booking of answers and the summaries work over: the scale tallies, the
// slowest-answer statistics and the summary figures. A part of every run's record, and all that
// scoring a run's answers again needs.
struct ScoreTally {
  std::array<std::int32_t, maxScale + 1> scaleSeconds{};  // summed answer time per scale
  std::array<std::int16_t, maxScale + 1> scaleScores{};   // raw points, then norm scores for 1-16

  // Slowest-answer statistics
  std::int32_t slowestSeconds = 0;  // longest item time seen so far
  std::int32_t slowestScale = 0;    // scale of the item that set slowestSeconds
  std::int32_t secondSeconds = 0;   // runner-up item time
  std::int32_t secondScale = 0;     // scale of the item that set secondSeconds

  // Summary figures
  std::int16_t totalSeconds = 0;    // adjusted total time of scales 1-16, kept to 16 bits
  std::int16_t averageSeconds = 0;  // totalSeconds divided by 186
  std::int16_t speedClass = 0;      // 1 if totalSeconds is below 700, else 2
};

// The run's record holds its tally as its first part, under the tally's own field names.
struct RunRecord : ScoreTally {
  Configuration config;  // the configuration, from kvz.cfg
  JournalState journal;  // the run journal's clocks and the lines it has yet to write
  ResumeState resume;    // what a resumed run takes over from its journal

  // Respondent
  std::int16_t gender = 0;     // 1 = man, 2 = woman
  Text15 genderText;           // the gender reply as typed; the last part of result-file names
  std::int16_t age = 0;        // age in years as parsed
  std::int16_t ageGroup = 0;   // 1 to 5, derived from age for the norms
  std::int16_t biologist = 0;  // the parsed reply to the biology question
  Text30 fileCode;             // respondent code on which result-file names are built
  Text30 answerFileName;       // the answer file's name, reserved at registration (Kamenický)

  // Item state
  std::int16_t currentItem = 0;  // 1-based number of the item being administered
  ItemRecord itemLines;          // the current item's fourteen lines
  std::int16_t answer = 0;       // the valid answer key of the current item, 1 to 3

  // Per-item tallies (the per-scale ones are the ScoreTally's)
  std::array<Text30, maxItems + 1> answerMarks;          // slots 1-210: marks; 206-210 respondent
  std::array<std::int32_t, maxItems + 1> itemSeconds{};  // answer time of each item; slot 0 unused

  NormsTable norms{};  // the norms block of the respondent's gender and age group
};

// Gives the record its start-up values; the configuration and the journal state are left as
// they are.
void setStartupValues(RunRecord& record);
