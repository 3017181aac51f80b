// A generated study of a known answer structure for the item analysis's tests: 22 items on
// scales A (items 1-10), C (11-16), T1 (17-20) and X (21-22), each scale's answers driven by a
// trait of its own (T1 and X share one), keys 1 and 3 in turn; items 9 and 10 are answered at
// random, uncorrelated with the rest of their scale.
#pragma once

#include <vector>

#include "support/generated_study.h"
#include "support/workspace.h"

namespace kvztest {

inline const std::vector<int> itemsStudyRandomItems = {9, 10};

// The questionnaire; `variant` changes the item file's bytes (and so its digest) alone.
GeneratedQuestionnaire itemsStudyQuestionnaire(int variant);

// The questionnaire and `runs` runs (answers drawn with the seed `variant`) in the folder,
// genders and ages in turn.
void writeItemsStudy(const Workspace& folder, int runs, int variant);

}  // namespace kvztest
