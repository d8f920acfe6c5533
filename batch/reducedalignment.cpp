/*
 * Chooses how far the eyes may be shrunk for matching, and scales the alignment found on them back
 * up.
 */
#include "batch/reducedalignment.h"

#include <cstdint>

namespace {

constexpr std::int64_t kMatchedPixels = std::int64_t{2} << 20;
constexpr int kMostReduction = 8;

} // namespace

int AlignmentReduction(int width, int height) {
  int factor = 1;
  // For 6000 x 4000, 24,000,000 and then 6,000,000 pixels exceed 2,097,152, but 1500 x 1000 does
  // not: the factor is 4.
  while (std::int64_t{width / factor} * (height / factor) > kMatchedPixels)
    factor *= 2;
  return factor < kMostReduction ? factor : kMostReduction;
}

PairAlignment AtFullSize(PairAlignment found, int reduction) {
  const double r = reduction;
  found.model.offset *= r;
  found.model.perXY /= r;
  found.model.perYY /= r;
  found.verticalOffset *= r;
  found.horizontalShift *= reduction;
  found.residual *= r;
  found.residualBefore *= r;
  return found;
}
