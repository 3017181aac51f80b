#include <array>

#include "check_steps.h"
#include "platform/text_reader.h"
#include "record/norms_layout.h"
#include "results/norms_file.h"

namespace {

using NormsBlocks = std::array<NormsTable, normsBlocks>;
// Which entries stand as right-aligned numbers in the file: [block][scale][raw score].
using EntryFlags =
    std::array<std::array<std::array<bool, maxRawScore + 1>, primaryScales + 1>, normsBlocks>;

std::string blockName(int block) {
  static constexpr std::array<std::string_view, ageGroupsPerGender> ages = {
      "aged 19 or less", "aged 20-24", "aged 25-33", "aged 34-45", "aged 46 or more"};
  return std::string(block < normsBlocks / 2 ? "women " : "men ") +
         std::string(ages[static_cast<std::size_t>(block % (normsBlocks / 2))]);
}

std::string entryName(int block, int scale, int rawScore) {
  return "scale " + std::string(scaleLabel(scale)) + ", raw score " + std::to_string(rawScore) +
         ", " + blockName(block);
}

std::string columns(std::size_t first) {
  return "columns " + std::to_string(first) + "-" + std::to_string(first + normsFieldWidth - 1);
}

// One field of a row: reports it when the test reads it as 0 against its author's intent.
// Returns whether it is a right-aligned number.
bool checkField(CheckContext& context, const CheckedFile& file, std::size_t line, int block,
                int scale, int rawScore, std::string_view field, std::int16_t value) {
  const std::size_t column = static_cast<std::size_t>(scale - 1) * normsFieldWidth + 1;
  const ParsedInteger parsed = parseInteger(field);
  if (parsed.errorPosition == 0) {
    if (value != parsed.value) addReaderDisagreement(context, file, line, "a field of this row");
    return true;
  }
  if (value != 0) addReaderDisagreement(context, file, line, "a field of this row");
  const std::string where = " (" + columns(column) + ", " + entryName(block, scale, rawScore) + ")";
  if (isBlank(field)) {
    addLineDiagnostic(context, file, line, column, Severity::error, "blank-field",
                      "blank field" + where + ": the test reads norm score 0");
  } else if (parseInteger(trimBlanks(field)).errorPosition == 0) {
    addLineDiagnostic(context, file, line, column, Severity::error, "not-right-aligned",
                      "the norm score " + quotedText(trimBlanks(field)) +
                          " is not right-aligned in its field" + where +
                          ": the test reads it as 0");
  } else {
    addLineDiagnostic(context, file, line, column, Severity::error, "not-a-number",
                      "the field " + quotedText(field) + " is not a number (" +
                          parseFault(field, parsed, column) + ")" + where + ": the test reads 0");
  }
  return false;
}

void checkRow(CheckContext& context, const CheckedFile& file, std::size_t line,
              const NormsBlocks& norms, EntryFlags& numbers) {
  const int block = static_cast<int>((line - 1) / normsBlockLines);
  const int rawScore = static_cast<int>((line - 1) % normsBlockLines);
  const std::string_view text = file.raw.line(line);
  if (text.empty()) {
    addLineDiagnostic(context, file, line, 1, Severity::error, "empty-row",
                      "empty row: the 16 norm scores of raw score " + std::to_string(rawScore) +
                          ", " + blockName(block) + ", read 0");
    return;
  }
  for (int scale = 1; scale <= primaryScales; ++scale) {
    const std::size_t start = static_cast<std::size_t>(scale - 1) * normsFieldWidth;
    if (start >= text.size()) {
      addLineDiagnostic(context, file, line, text.size() + 1, Severity::error, "short-row",
                        "the row ends after " + std::to_string(text.size()) +
                            " of 64 characters: " +
                            (scale == primaryScales
                                 ? "the norm score of scale " + std::string(scaleLabel(scale))
                                 : "the norm scores of scales " + std::string(scaleLabel(scale)) +
                                       " to " + std::string(scaleLabel(primaryScales))) +
                            " for raw score " + std::to_string(rawScore) + ", " + blockName(block) +
                            (scale == primaryScales ? ", reads 0" : ", read 0"));
      return;
    }
    numbers[block][scale][rawScore] =
        checkField(context, file, line, block, scale, rawScore, text.substr(start, normsFieldWidth),
                   norms[block][scale][rawScore]);
  }
  if (text.size() > normsRowWidth && !isBlank(text.substr(normsRowWidth))) {
    addLineDiagnostic(context, file, line, normsRowWidth + 1, Severity::warning, "long-row",
                      "the test reads 64 characters of each row: the text from here on is "
                      "ignored");
  }
}

void checkFallingScores(CheckContext& context, const CheckedFile& file, const NormsBlocks& norms,
                        const EntryFlags& numbers) {
  for (int block = 0; block < normsBlocks; ++block) {
    for (int scale = 1; scale <= primaryScales; ++scale) {
      for (int rawScore = 1; rawScore <= maxRawScore; ++rawScore) {
        if (!numbers[block][scale][rawScore] || !numbers[block][scale][rawScore - 1]) continue;
        const int before = norms[block][scale][rawScore - 1];
        const int now = norms[block][scale][rawScore];
        if (now >= before) continue;
        const std::size_t line = static_cast<std::size_t>(block * normsBlockLines + rawScore) + 1;
        addLineDiagnostic(
            context, file, line, static_cast<std::size_t>(scale - 1) * normsFieldWidth + 1,
            Severity::warning, "falling-norm",
            "the norm score falls from " + std::to_string(before) + " to " + std::to_string(now) +
                " as the raw score rises to " + std::to_string(rawScore) + " (scale " +
                std::string(scaleLabel(scale)) + ", " + blockName(block) + ")");
      }
    }
  }
}

}  // namespace

void checkNorms(CheckContext& context, const CheckedFile& file) {
  const bool lineFeedOnly = checkTextBytes(context, file, FileKind::numbers);
  const NormsBlocks norms = normsBlocksOf(file.raw.bytes);
  context.report.norms = norms;
  // Read as one line, every row is wrong for the one reason already reported.
  if (lineFeedOnly) return;

  const std::size_t lines = file.raw.lines.size();
  if (lines < normsFileLines) {
    const int block = static_cast<int>(lines / normsBlockLines);
    const int rawScore = static_cast<int>(lines % normsBlockLines);
    addDiagnostic(context, file, file.raw.textEnd, Severity::error, "too-few-lines",
                  "the file ends after " + std::to_string(lines) +
                      " of its 270 lines: the norm scores from raw score " +
                      std::to_string(rawScore) + ", " + blockName(block) +
                      (block + 1 < normsBlocks ? ", and of every later group" : "") + ", read 0");
  }
  EntryFlags numbers{};
  for (std::size_t line = 1; line <= lines && line <= normsFileLines; ++line) {
    checkRow(context, file, line, norms, numbers);
  }
  checkFallingScores(context, file, norms, numbers);
  for (std::size_t line = normsFileLines + 1; line <= lines; ++line) {
    if (isBlank(file.raw.line(line))) continue;
    addLineDiagnostic(context, file, normsFileLines + 1, 1, Severity::warning, "extra-lines",
                      "the norms file has 270 lines: the test never reads this line or those "
                      "after it");
    break;
  }
}
