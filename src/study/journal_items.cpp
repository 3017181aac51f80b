#include "study/journal_items.h"

#include <charconv>

#include "record/journal_layout.h"
#include "record/run_record.h"

namespace {

std::optional<long long> numberIn(const std::string& text) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The item of a shown or key line, 1 to 210; nothing for another number.
std::optional<int> itemNumberIn(const std::string& text) {
  const auto number = numberIn(text);
  if (!number || *number < 1 || *number > maxItems) return std::nullopt;
  return static_cast<int>(*number);
}

JournalItem& itemAt(std::vector<JournalItem>& items, int item) {
  if (static_cast<int>(items.size()) < item) items.resize(static_cast<std::size_t>(item));
  return items[static_cast<std::size_t>(item - 1)];
}

std::optional<int> asInt(const std::optional<long long>& value) {
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}

}  // namespace

std::vector<JournalItem> journalItemsOf(const JournalText& journal) {
  std::vector<JournalItem> items;
  bool extendedKeyPending = false;  // a refused 0: the next refused line is its code
  for (const JournalEntry& entry : journal.entries) {
    const std::vector<std::string>& fields = entry.fields;
    if (entry.event == JournalEvent::shown && fields.size() >= journalShownFields.size()) {
      const auto item = itemNumberIn(fields[0]);
      if (!item) continue;
      JournalItem& record = itemAt(items, *item);
      record.scaleLine = fields[1];
      record.keyLine = fields[2];
      record.scale = asInt(numberIn(fields[1]));
      record.key = asInt(numberIn(fields[2]));
    } else if (entry.event == JournalEvent::key && fields.size() >= journalKeyFields.size()) {
      const auto item = itemNumberIn(fields[0]);
      if (!item) continue;
      JournalItem& record = itemAt(items, *item);
      if (fields[2] == JournalValue::accepted) {
        extendedKeyPending = false;
        const auto code = numberIn(fields[1]);
        if (code) record.answer = static_cast<int>(*code - '0');
        record.seconds = asInt(numberIn(fields[5]));
        record.milliseconds = numberIn(fields[6]);
      } else if (extendedKeyPending && !record.refusedKeys.empty()) {
        record.refusedKeys.back() += "+" + fields[1];
        extendedKeyPending = false;
      } else {
        record.refusedKeys.push_back(fields[1]);
        extendedKeyPending = fields[1] == "0";
      }
    }
  }
  return items;
}
