/*
 * Resets the whole record to its defaults but carries the configuration across.
 */
#include "control/test_record.h"

void setStartupValues(TestRecord& record) {
  const TestConfig config = record.config;
  record = TestRecord{};
  record.config = config;
  for (int slot = 1; slot <= maxItems; ++slot) record.answerMarks[slot] = "0";
}
