/*
 * Folds a run's journal, one record per call, into an entry for each item. A shown record sets the
 * item's scale and key, an accepted key its answer and times, and a refused key joins the item's
 * list. Other kinds of record, and item numbers out of range, change nothing. Records must come in
 * journal order, because extendedKeyPending carries the first half of a refused extended key over
 * to the next call.
 */
#include "study/journal_items.h"

#include <limits>
#include <variant>

#include "record/journal_layout.h"
#include "record/run_record.h"

namespace {

// The item of a shown or key line, 1 to 210; nothing for another number.
std::optional<int> itemNumberIn(const JournalNumber& number) {
  if (!number || *number < 1 || *number > maxItems) return std::nullopt;
  return static_cast<int>(*number);
}

std::optional<int> asInt(const JournalNumber& number) {
  if (!number || *number < std::numeric_limits<int>::min() ||
      *number > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(*number);
}

std::string codeText(const JournalNumber& code) {
  return code ? std::to_string(*code) : std::string();
}

// Grows the list up to `item`, leaving empty entries for items skipped. The reference holds only
// until the list grows again.
JournalItem& itemAt(std::vector<JournalItem>& items, int item) {
  if (static_cast<int>(items.size()) < item) items.resize(static_cast<std::size_t>(item));
  return items[static_cast<std::size_t>(item - 1)];
}

}  // namespace

void addToJournalItems(JournalItemsReading& reading, const JournalRecord& line) {
  std::vector<JournalItem>& items = reading.items;
  if (const auto* shown = std::get_if<JournalShown>(&line.event)) {
    const auto item = itemNumberIn(shown->item);
    if (!item) return;
    JournalItem& record = itemAt(items, *item);
    record.scale = asInt(shown->scale);
    record.key = asInt(shown->key);
  } else if (const auto* key = std::get_if<JournalKey>(&line.event)) {
    const auto item = itemNumberIn(key->item);
    if (!item) return;
    JournalItem& record = itemAt(items, *item);
    if (key->accepted) {
      reading.extendedKeyPending = false;
      if (key->code) record.answer = answerOfKeyCode(*key->code);
      record.seconds = asInt(key->itemSeconds);
      record.milliseconds = key->milliseconds;
    } else if (reading.extendedKeyPending && !record.refusedKeys.empty()) {
      // The second half of an extended key joins the first: codes 0 and 72 leave the single entry
      // "0+72".
      std::string& extended = record.refusedKeys.back();
      extended += '+';
      extended += codeText(key->code);
      reading.extendedKeyPending = false;
    } else {
      record.refusedKeys.push_back(codeText(key->code));
      // A missing code does not equal 0, so only a real 0 waits for a second half.
      reading.extendedKeyPending = key->code == 0;
    }
  }
}
