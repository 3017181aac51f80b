#include "items/answer_capture.h"

#include <string_view>

#include "items/item_time.h"
#include "journal/journal.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/numbers.h"
#include "record/item_layout.h"

namespace {

constexpr auto retryLine = kamenicky(u8" Znovu! (1, 2, 3)   :");

bool isValidAnswer(const ParsedInteger& parsed) {
  return parsed.errorPosition == 0 && parsed.value >= lowestAnswer && parsed.value <= highestAnswer;
}

}  // namespace

void busyPause(std::int16_t count) {
  // The counter is volatile, so every step is a load and a store that an optimised build may not
  // leave out. It counts in 32 bits, so that a count of 32767 ends.
  volatile std::int32_t counted = 0;
  while (counted < count) counted = counted + 1;
}

void captureAnswer(RunRecord& record) {
  // Without a terminal the keys follow the ready prompt's line in the standard input stream:
  // the rest of a reply longer than that prompt reads is no key.
  discardLineInput();
  const WallTime start = wallTimeNow();
  noteShown(record, start);
  for (;;) {
    const char key = static_cast<char>(readKey());
    const WallTime keyTime = wallTimeNow();
    const std::int32_t seconds = itemTimeOf(start.daySeconds, keyTime.daySeconds);
    record.itemSeconds[record.currentItem] = seconds;
    const ParsedInteger parsed = parseInteger(std::string_view(&key, 1));
    noteKey(record, key, isValidAnswer(parsed), start, keyTime, seconds);
    deliverOutput();  // nothing written before the pause waits for it
    busyPause(record.config.pauseCount);
    record.answer = parsed.value;
    if (isValidAnswer(parsed)) return;
    writeLine(retryLine);
    ringBell();
  }
}
