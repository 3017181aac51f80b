/*
 * Checks the configuration file line by line and adds a diagnostic for each fault found. The file
 * is held in two views: the raw lines, used for line counts and lengths, and the lines as the
 * test's reader gives them, from which numbers and file names are taken. The two are compared
 * before the other line checks, since those mix columns of one with text of the other. Missing
 * lines are reported once, with the line count, and the later checks pass over them. The lookups
 * of the three named files come last and tell the caller which of them were found.
 */
#include <array>
#include <filesystem>
#include <system_error>

#include "check_steps.h"
#include "start/configuration_file.h"

namespace {

// Lines are numbered from 1 as in the diagnostics, so arrays are indexed with the line less 1.
constexpr std::size_t itemCountLine = 1;
constexpr std::size_t pauseCountLine = 2;

// What each line is for, and what the test does when the line is missing (translated where
// they are said).
constexpr std::array<std::string_view, configurationLineCount> lineRoles = {
    translatable("item count"), translatable("pause count"), translatable("item file"),
    translatable("instruction file"), translatable("norms file")};
// Kept in the order of lineRoles. Each entry must read on from "so" or a colon, because the
// messages for missing lines, bad numbers and empty names all end with it.
constexpr std::array<std::string_view, configurationLineCount> missingLineEffects = {
    translatable("no item is administered"), translatable("there is no pause after each key"),
    translatable("the items are read from the standard input stream"),
    translatable("the instructions are read from the standard input stream"),
    translatable("the norms are read from the standard input stream")};

std::string roleOf(std::size_t line) {
  return std::string(translated(lineRoles[line - 1]));
}

std::string effectOf(std::size_t line) {
  return std::string(translated(missingLineEffects[line - 1]));
}

void checkLineCount(CheckContext& context, const CheckedFile& file) {
  const std::size_t lines = file.raw.lines.size();
  if (lines >= configurationLineCount) {
    // Blank lines after the fifth pass silently. Only the first one with content is reported, as
    // its message covers those that follow.
    for (std::size_t line = configurationLineCount + 1; line <= lines; ++line) {
      if (isBlank(file.raw.line(line))) continue;
      addLineDiagnostic(context, file, line, 1, Severity::warning, "extra-lines",
                        translated("kvz.cfg has five lines; the test never reads this line or "
                                   "those after it"));
      break;
    }
    return;
  }
  std::string message =
      filled(translated("kvz.cfg has {1} of its five lines; missing:"), {std::to_string(lines)});
  for (std::size_t line = lines + 1; line <= configurationLineCount; ++line) {
    message += line == lines + 1 ? " " : "; ";
    message += filled(translated("line {1} ({2}), so {3}"),
                      {std::to_string(line), roleOf(line), effectOf(line)});
  }
  addDiagnostic(context, file, file.raw.textEnd, Severity::error, "too-few-lines",
                std::move(message));
}

void checkLineLengths(CheckContext& context, const CheckedFile& file,
                      const ConfigurationLines& lines) {
  for (std::size_t line = 1; line <= configurationLineCount; ++line) {
    if (file.raw.line(line).size() <= configurationLineLength) continue;
    // The column is that of the first character cut off, and the quoted text is what the reader
    // kept.
    addLineDiagnostic(context, file, line, configurationLineLength + 1, Severity::error,
                      "long-line",
                      filled(translated("only the first 15 characters count: the test reads the "
                                        "{1} as {2}"),
                             {roleOf(line), quotedText(lines[line - 1])}));
  }
}

// What the marks of items 206 and on write over: the answer file keeps the respondent's name,
// gender, age, date and code in the slots of items 206-210, and the score files take the
// gender and age from there.
std::string respondentSlotsLost(int itemCount) {
  // One name for each slot from 206 to 210, so itemCount must lie in that range: a higher one
  // would index past the end.
  constexpr std::array<std::string_view, maxItems - fullNameSlot + 1> slotNames = {
      translatable("name"), translatable("gender"), translatable("age"), translatable("date"),
      translatable("code")};
  std::string lost;
  for (int slot = fullNameSlot; slot <= itemCount; ++slot) {
    // For 208 items this gives "name, gender and age": a comma before slot 207, and "and" before
    // slot 208, the last.
    if (slot > fullNameSlot) lost += slot == itemCount ? translated(" and ") : ", ";
    lost += translated(slotNames[static_cast<std::size_t>(slot - fullNameSlot)]);
  }
  std::string message =
      itemCount == fullNameSlot
          ? filled(translated("the mark of item 206 is written over the respondent's {1} in the "
                              "answer file"),
                   {lost})
          : filled(translated("the marks of items 206 to {1} are written over the respondent's "
                              "{2} in the answer file"),
                   {std::to_string(itemCount), lost});
  // The age slot lies after the gender slot, so it is tested first: 208 items or more lose both,
  // 207 the gender alone, and 206 neither.
  if (itemCount >= ageSlot) {
    message += translated(", so gender and age are lost from every result file");
  } else if (itemCount >= genderSlot) {
    message += translated(", so the gender is lost from every result file");
  }
  return message + translated("; a run holds at most 205 items with its respondent intact");
}

// The text is the line as the reader kept it, already cut to the length limit, so the value judged
// here is the one the test works with.
void checkNumberLine(CheckContext& context, const CheckedFile& file, std::size_t line,
                     std::string_view text) {
  if (line > file.raw.lines.size()) return;  // reported with the line count
  const ParsedInteger parsed = parseInteger(text);
  const std::string role = roleOf(line);
  // An error position of 0 means the text was read as a number. Otherwise the checks below are
  // skipped, as there is no value to judge.
  if (parsed.errorPosition != 0) {
    addLineDiagnostic(
        context, file, line, parseFaultColumn(text, parsed), Severity::error, "not-a-number",
        filled(translated("the {1} {2} is not a number ({3}): the test reads 0, so {4}"),
               {role, quotedText(text), parseFault(text, parsed), effectOf(line)}));
    return;
  }
  // This is only a warning and the checks go on, because the number is valid: "$D2" is 210 and is
  // then also reported as an item count over the respondent's slots.
  if (text.find('$') != std::string_view::npos) {
    addLineDiagnostic(
        context, file, line, text.find('$') + 1, Severity::warning, "hexadecimal",
        filled(translated("\"$\" makes the {1} a hexadecimal number: the test reads {2}"),
               {role, std::to_string(parsed.value)}));
  }
  // The pause count has no range check here; what follows is for the item count alone.
  if (line != itemCountLine) return;
  // Counts from 1 to 205 pass without a word. From 206 to 210 the run would start but damage the
  // respondent's data, so this range is kept apart from the counts above 210.
  if (parsed.value >= fullNameSlot && parsed.value <= maxItems) {
    addLineDiagnostic(context, file, line, 1, Severity::error, "item-count-over-respondent",
                      filled(translated("the item count {1} is above 205: {2}"),
                             {std::to_string(parsed.value), respondentSlotsLost(parsed.value)}));
  } else if (parsed.value > maxItems) {
    addLineDiagnostic(context, file, line, 1, Severity::error, "item-count-range",
                      filled(translated("the item count {1} is above 210, the most a run holds: "
                                        "kvz refuses to start"),
                             {std::to_string(parsed.value)}));
  } else if (parsed.value < 1) {
    addLineDiagnostic(context, file, line, 1, Severity::error, "item-count-range",
                      filled(translated("the item count {1} is below 1: no item is administered"),
                             {std::to_string(parsed.value)}));
  }
}

// Lines 3 to 5: returns whether the named file exists and opens.
bool checkFileNameLine(CheckContext& context, const CheckedFile& file, std::size_t line,
                       std::string_view name, CheckedFile& named) {
  const std::string role = roleOf(line);
  // Both names are set before the first return, so the caller has them even when the file is not
  // found.
  named.name = std::string(name);
  named.displayName = context.prefix + named.name;
  if (name.empty()) {
    if (line > file.raw.lines.size()) return false;  // reported with the line count
    // An empty norms line is a warning, while an empty item or instruction line is an error.
    // Either way the result is false, as there is no file to open.
    if (line == configurationLineCount) {
      addLineDiagnostic(context, file, line, 1, Severity::warning, "empty-name",
                        translated("no norms file name: the test reads the norms from the standard "
                                   "input stream; kvz-check does not check them"));
    } else {
      addLineDiagnostic(context, file, line, 1, Severity::error, "empty-name",
                        filled(translated("no {1} name: {2}"), {role, effectOf(line)}));
    }
    return false;
  }
  // The position counts from 0 and the reported column from 1: in "my items" the blank is at 2 and
  // is reported in column 3.
  const std::size_t blank = name.find(' ');
  if (blank != std::string_view::npos) {
    std::error_code error;
    // With an error code passed in, a lookup that fails counts as "does not exist" instead of
    // throwing.
    const bool exists = std::filesystem::exists(context.folder / std::string(name), error);
    const std::string message = filled(
        translated("the {1} name {2} holds a blank, which is part of the name the test opens"),
        {role, quotedText(name)});
    // If a file of exactly this name exists, the blank is only a warning and the normal lookup
    // still follows. If not, the fault is fully reported here and the lookup is skipped.
    if (exists) {
      addLineDiagnostic(context, file, line, blank + 1, Severity::warning, "blank-in-name",
                        message);
    } else {
      const std::string trimmed(trimBlanks(name));
      // A name of blanks alone trims to nothing, and the folder joined with an empty name is the
      // folder itself, which would count as existing; hence the test for empty first.
      const bool trimmedExists =
          !trimmed.empty() && std::filesystem::exists(context.folder / trimmed, error);
      addLineDiagnostic(
          context, file, line, blank + 1, Severity::error, "blank-in-name",
          message + translated("; there is no such file") +
              (trimmedExists ? filled(translated(", but there is {1}"), {quotedText(trimmed)})
                             : ""));
      return false;
    }
  }
  return findCheckedFile(context, name, named, &file, line, lineRoles[line - 1]);
}

// The checker's line view must give exactly what the test's reader gave.
void compareWithReader(CheckContext& context, const CheckedFile& file,
                       const ConfigurationLines& lines) {
  for (std::size_t line = 1; line <= configurationLineCount; ++line) {
    // The raw line is cut to the limit before comparing, so an overlong line is no disagreement;
    // it is reported by the length check instead.
    if (file.raw.line(line).substr(0, configurationLineLength) != lines[line - 1].view()) {
      addReaderDisagreement(context, file, line, translatable("this line"));
    }
  }
}

}  // namespace

// Returns nothing only when the file cannot be found or read. Other faults become diagnostics and
// the configuration is still returned, so a result does not mean that the file is free of errors.
std::optional<Configuration> checkConfiguration(CheckContext& context, CheckedFile& file,
                                                DataFiles& files) {
  if (!findCheckedFile(context, configurationFileName, file, nullptr, 0,
                       translatable("configuration file")) ||
      !readCheckedFile(context, file)) {
    return std::nullopt;
  }
  checkTextBytes(context, file, FileKind::configuration);
  // The reader runs over the same bytes that the raw lines came from, so any difference between
  // the two views lies in how they split lines.
  TextReader reader = textReaderOver(file.raw.bytes);
  const ConfigurationLines lines = configurationLinesOf(reader);
  const Configuration config = configurationFrom(lines);
  compareWithReader(context, file, lines);
  checkLineCount(context, file);
  checkLineLengths(context, file, lines);
  checkNumberLine(context, file, itemCountLine, lines[itemCountLine - 1]);
  checkNumberLine(context, file, pauseCountLine, lines[pauseCountLine - 1]);
  // The names come from the parsed configuration, while the line numbers 3 to 5 serve to place the
  // diagnostics and choose the role; each name must stay paired with its line.
  files.itemsFound = checkFileNameLine(context, file, 3, config.itemFileName, files.items);
  files.instructionsFound =
      checkFileNameLine(context, file, 4, config.instructionFileName, files.instructions);
  files.normsFound = checkFileNameLine(context, file, 5, config.normsFileName, files.norms);
  return config;
}
