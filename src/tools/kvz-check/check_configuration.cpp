#include <array>
#include <filesystem>
#include <system_error>

#include "check_steps.h"
#include "start/configuration_file.h"

namespace {

constexpr std::size_t itemCountLine = 1;
constexpr std::size_t pauseCountLine = 2;

// What each line is for, and what the test does when the line is missing.
constexpr std::array<std::string_view, configurationLineCount> lineRoles = {
    "item count", "pause count", "item file", "instruction file", "norms file"};
constexpr std::array<std::string_view, configurationLineCount> missingLineEffects = {
    "no item is administered", "there is no pause after each key",
    "the items are read from the standard input stream",
    "the instructions are read from the standard input stream",
    "the norms are read from the standard input stream"};

void checkLineCount(CheckContext& context, const CheckedFile& file) {
  const std::size_t lines = file.raw.lines.size();
  if (lines >= configurationLineCount) {
    for (std::size_t line = configurationLineCount + 1; line <= lines; ++line) {
      if (isBlank(file.raw.line(line))) continue;
      addLineDiagnostic(context, file, line, 1, Severity::warning, "extra-lines",
                        "kvz.cfg has five lines; the test never reads this line or those after "
                        "it");
      break;
    }
    return;
  }
  std::string message = "kvz.cfg has " + std::to_string(lines) + " of its five lines; missing:";
  for (std::size_t line = lines + 1; line <= configurationLineCount; ++line) {
    message += std::string(line == lines + 1 ? " " : "; ") + "line " + std::to_string(line) + " (" +
               std::string(lineRoles[line - 1]) + "), so " +
               std::string(missingLineEffects[line - 1]);
  }
  addDiagnostic(context, file, file.raw.textEnd, Severity::error, "too-few-lines",
                std::move(message));
}

void checkLineLengths(CheckContext& context, const CheckedFile& file,
                      const ConfigurationLines& lines) {
  for (std::size_t line = 1; line <= configurationLineCount; ++line) {
    if (file.raw.line(line).size() <= configurationLineLength) continue;
    addLineDiagnostic(context, file, line, configurationLineLength + 1, Severity::error,
                      "long-line",
                      "only the first 15 characters count: the test reads the " +
                          std::string(lineRoles[line - 1]) + " as " + quotedText(lines[line - 1]));
  }
}

// What the marks of items 206 and on write over: the answer file keeps the respondent's name,
// gender, age, date and code in the slots of items 206-210, and the score files take the
// gender and age from there.
std::string respondentSlotsLost(int itemCount) {
  constexpr std::array<std::string_view, maxItems - fullNameSlot + 1> slotNames = {
      "name", "gender", "age", "date", "code"};
  std::string lost;
  for (int slot = fullNameSlot; slot <= itemCount; ++slot) {
    if (slot > fullNameSlot) lost += slot == itemCount ? " and " : ", ";
    lost += slotNames[static_cast<std::size_t>(slot - fullNameSlot)];
  }
  std::string message = itemCount == fullNameSlot ? "the mark of item 206 is written"
                                                  : "the marks of items 206 to " +
                                                        std::to_string(itemCount) + " are written";
  message += " over the respondent's " + lost + " in the answer file";
  if (itemCount >= ageSlot) {
    message += ", so gender and age are lost from every result file";
  } else if (itemCount >= genderSlot) {
    message += ", so the gender is lost from every result file";
  }
  return message + "; a run holds at most 205 items with its respondent intact";
}

void checkNumberLine(CheckContext& context, const CheckedFile& file, std::size_t line,
                     std::string_view text) {
  if (line > file.raw.lines.size()) return;  // reported with the line count
  const ParsedInteger parsed = parseInteger(text);
  const std::string role(lineRoles[line - 1]);
  if (parsed.errorPosition != 0) {
    addLineDiagnostic(
        context, file, line, parseFaultColumn(text, parsed), Severity::error, "not-a-number",
        "the " + role + " " + quotedText(text) + " is not a number (" + parseFault(text, parsed) +
            "): the test reads 0, so " + std::string(missingLineEffects[line - 1]));
    return;
  }
  if (text.find('$') != std::string_view::npos) {
    addLineDiagnostic(context, file, line, text.find('$') + 1, Severity::warning, "hexadecimal",
                      "\"$\" makes the " + role + " a hexadecimal number: the test reads " +
                          std::to_string(parsed.value));
  }
  if (line != itemCountLine) return;
  if (parsed.value >= fullNameSlot && parsed.value <= maxItems) {
    addLineDiagnostic(context, file, line, 1, Severity::error, "item-count-over-respondent",
                      "the item count " + std::to_string(parsed.value) +
                          " is above 205: " + respondentSlotsLost(parsed.value));
  } else if (parsed.value > maxItems) {
    addLineDiagnostic(context, file, line, 1, Severity::error, "item-count-range",
                      "the item count " + std::to_string(parsed.value) +
                          " is above 210, the most a run holds: kvz refuses to start");
  } else if (parsed.value < 1) {
    addLineDiagnostic(
        context, file, line, 1, Severity::error, "item-count-range",
        "the item count " + std::to_string(parsed.value) + " is below 1: no item is administered");
  }
}

// Lines 3 to 5: returns whether the named file exists and opens.
bool checkFileNameLine(CheckContext& context, const CheckedFile& file, std::size_t line,
                       std::string_view name, CheckedFile& named) {
  const std::string role(lineRoles[line - 1]);
  named.name = std::string(name);
  named.displayName = context.prefix + named.name;
  if (name.empty()) {
    if (line > file.raw.lines.size()) return false;  // reported with the line count
    if (line == configurationLineCount) {
      addLineDiagnostic(context, file, line, 1, Severity::warning, "empty-name",
                        "no norms file name: the test reads the norms from the standard input "
                        "stream; kvz-check does not check them");
    } else {
      addLineDiagnostic(context, file, line, 1, Severity::error, "empty-name",
                        "no " + role + " name: " + std::string(missingLineEffects[line - 1]));
    }
    return false;
  }
  const std::size_t blank = name.find(' ');
  if (blank != std::string_view::npos) {
    std::error_code error;
    const bool exists = std::filesystem::exists(context.folder / std::string(name), error);
    const std::string message = "the " + role + " name " + quotedText(name) +
                                " holds a blank, which is part of the name the test opens";
    if (exists) {
      addLineDiagnostic(context, file, line, blank + 1, Severity::warning, "blank-in-name",
                        message);
    } else {
      const std::string trimmed(trimBlanks(name));
      const bool trimmedExists =
          !trimmed.empty() && std::filesystem::exists(context.folder / trimmed, error);
      addLineDiagnostic(context, file, line, blank + 1, Severity::error, "blank-in-name",
                        message + "; there is no such file" +
                            (trimmedExists ? ", but there is " + quotedText(trimmed) : ""));
      return false;
    }
  }
  return findCheckedFile(context, name, named, &file, line, role);
}

// The checker's line view must give exactly what the test's reader gave.
void compareWithReader(CheckContext& context, const CheckedFile& file,
                       const ConfigurationLines& lines) {
  for (std::size_t line = 1; line <= configurationLineCount; ++line) {
    if (file.raw.line(line).substr(0, configurationLineLength) != lines[line - 1].view()) {
      addReaderDisagreement(context, file, line, "this line");
    }
  }
}

}  // namespace

std::optional<Configuration> checkConfiguration(CheckContext& context, CheckedFile& file,
                                                DataFiles& files) {
  if (!findCheckedFile(context, configurationFileName, file, nullptr, 0, "configuration file") ||
      !readCheckedFile(context, file)) {
    return std::nullopt;
  }
  checkTextBytes(context, file, FileKind::configuration);
  TextReader reader = textReaderOver(file.raw.bytes);
  const ConfigurationLines lines = configurationLinesOf(reader);
  const Configuration config = configurationFrom(lines);
  compareWithReader(context, file, lines);
  checkLineCount(context, file);
  checkLineLengths(context, file, lines);
  checkNumberLine(context, file, itemCountLine, lines[itemCountLine - 1]);
  checkNumberLine(context, file, pauseCountLine, lines[pauseCountLine - 1]);
  files.itemsFound = checkFileNameLine(context, file, 3, config.itemFileName, files.items);
  files.instructionsFound =
      checkFileNameLine(context, file, 4, config.instructionFileName, files.instructions);
  files.normsFound = checkFileNameLine(context, file, 5, config.normsFileName, files.norms);
  return config;
}
