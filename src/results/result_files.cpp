#include "results/result_files.h"

#include "platform/numbers.h"
#include "platform/text_file.h"
#include "record/result_file_name.h"
#include "record/result_layout.h"

namespace {

void writeValue(TextFile& file, std::string_view text) {
  writeText(file, text);
  writeText(file, resultSeparator);
}

void writeValue(TextFile& file, std::int32_t number) {
  writeValue(file, formatInteger(number, 0));
}

// The line end, then the file is closed: only now does it get its name.
void finishResultFile(TextFile& file) {
  writeLine(file, {});
  closeFile(file);
}

// The end of every result line: biologist, speed class, an empty value, the total time.
void writeClosingFigures(TextFile& file, const RunRecord& record) {
  writeValue(file, record.biologist);
  writeValue(file, record.speedClass);
  writeValue(file, "");
  writeValue(file, record.totalSeconds);
}

// Opens the result file of `extension` and writes the values of scales 1 to 28 and the end
// of the line that the score and time files share.
template <typename Values>
void writeScaleFile(const RunRecord& record, std::string_view extension, const Values& values) {
  TextFile file;
  createForWriting(file, diskName(resultFileNameFor(record, extension)));
  for (int scale = 1; scale <= maxScale; ++scale) writeValue(file, values[scale]);
  writeValue(file, record.fileCode);
  writeValue(file, "");
  writeValue(file, record.answerMarks[genderSlot]);
  writeValue(file, record.answerMarks[ageSlot]);
  writeValue(file, constantValue);
  writeClosingFigures(file, record);
  finishResultFile(file);
}

}  // namespace

void writeAnswerFile(const RunRecord& record) {
  // Written over the placeholder under the name reserved at registration.
  TextFile file;
  createForWriting(file, diskName(record.answerFileName));
  for (int slot = 1; slot <= maxItems; ++slot) writeValue(file, record.answerMarks[slot]);
  writeValue(file, blankValue);
  writeValue(file, constantValue);
  writeClosingFigures(file, record);
  finishResultFile(file);
}

void writeScoreFile(const RunRecord& record, std::string_view extension) {
  writeScaleFile(record, extension, record.scaleScores);
}

void writeTimeFile(const RunRecord& record) {
  writeScaleFile(record, timeFileExtension, record.scaleSeconds);
}
