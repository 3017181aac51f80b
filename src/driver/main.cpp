// kvz: a Czech questionnaire test at a text console, one respondent per run.
#include "driver/driver.h"

namespace {
RunRecord record;  // all state of this run
}

int main() {
  runQuestionnaire(record);
}
