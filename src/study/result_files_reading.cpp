/*
 * Takes the one-line result files apart and checks that they have the form kvz gives them. Both
 * readers split the line, require a least number of values, and then work from both ends: fixed
 * values are counted from the start or the end, and the free texts between them take up what is
 * left, since a text holding the separator is split into several values. The first check that
 * fails fills `fault` with a column and a message and ends the reading. The answer file is read
 * after a score file, whose code, gender and age help to find where its texts begin and end.
 */
#include "study/result_files_reading.h"
#include "platform/messages.h"

#include "platform/numbers.h"
#include "record/result_layout.h"

namespace {

// An errorPosition of 0 means the whole text was parsed; empty text is refused separately.
bool isNumber(std::string_view text) {
  return !text.empty() && parseInteger(text).errorPosition == 0;
}

// Checks that value `index` of the line is a number and gives it. `what` is English, marked
// translatable, with `scale` in place of a {1} in it.
bool numberAt(const ResultLine& line, std::size_t index, std::string_view what, int& value,
              ResultFault& fault, int scale = 0) {
  const ResultValue& found = line.values[index];
  // On failure `value` is left untouched and the fault points at the column of the value itself.
  const ParsedInteger parsed = parseInteger(found.text);
  if (found.text.empty() || parsed.errorPosition != 0) {
    fault = {found.column, filled(translated("{1} is not a number: no result file of kvz"),
                                  {filled(translated(what), {std::to_string(scale)})})};
    return false;
  }
  value = parsed.value;
  return true;
}

bool valueIs(const ResultLine& line, std::size_t index, std::string_view expected,
             std::string_view what, ResultFault& fault) {
  if (line.values[index].text == expected) return true;
  fault = {line.values[index].column,
           filled(translated("the {1} is not \"{2}\": no result file of kvz"),
                  {translated(what), expected})};
  return false;
}

// The closing values, counted from the end of the line: biologist, speed class, "", total.
bool readClosing(const ResultLine& line, ClosingValues& closing, ResultFault& fault) {
  // The line must hold at least four values, because `end` is unsigned and end - 4 would wrap
  // round. The checks stop at the first failure, so `fault` describes the leftmost bad value.
  const std::size_t end = line.values.size();
  return numberAt(line, end - 4, translatable("the biologist value"), closing.biologist, fault) &&
         numberAt(line, end - 3, translatable("the speed class"), closing.speedClass, fault) &&
         valueIs(line, end - 2, "", translatable("value before the total time"), fault) &&
         numberAt(line, end - 1, translatable("the total time"), closing.totalSeconds, fault);
}

// The readers index the values without bounds checks of their own and rely on the minimum required
// here.
std::optional<ResultLine> splitChecked(std::string_view bytes, std::size_t leastValues,
                                       ResultFault& fault) {
  ResultLine line = splitResultLine(bytes);
  if (!line.fault.empty()) {
    fault = {line.faultColumn, line.fault};
    return std::nullopt;
  }
  if (line.values.size() < leastValues) {
    // A short line is reported just past its last byte: 80 bytes give column 81.
    fault = {static_cast<int>(bytes.size()) + 1,
             filled(translatedCount("the line holds {1} values instead of {2}: the file is cut "
                                    "short or no result file",
                                    "the line holds {1} values instead of {2}: the file is cut "
                                    "short or no result file",
                                    line.values.size()),
                    {std::to_string(line.values.size()), std::to_string(leastValues)})};
    return std::nullopt;
  }
  return line;
}

}  // namespace

std::optional<ScaleFile> readScaleFile(std::string_view bytes, ResultFault& fault) {
  const auto line = splitChecked(bytes, ScaleFileValue::count, fault);
  if (!line) return std::nullopt;
  ScaleFile file;
  for (int scale = 1; scale <= maxScale; ++scale) {
    // Scales count from 1 and values from firstScale, so scale 1 is the value at firstScale
    // itself.
    const std::size_t index = ScaleFileValue::firstScale + scale - 1;
    if (!numberAt(*line, index, translatable("the value of scale {1}"), file.values[scale], fault,
                  scale)) {
      return std::nullopt;
    }
    file.columns[scale] = line->values[index].column;
  }
  // The code may hold ", ": it is everything between the scales and the fixed values after it.
  const std::size_t end = line->values.size();
  // ScaleFileValue::afterCode is the number of values behind the code, so this is the index of the
  // first of them. A code "A, B" is split into two values, which moves this index one further;
  // joinedValues puts the code together again.
  const std::size_t afterCode = end - ScaleFileValue::afterCode;
  file.code = joinedValues(*line, ScaleFileValue::code, afterCode - 1);
  // Turns a position of the layout, which counts the code as one value, into an index of this
  // line: position code + 1 gives afterCode, code + 2 the value after it.
  const auto at = [&](int value) { return afterCode + value - ScaleFileValue::code - 1; };
  if (!valueIs(*line, at(ScaleFileValue::empty), "", translatable("value after the code"), fault)) {
    return std::nullopt;
  }
  // The gender is 1 or 2 as typed, or the mark of item 207 written over it.
  file.genderText = line->values[at(ScaleFileValue::genderText)].text;
  // Checked as a number but kept as text, because readAnswerFile compares it with the answer
  // file's text as written.
  if (!isNumber(file.genderText)) {
    fault = {line->values[at(ScaleFileValue::genderText)].column,
             translated("the gender is not a number: no result file of kvz")};
    return std::nullopt;
  }
  file.ageText = line->values[at(ScaleFileValue::ageText)].text;
  if (!isNumber(file.ageText)) {
    fault = {line->values[at(ScaleFileValue::ageText)].column,
             translated("the age is not a number: no result file of kvz")};
    return std::nullopt;
  }
  if (!valueIs(*line, at(ScaleFileValue::constant), constantValue,
               translatable("value after the age"), fault) ||
      !readClosing(*line, file.closing, fault)) {
    return std::nullopt;
  }
  return file;
}

std::optional<AnswerFile> readAnswerFile(std::string_view bytes, const ScaleFile& scores,
                                         ResultFault& fault) {
  const auto line = splitChecked(bytes, AnswerFileValue::count, fault);
  if (!line) return std::nullopt;
  AnswerFile file;
  const std::size_t end = line->values.size();
  const std::size_t closingStart = end - AnswerFileValue::afterCode;
  // The end of the line is checked first, since closingStart is the border from which the
  // respondent's texts are measured below.
  if (!valueIs(*line, closingStart, blankValue, translatable("value after the slots"), fault) ||
      !valueIs(*line, closingStart + 1, constantValue, translatable("value after the blank"),
               fault) ||
      !readClosing(*line, file.closing, fault)) {
    return std::nullopt;
  }
  // Slots 1 to 205 hold a single mark each, which cannot contain a separator, so their positions
  // from the start are fixed whatever the texts behind them hold.
  for (int slot = 1; slot < fullNameSlot; ++slot) {
    const ResultValue& value = line->values[AnswerFileValue::firstMark + slot - 1];
    if (value.text != "0" && value.text != "1" && value.text != "2") {
      fault = {value.column, filled(translated("slot {1} holds no mark: no answer file of kvz"),
                                    {std::to_string(slot)})};
      return std::nullopt;
    }
    file.slots[slot] = value.text;
    file.columns[slot] = value.column;
  }

  // Slots 206 to 210: the respondent's texts, some perhaps overwritten by marks.
  const std::size_t first = AnswerFileValue::name;
  const std::size_t middle = closingStart - first;  // 5 values, more for texts with ", "
  // Counts the separators inside the texts: 7 values for the 5 slots give 2 extra.
  file.extraValues = static_cast<int>(middle) - (fileCodeSlot - fullNameSlot + 1);
  // [slot - 206]: the first and last value of each respondent slot.
  std::array<std::pair<std::size_t, std::size_t>, 5> spans;
  if (file.extraValues == 0) {
    // Without extra values each slot is one value, and the score file is not needed.
    for (std::size_t i = 0; i < spans.size(); ++i) spans[i] = {first + i, first + i};
  } else {
    // The code is the score files' code, at the end; the name ends before a gender and an
    // age that are those of the score files, and the date follows them.
    std::size_t codeValues = 1;
    // The number of values the code takes up is its separators plus one: "A, B" takes two.
    for (std::size_t at = scores.code.find(resultSeparator); at != std::string::npos;
         at = scores.code.find(resultSeparator, at + 1)) {
      ++codeValues;
    }
    if (codeValues + 3 > middle ||
        joinedValues(*line, closingStart - codeValues, closingStart - 1) != scores.code) {
      // The line does not end with the score file's code, as when a mark was written over slot
      // 210. The code is then taken as one value.
      codeValues = 1;
    }
    const std::size_t codeStart = closingStart - codeValues;
    std::vector<std::size_t> splits;
    // `i` is a candidate for the gender. Starting at first + 1 leaves the name at least one value,
    // and the upper limit leaves one for the date. With the values A, B, 1, 34, a date and a code,
    // where the score file has gender 1 and age 34, the third value matches and the name is "A,
    // B".
    for (std::size_t i = first + 1; i + 2 < codeStart; ++i) {
      if (line->values[i].text == scores.genderText && line->values[i + 1].text == scores.ageText) {
        splits.push_back(i);
      }
    }
    // With no match, gender, age and date are taken as the last three values before the code, and
    // the extra ones go to the name. With several matches the first is used, which gives the
    // shortest name.
    const std::size_t gender = splits.empty() ? codeStart - 3 : splits.front();
    // Set for no match as well as for several, so that callers can tell a guessed division from a
    // certain one.
    file.splitAmbiguous = splits.size() != 1;
    spans = {{{first, gender - 1},
              {gender, gender},
              {gender + 1, gender + 1},
              {gender + 2, codeStart - 1},
              {codeStart, closingStart - 1}}};
  }
  // Texts split at a separator are joined again, and the column is that of a slot's first value.
  for (int slot = fullNameSlot; slot <= fileCodeSlot; ++slot) {
    const auto [from, to] = spans[static_cast<std::size_t>(slot - fullNameSlot)];
    file.slots[slot] = joinedValues(*line, from, to);
    file.columns[slot] = line->values[from].column;
  }
  // The named fields repeat slots 206 to 210, so one of them may hold a mark instead of the
  // respondent's text.
  file.name = file.slots[fullNameSlot];
  file.genderText = file.slots[genderSlot];
  file.ageText = file.slots[ageSlot];
  file.date = file.slots[dateSlot];
  file.code = file.slots[fileCodeSlot];
  return file;
}
