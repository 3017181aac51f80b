/*
 * Draws a run's profile in two calls: the first clears the screen and prints the top bar, the
 * second prints everything below it and waits for ENTER. The fixed rows are built and measured at
 * compile time from single-byte characters, so only the score and time rows are formatted at run
 * time. Labels and figures share one indent and one column width, which keeps each figure under
 * its scale's label.
 */
#include "results/result_screen.h"

#include <array>
#include <initializer_list>
#include <string_view>

#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/numbers.h"
#include "record/scale_labels.h"

namespace {

constexpr auto fullBlock = kamenicky(u8"█");
constexpr auto rightHalfBlock = kamenicky(u8"▐");
constexpr auto leftHalfBlock = kamenicky(u8"▌");
constexpr auto lightShade = kamenicky(u8"░");
constexpr auto mediumShade = kamenicky(u8"▒");
constexpr auto lightHorizontal = kamenicky(u8"─");

// `count` copies of a text.
constexpr Text80 repeated(std::string_view text, int count) {
  Text80 result;
  for (int i = 0; i < count; ++i) result.append(text);
  return result;
}

constexpr Text80 joined(std::initializer_list<std::string_view> pieces) {
  Text80 result;
  for (std::string_view piece : pieces) result.append(piece);
  return result;
}

// Values stand right-aligned in columns of this width; a longer value is written whole.
constexpr int valueWidth = 4;
// The labels and the values of a row start after this many blanks.
constexpr int labelRowIndent = 7;

// 80 characters: a full-width row, framed by blocks and half blocks.
constexpr Text80 barLine =
    joined({" ", fullBlock, repeated(rightHalfBlock, 3), repeated(lightShade, 70),
            repeated(leftHalfBlock, 3), fullBlock, " "});

// The labels of scales `first` to `last`, each right-aligned in a column of a value.
constexpr Text80 labelRow(int first, int last) {
  Text80 result = repeated(" ", labelRowIndent);
  for (int scale = first; scale <= last; ++scale) {
    const std::string_view label = scaleLabel(scale);
    // Pads on the left: "Q1" gets two blanks and "T10" one. A label longer than the column would
    // give a negative count, which adds no blanks.
    result.append(repeated(" ", valueWidth - static_cast<int>(label.size())));
    result.append(label);
  }
  return result;
}

constexpr Text80 firstLabels = labelRow(1, primaryScales);
// The underline starts below the first label's letter: seven blanks of indent and three of padding
// put "A" after ten blanks, and 61 dashes reach the row's end at 71.
constexpr Text80 firstUnderline = joined({repeated(" ", 10), repeated(lightHorizontal, 61)});
constexpr Text80 secondLabels = labelRow(primaryScales + 1, maxScale);
static_assert(firstLabels ==
              "          A   B   C   E   F   G   H   I   L   M   N   O  Q1  Q2  Q3  Q4");
static_assert(secondLabels == "          X  T1  T2  T3  T4  T5  T6  T7  T8  T9 T10 T11");
constexpr Text80 secondUnderline = joined({repeated(" ", 10), repeated(lightHorizontal, 45)});

constexpr Text80 shadedLine =
    joined({repeated(" ", 8), rightHalfBlock, repeated(mediumShade, 63), leftHalfBlock});

constexpr auto scoreRowStart = kamenicky(u8"       ");
static_assert(scoreRowStart.view().size() == labelRowIndent);
// Has to stay seven characters wide like scoreRowStart, or the times shift away from the scores
// and labels above them.
constexpr auto timeRowStart = kamenicky(u8" sec.  ");

constexpr auto closingLine =
    kamenicky(u8" ▀▄  Test skončen, děkuji za spolupráci. Stiskněte ENTER  ");
constexpr Text80 firstDecoration = joined({repeated(" ", 70), kamenicky(u8"╘╣ ⌠     ")});
constexpr Text80 secondDecoration = joined({repeated(" ", 71), kamenicky(u8"╠╦╣     ")});

// These sizes count characters only because the texts are already converted; in UTF-8 each block
// or line character would take three bytes. The label rows follow from the indent and the columns:
// 7 + 16 * 4 = 71 and 7 + 12 * 4 = 55.
static_assert(barLine.size() == 80);
static_assert(firstLabels.size() == 71 && firstUnderline.size() == 71);
static_assert(secondLabels.size() == 55 && secondUnderline.size() == 55);
static_assert(shadedLine.size() == 73);
static_assert(closingLine.view().size() == 58);
static_assert(firstDecoration.size() == 79 && secondDecoration.size() == 79);

// A template because scores and times are arrays of different number types. Slots are scale
// numbers, so slot 0 is not printed when `first` is 1.
template <typename Value, std::size_t Slots>
void writeRow(std::string_view start, const std::array<Value, Slots>& values, int first, int last) {
  writeText(start);
  for (int slot = first; slot <= last; ++slot) writeText(formatInteger(values[slot], valueWidth));
  writeLine();
}

// One block of the profile: labels, underline, scores, times.
void writeBlock(const RunRecord& record, std::string_view labels, std::string_view underline,
                int first, int last) {
  writeLine(labels);
  writeLine(underline);
  writeRow(scoreRowStart, record.scaleScores, first, last);
  writeRow(timeRowStart, record.scaleSeconds, first, last);
}

}  // namespace

void beginResultScreen(RunRecord&) {
  clearScreen();
  writeLine(barLine);
}

// Continues below the bar without clearing, so beginResultScreen has to come first. The figures
// are printed as the record holds them at this call.
void finishResultScreen(RunRecord& record) {
  writeLine();
  writeBlock(record, firstLabels, firstUnderline, 1, primaryScales);
  writeLine(shadedLine);
  writeLine();
  writeBlock(record, secondLabels, secondUnderline, primaryScales + 1, maxScale);
  writeLine(barLine);
  writeLine();
  writeLine(closingLine);
  writeLine(firstDecoration);
  writeLine(secondDecoration);
  // Waits for ENTER; the line's text does not matter.
  readReply(0);
}
