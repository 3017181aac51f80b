#include "record/run_record.h"

void setStartupValues(RunRecord& record) {
  const Configuration config = record.config;
  record = RunRecord{};
  record.config = config;
  for (int slot = 1; slot <= maxItems; ++slot) record.answerMarks[slot] = "0";
}
