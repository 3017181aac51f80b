#include "items/answer_capture.h"

#include <string_view>

#include "items/item_time.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/numbers.h"

namespace {

constexpr auto retryLine = kamenicky(u8" Znovu! (1, 2, 3)   :");

bool isValidAnswer(const ParsedInteger& parsed) {
  return parsed.errorPosition == 0 && parsed.value >= 1 && parsed.value <= 3;
}

}  // namespace

void busyPause(std::int16_t count) {
  // The counter is volatile, so every step is a load and a store that an optimised build may not
  // leave out. It counts in 32 bits, so that a count of 32767 ends.
  volatile std::int32_t counted = 0;
  while (counted < count) counted = counted + 1;
}

void captureAnswer(RunRecord& record) {
  discardLineInput();
  // One clock reading gives both forms of the start time.
  const std::int32_t start = daySecondsNow();
  record.startDaySeconds = start;
  record.startSeconds = clockSecondsOf(start);
  for (;;) {
    const char key = static_cast<char>(readKey());
    record.replyText.assign(std::string_view(&key, 1));
    const std::int32_t now = daySecondsNow();
    record.keyDaySeconds = now;
    record.keySeconds = clockSecondsOf(now);
    record.itemSeconds[record.currentItem] = itemTimeOf(record.startDaySeconds, now);
    busyPause(record.config.pauseCount);
    discardLineInput();
    const ParsedInteger parsed = parseInteger(record.replyText);
    record.answer = parsed.value;
    if (isValidAnswer(parsed)) return;
    writeLine(retryLine);
    ringBell();
  }
}
