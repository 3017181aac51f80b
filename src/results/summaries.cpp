#include "results/summaries.h"

void computeSummaries(TestRecord&) {}
