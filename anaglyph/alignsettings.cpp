/*
 * Defines the run's shared alignment values and the saturating sum that shifts them.
 */
#include "anaglyph/alignsettings.h"

#include <algorithm>
#include <limits>

AlignSettings alignSettings;

std::int32_t AddClamped(std::int32_t value, std::int64_t by) {
  constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
  // 2147483647 plus 5 is summed in 64 bits, then held at 2147483647.
  return static_cast<std::int32_t>(std::clamp(value + by, low, high));
}
