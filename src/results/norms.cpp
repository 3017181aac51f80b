#include "results/norms.h"

#include "platform/console.h"
#include "platform/numbers.h"
#include "platform/text_file.h"

namespace {

// A block of the norms file: one row per raw score 0 to 26.
constexpr int rowsPerBlock = maxRawScore + 1;
// Each row holds one right-aligned field of this width per primary scale.
constexpr int fieldWidth = 4;
// The five age groups within a gender, women's blocks first.
constexpr int ageGroupsPerGender = 5;

// Upper age of groups 1 to 4: an age above limit g belongs to group g + 1 at least.
constexpr std::int16_t ageGroupLimits[] = {19, 24, 33, 45};

std::int16_t ageGroupFor(std::int16_t age) {
  std::int16_t group = 1;
  for (int g = 1; g <= 4; ++g) {
    if (age > ageGroupLimits[g - 1]) group = static_cast<std::int16_t>(g + 1);
  }
  return group;
}

void loadNormsBlock(TestRecord& record, int block) {
  TextFile file;
  openForReading(file, record.config.normsFileName);
  for (int line = 0; line < rowsPerBlock * block; ++line) skipLine(file);
  for (int raw = 0; raw <= maxRawScore; ++raw) {
    for (int scale = 1; scale <= primaryScales; ++scale) {
      record.norms[scale][raw] = ParseInteger(readField(file, fieldWidth)).value;
    }
    skipLine(file);
  }
  closeFile(file);
}

}  // namespace

void convertToNorms(TestRecord& record) {
  record.ageGroup = ageGroupFor(record.age);
  const int block = (2 - record.gender) * ageGroupsPerGender + record.ageGroup - 1;
  loadNormsBlock(record, block);

  // A raw score the table has no row for converts to 0.
  for (int scale = 1; scale <= primaryScales; ++scale) {
    const std::int16_t raw = record.scaleScores[scale];
    record.scaleScores[scale] = raw >= 0 && raw <= maxRawScore ? record.norms[scale][raw] : 0;
  }
  discardLineInput();
}
