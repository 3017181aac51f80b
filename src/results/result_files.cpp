#include "results/result_files.h"

#include "platform/numbers.h"
#include "platform/text_file.h"
#include "record/result_file_name.h"

namespace {

// Every value of a result file, the last one too, is followed by this.
constexpr std::string_view separator = ", ";
// Fixed pieces of the lines: an empty field, the constant 2, and an empty field before the total.
constexpr std::string_view answerTrailerStart = " , 2, ";
constexpr std::string_view emptyField = ", , ";
constexpr std::string_view constantTwo = ", 2, ";

void writeNumber(TextFile& file, std::int32_t value) {
  writeText(file, formatInteger(value, 0));
}

void openResultFile(TextFile& file, const RunRecord& record) {
  createForWriting(file, diskName(record.resultFileName));
}

// The line end, then the file is closed: only now does it get its name.
void finishResultFile(TextFile& file) {
  writeLine(file, {});
  closeFile(file);
}

// The end of every result line: biologist, speed class, an empty field, the total time.
void writeClosingFigures(TextFile& file, const RunRecord& record) {
  writeNumber(file, record.biologist);
  writeText(file, separator);
  writeNumber(file, record.speedClass);
  writeText(file, emptyField);
  writeNumber(file, record.totalSeconds);
  writeText(file, separator);
}

// What follows the 28 values of the score and time files.
void writeResultTrailer(TextFile& file, const RunRecord& record) {
  writeText(file, record.fileCode);
  writeText(file, emptyField);
  writeText(file, record.answerMarks[genderSlot]);
  writeText(file, separator);
  writeText(file, record.answerMarks[ageSlot]);
  writeText(file, constantTwo);
  writeClosingFigures(file, record);
}

}  // namespace

void writeAnswerFile(RunRecord& record) {
  // Written over the placeholder under the name reserved at registration.
  TextFile file;
  openResultFile(file, record);
  for (int slot = 1; slot <= maxItems; ++slot) {
    writeText(file, record.answerMarks[slot]);
    writeText(file, separator);
  }
  writeText(file, answerTrailerStart);
  writeClosingFigures(file, record);
  finishResultFile(file);
}

void writeScoreFile(RunRecord& record, std::string_view extension) {
  record.resultFileName = resultFileNameFor(record, extension);
  TextFile file;
  openResultFile(file, record);
  for (int scale = 1; scale <= maxScale; ++scale) {
    record.scratchText = formatInteger(record.scaleScores[scale], 0);
    writeText(file, record.scratchText);
    writeText(file, separator);
  }
  writeResultTrailer(file, record);
  finishResultFile(file);
}

void writeTimeFile(RunRecord& record) {
  record.resultFileName = resultFileNameFor(record, timeFileExtension);
  TextFile file;
  openResultFile(file, record);
  for (int scale = 1; scale <= maxScale; ++scale) {
    writeNumber(file, record.scaleSeconds[scale]);
    writeText(file, separator);
  }
  writeResultTrailer(file, record);
  finishResultFile(file);
}
