/*
 * Replaces the primary scales' raw scores by norm scores, after fetching the respondent's norms
 * block if the caller has not supplied one.
 */
#include "results/norms.h"

#include "platform/text_file.h"
#include "record/norms_layout.h"
#include "results/norms_file.h"

void convertToNorms(RunRecord& record) {
  record.ageGroup = static_cast<std::int16_t>(ageGroupOf(record.age));
  const int block = normsBlockOf(record.gender, record.ageGroup);
  TextFile normsFile;
  openForReading(normsFile, record.config.normsFileName);
  readNormsBlock(readerOf(normsFile), block, record.norms);
  closeFile(normsFile);

  convertWithNorms(record);
}

void convertWithNorms(RunRecord& record) {
  convertWithNorms(record, record.norms);
}

// Overwrites the scores in place, so it must run once per tally: a second call would take norm
// scores for raw ones.
void convertWithNorms(ScoreTally& tally, const NormsTable& norms) {
  // A raw score the table has no row for converts to 0.
  for (int scale = 1; scale <= primaryScales; ++scale) {
    const std::int16_t raw = tally.scaleScores[scale];
    tally.scaleScores[scale] = raw >= 0 && raw <= maxRawScore ? norms[scale][raw] : 0;
  }
}
