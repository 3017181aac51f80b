#include "results/norms.h"

#include "platform/console.h"
#include "platform/text_file.h"

namespace {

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

}  // namespace

void convertToNorms(RunRecord& record) {
  record.ageGroup = ageGroupFor(record.age);
  const int block = (2 - record.gender) * ageGroupsPerGender + record.ageGroup - 1;
  TextFile normsFile;
  openForReading(normsFile, record.config.normsFileName);
  readNormsBlock(normsFile, block, record.norms);
  closeFile(normsFile);

  // A raw score the table has no row for converts to 0.
  for (int scale = 1; scale <= primaryScales; ++scale) {
    const std::int16_t raw = record.scaleScores[scale];
    record.scaleScores[scale] = raw >= 0 && raw <= maxRawScore ? record.norms[scale][raw] : 0;
  }
  discardLineInput();
}
