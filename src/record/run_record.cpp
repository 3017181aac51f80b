/*
 * Resets a record by copying configuration and journal out, overwriting everything, then putting
 * both back.
 */
#include "record/run_record.h"

void setStartupValues(RunRecord& record) {
  const Configuration config = record.config;
  const JournalState journal = record.journal;
  record = RunRecord{};
  record.config = config;
  record.journal = journal;
  for (int slot = 1; slot <= maxItems; ++slot) record.answerMarks[slot] = "0";
}
