// What a run's journal holds about each item: the item's scale and key as shown, the accepted
// answer with its times, and the keys refused before it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "record/journal_reading.h"

struct JournalItem {
  std::optional<int> scale, key;          // from the item's (latest) shown line
  std::optional<int> answer;              // the accepted key, 1 to 3
  std::optional<int> seconds;             // its item time in whole seconds
  std::optional<long long> milliseconds;  // since the item was shown
  std::vector<std::string> refusedKeys;   // codes; an extended key as "0+CODE"
};

// The items as the journal names them, built a record at a time as it is read.
struct JournalItemsReading {
  // [item - 1] for items 1 to the highest item the journal names (at most 210).
  std::vector<JournalItem> items;
  bool extendedKeyPending = false;  // a refused 0: the next refused line is its code
};
void addToJournalItems(JournalItemsReading& reading, const JournalRecord& line);
