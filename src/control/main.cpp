// kvz: a Czech questionnaire test at a text console, one respondent per run.
#include "control/test_driver.h"

namespace {
TestRecord record;  // all state of this run
}

int main() {
  runTest(record);
}
