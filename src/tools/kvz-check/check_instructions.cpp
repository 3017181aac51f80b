/*
 * Reads the instruction file through the test's own reader and compares each screen line with the
 * checker's raw view, then warns about text the screen cannot show: characters past the width and
 * lines past the last one.
 */
#include "check_steps.h"
#include "items/instruction_file.h"
#include "platform/text_reader.h"
#include "record/instruction_layout.h"

namespace {

constexpr std::size_t instructionLines = instructionScreenLines;
constexpr std::size_t screenWidth = instructionLineLength;

}  // namespace

void checkInstructions(CheckContext& context, const CheckedFile& file) {
  checkTextBytes(context, file, FileKind::display);
  const RawFile& raw = file.raw;

  TextReader reader = textReaderOver(raw.bytes);
  // Runs over the whole screen even for a shorter file, so it relies on raw.line accepting numbers
  // past the end.
  for (std::size_t line = 1; line <= instructionLines; ++line) {
    const Text80 shown = readInstructionLine(reader);
    if (raw.line(line).substr(0, screenWidth) != shown.view()) {
      addReaderDisagreement(context, file, line, translatable("this line"));
    }
  }

  for (std::size_t line = 1; line <= instructionLines && line <= raw.lines.size(); ++line) {
    if (raw.line(line).size() <= screenWidth) continue;
    addLineDiagnostic(context, file, line, screenWidth + 1, Severity::warning, "long-line",
                      translated("the line is longer than 80 characters: the test shows the first "
                                 "80"));
  }
  for (std::size_t line = instructionLines + 1; line <= raw.lines.size(); ++line) {
    if (isBlank(raw.line(line))) continue;
    addLineDiagnostic(context, file, instructionLines + 1, 1, Severity::warning, "extra-lines",
                      translated("the instruction screen shows the first 18 lines: the test never "
                                 "shows this line or those after it"));
    // One warning, placed on the first surplus line, covers them all; blank surplus lines alone
    // give none.
    break;
  }
}
