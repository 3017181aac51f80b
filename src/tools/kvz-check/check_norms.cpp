/*
 * Checks the norms table field by field against the values the test's reader takes from the same
 * bytes. The rows form equal groups, one row per raw score from 0, and each row holds one
 * fixed-width field per primary scale. checkRow marks the fields that hold proper numbers, and
 * checkFallingScores then compares only marked neighbours, so it must run after all the rows. The
 * table goes into the report even when the file is faulty.
 */
#include <array>

#include "check_steps.h"
#include "platform/text_reader.h"
#include "record/norms_blocks.h"
#include "record/norms_layout.h"
#include "results/norms_file.h"

namespace {

using NormsBlocks = std::array<NormsTable, normsBlocks>;
// Which entries stand as right-aligned numbers in the file: [block][scale][raw score].
using EntryFlags =
    std::array<std::array<std::array<bool, maxRawScore + 1>, primaryScales + 1>, normsBlocks>;

std::string entryName(int block, int scale, int rawScore) {
  return filled(translated("scale {1}, raw score {2}, {3}"),
                {scaleLabel(scale), std::to_string(rawScore), normsBlockName(block)});
}

// Gives the span of a whole field from its first column: with fields 4 wide, 9 gives columns 9-12.
std::string columns(std::size_t first) {
  return filled(translated("columns {1}-{2}"),
                {std::to_string(first), std::to_string(first + normsFieldWidth - 1)});
}

// One field of a row: reports it when the test reads it as 0 against its author's intent.
// Returns whether it is a right-aligned number.
bool checkField(CheckContext& context, const CheckedFile& file, std::size_t line, int block,
                int scale, int rawScore, std::string_view field, std::int16_t value) {
  // Scales count from 1, so scale 3 with fields of 4 characters starts at column 9.
  const std::size_t column = static_cast<std::size_t>(scale - 1) * normsFieldWidth + 1;
  const ParsedInteger parsed = parseInteger(field);
  if (parsed.errorPosition == 0) {
    // parseInteger is the checker's opinion and value is the test's; a difference between them is
    // blamed on kvz-check, not on the file.
    if (value != parsed.value)
      addReaderDisagreement(context, file, line, translatable("a field of this row"));
    return true;
  }
  // The messages below say that the test reads 0, so a refused field with any other value is
  // reported as a disagreement too.
  if (value != 0) addReaderDisagreement(context, file, line, translatable("a field of this row"));
  const std::string where = " (" + columns(column) + ", " + entryName(block, scale, rawScore) + ")";
  // From the most specific cause to the most general. A field of blanks has no number to align;
  // one that parses once trimmed, such as "12  ", is merely misplaced; what is left is not a
  // number at all. The field is passed untrimmed to parseFault, with its column, so that the
  // position named is the row's.
  if (isBlank(field)) {
    addLineDiagnostic(context, file, line, column, Severity::error, "blank-field",
                      filled(translated("blank field{1}: the test reads norm score 0"), {where}));
  } else if (parseInteger(trimBlanks(field)).errorPosition == 0) {
    addLineDiagnostic(context, file, line, column, Severity::error, "not-right-aligned",
                      filled(translated("the norm score {1} is not right-aligned in its field{2}: "
                                        "the test reads it as 0"),
                             {quotedText(trimBlanks(field)), where}));
  } else {
    addLineDiagnostic(context, file, line, column, Severity::error, "not-a-number",
                      filled(translated("the field {1} is not a number ({2}){3}: the test reads 0"),
                             {quotedText(field), parseFault(field, parsed, column), where}));
  }
  return false;
}

void checkRow(CheckContext& context, const CheckedFile& file, std::size_t line,
              const NormsBlocks& norms, EntryFlags& numbers) {
  const int block = static_cast<int>((line - 1) / normsBlockLines);
  const int rawScore = static_cast<int>((line - 1) % normsBlockLines);
  const std::string_view text = file.raw.line(line);
  if (text.empty()) {
    addLineDiagnostic(
        context, file, line, 1, Severity::error, "empty-row",
        filled(translated("empty row: the 16 norm scores of raw score {1}, {2}, read 0"),
               {std::to_string(rawScore), normsBlockName(block)}));
    // The row's flags stay false, so its zeros are not compared with the rows around it.
    return;
  }
  for (int scale = 1; scale <= primaryScales; ++scale) {
    const std::size_t start = static_cast<std::size_t>(scale - 1) * normsFieldWidth;
    // Reached when not even one character of the field exists. A row of 40 characters holds scales
    // 1 to 10, and one error at column 41 covers scales 11 to 16. A row ending inside a field
    // still passes the part that is there to checkField.
    if (start >= text.size()) {
      addLineDiagnostic(
          context, file, line, text.size() + 1, Severity::error, "short-row",
          filled(scale == primaryScales
                     ? translated("the row ends after {1} of 64 characters: the norm "
                                  "score of scale {2} for raw score {4}, {5}, reads 0")
                     : translated("the row ends after {1} of 64 characters: the norm "
                                  "scores of scales {2} to {3} for raw score {4}, "
                                  "{5}, read 0"),
                 {std::to_string(text.size()), scaleLabel(scale), scaleLabel(primaryScales),
                  std::to_string(rawScore), normsBlockName(block)}));
      return;
    }
    numbers[block][scale][rawScore] =
        checkField(context, file, line, block, scale, rawScore, text.substr(start, normsFieldWidth),
                   norms[block][scale][rawScore]);
  }
  if (text.size() > normsRowWidth && !isBlank(text.substr(normsRowWidth))) {
    addLineDiagnostic(context, file, line, normsRowWidth + 1, Severity::warning, "long-row",
                      translated("the test reads 64 characters of each row: the text from here on "
                                 "is ignored"));
  }
}

// Warns where a norm score drops as the raw score rises by one; equal scores are accepted. It is a
// warning because the test reads such entries without trouble.
void checkFallingScores(CheckContext& context, const CheckedFile& file, const NormsBlocks& norms,
                        const EntryFlags& numbers) {
  for (int block = 0; block < normsBlocks; ++block) {
    for (int scale = 1; scale <= primaryScales; ++scale) {
      for (int rawScore = 1; rawScore <= maxRawScore; ++rawScore) {
        // Both entries must be real numbers. A faulty field reads 0, which would look like a fall
        // from the entry before it and repeat an error already reported.
        if (!numbers[block][scale][rawScore] || !numbers[block][scale][rawScore - 1]) continue;
        const int before = norms[block][scale][rawScore - 1];
        const int now = norms[block][scale][rawScore];
        if (now >= before) continue;
        const std::size_t line = static_cast<std::size_t>(block * normsBlockLines + rawScore) + 1;
        addLineDiagnostic(
            context, file, line, static_cast<std::size_t>(scale - 1) * normsFieldWidth + 1,
            Severity::warning, "falling-norm",
            filled(translated("the norm score falls from {1} to {2} as the raw score rises to {3} "
                              "(scale {4}, {5})"),
                   {std::to_string(before), std::to_string(now), std::to_string(rawScore),
                    scaleLabel(scale), normsBlockName(block)}));
      }
    }
  }
}

}  // namespace

void checkNorms(CheckContext& context, const CheckedFile& file) {
  const bool lineFeedOnly = checkTextBytes(context, file, FileKind::numbers);
  const NormsBlocks norms = normsBlocksOf(file.raw.bytes);
  // Stored before the early return below, so the report has the table as the test reads it in that
  // case too.
  context.report.norms = norms;
  // Read as one line, every row is wrong for the one reason already reported.
  if (lineFeedOnly) return;

  const std::size_t lines = file.raw.lines.size();
  if (lines < normsFileLines) {
    // The number of lines present is also the zero-based index of the first missing row. With 100
    // lines that is block 3, raw score 19, as 100 = 3 * 27 + 19.
    const int block = static_cast<int>(lines / normsBlockLines);
    const int rawScore = static_cast<int>(lines % normsBlockLines);
    addDiagnostic(context, file, file.raw.textEnd, Severity::error, "too-few-lines",
                  filled(block + 1 < normsBlocks
                             ? translated("the file ends after {1} of its 270 lines: the norm "
                                          "scores from raw score {2}, {3}, and of every later "
                                          "group, read 0")
                             : translated("the file ends after {1} of its 270 lines: the norm "
                                          "scores from raw score {2}, {3}, read 0"),
                         {std::to_string(lines), std::to_string(rawScore), normsBlockName(block)}));
  }
  EntryFlags numbers{};
  // Bounded by both lengths: missing rows were reported together above, and surplus lines have no
  // place in the table.
  for (std::size_t line = 1; line <= lines && line <= normsFileLines; ++line) {
    checkRow(context, file, line, norms, numbers);
  }
  checkFallingScores(context, file, norms, numbers);
  for (std::size_t line = normsFileLines + 1; line <= lines; ++line) {
    if (isBlank(file.raw.line(line))) continue;
    // Placed on the first surplus line even when the text comes later, because the test stops
    // reading there.
    addLineDiagnostic(context, file, normsFileLines + 1, 1, Severity::warning, "extra-lines",
                      translated("the norms file has 270 lines: the test never reads this line or "
                                 "those after it"));
    break;
  }
}
