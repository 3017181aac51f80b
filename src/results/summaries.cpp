#include "results/summaries.h"

#include <cstdint>

namespace {

// The total time is shared out over this fixed number of answers, whatever the item count.
constexpr int averageDivisor = 186;
// A total below this many seconds is the fast speed class.
constexpr int fastLimitSeconds = 700;

// Sums that wrap at 16 and 32 bits, as the stored figures do.
constexpr std::int16_t add16(std::int32_t a, std::int32_t b) {
  return static_cast<std::int16_t>(static_cast<std::int64_t>(a) + b);
}
constexpr std::int32_t add32(std::int64_t a, std::int64_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a + b));
}

}  // namespace

void computeSummaries(ScoreTally& tally) {
  for (int scale : xTotalScales) {
    tally.scaleScores[xScale] = add16(tally.scaleScores[xScale], tally.scaleScores[scale]);
  }

  // Each slowest answer's time leaves its scale ...
  tally.totalSeconds = 0;
  std::int32_t& slowestSlot = tally.scaleSeconds[tally.slowestScale];
  slowestSlot = add32(slowestSlot, -static_cast<std::int64_t>(tally.slowestSeconds));
  std::int32_t& secondSlot = tally.scaleSeconds[tally.secondScale];
  secondSlot = add32(secondSlot, -static_cast<std::int64_t>(tally.secondSeconds));

  for (int scale = 1; scale <= primaryScales; ++scale) {
    tally.totalSeconds = add16(tally.totalSeconds, tally.scaleSeconds[scale]);
  }

  // ... and the average answer time takes its place, in the scale and in the total.
  tally.averageSeconds = static_cast<std::int16_t>(tally.totalSeconds / averageDivisor);
  slowestSlot = add32(slowestSlot, tally.averageSeconds);
  secondSlot = add32(secondSlot, tally.averageSeconds);
  tally.totalSeconds = add16(tally.totalSeconds, 2 * tally.averageSeconds);

  tally.speedClass = tally.totalSeconds < fastLimitSeconds ? 1 : 2;
}
