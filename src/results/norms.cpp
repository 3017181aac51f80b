#include "results/norms.h"

#include "platform/text_file.h"
#include "record/norms_layout.h"
#include "results/norms_file.h"

namespace {

std::int16_t ageGroupFor(std::int16_t age) {
  std::int16_t group = 1;
  for (int g = 1; g < ageGroupsPerGender; ++g) {
    if (age > ageGroupLimits[g - 1]) group = static_cast<std::int16_t>(g + 1);
  }
  return group;
}

}  // namespace

void convertToNorms(RunRecord& record) {
  record.ageGroup = ageGroupFor(record.age);
  const int block = normsBlockOf(record.gender, record.ageGroup);
  TextFile normsFile;
  openForReading(normsFile, record.config.normsFileName);
  readNormsBlock(normsFile, block, record.norms);
  closeFile(normsFile);

  // A raw score the table has no row for converts to 0.
  for (int scale = 1; scale <= primaryScales; ++scale) {
    const std::int16_t raw = record.scaleScores[scale];
    record.scaleScores[scale] = raw >= 0 && raw <= maxRawScore ? record.norms[scale][raw] : 0;
  }
}
