/*
 * Simulates respondents whose answers follow hidden traits, so that an analysis can be compared
 * with a structure known beforehand. A run draws three normal traits, turns them into answers item
 * by item and is written at once. One generator seeded from the variant serves the whole study, so
 * adding or reordering a draw changes the answers after it.
 */
#include "support/items_study.h"

#include <algorithm>
#include <random>
#include <string>

namespace kvztest {

GeneratedQuestionnaire itemsStudyQuestionnaire(int variant) {
  GeneratedQuestionnaire items;
  const auto add = [&](int count, int scale) {
    for (int i = 0; i < count; ++i) {
      items.scales.push_back(scale);
      // The size is read before the push, so item 1 gets key 1, item 2 key 3, and so on across the
      // scales.
      items.keys.push_back(items.keys.size() % 2 == 0 ? 1 : 3);
    }
  };
  add(10, 1);
  add(6, 3);
  add(4, 18);
  add(2, 17);
  items.itemLine = "polozka varianty " + std::to_string(variant);
  return items;
}

void writeItemsStudy(const Workspace& folder, int runs, int variant) {
  const GeneratedQuestionnaire items = itemsStudyQuestionnaire(variant);
  writeGeneratedQuestionnaire(folder, items);
  std::mt19937 random(static_cast<unsigned>(20261226 + variant));
  std::normal_distribution<double> normal;
  std::uniform_int_distribution<int> anyAnswer(1, 3), anyTime(1, 12);
  for (int r = 0; r < runs; ++r) {
    GeneratedRun run;
    run.number = r + 1;
    run.gender = r % 2 + 1;
    // Ages run from 16 to 65 in steps of 7 that wrap around: run 1 is 16, run 2 is 23, run 9 is
    // 22.
    run.age = 16 + (r * 7) % 50;
    // A trait per scale; T1 and X share the third.
    const double traits[] = {normal(random), normal(random), normal(random)};
    for (std::size_t i = 0; i < items.scales.size(); ++i) {
      const int item = static_cast<int>(i) + 1;
      const int scale = items.scales[i];
      const double trait = traits[scale == 1 ? 0 : scale == 3 ? 1 : 2];
      const int key = items.keys[i];
      int answer = 0;
      if (std::find(itemsStudyRandomItems.begin(), itemsStudyRandomItems.end(), item) !=
          itemsStudyRandomItems.end()) {
        answer = anyAnswer(random);
      } else {
        const double drawn = trait + 0.8 * normal(random);
        // The noisy trait is cut at 0.4 and -0.4. With key 1, a trait of 1.0 and noise of -0.5
        // give 0.6 and the answer 1; a value of 0.1 gives 2, and -0.6 gives the opposite end, 3.
        answer = drawn > 0.4 ? key : drawn > -0.4 ? 2 : 4 - key;
      }
      run.answers.push_back(answer);
      run.seconds.push_back(anyTime(random));
    }
    writeGeneratedRun(folder, items, run);
  }
}

}  // namespace kvztest
