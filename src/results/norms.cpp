#include "results/norms.h"

void convertToNorms(TestRecord&) {}
