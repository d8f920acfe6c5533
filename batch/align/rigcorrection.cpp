/*
 * Fits one similarity model to the matches of all pairs together, then words it as a report line
 * and measures single pairs against it. The residual that FitRig leaves in the result is the
 * yardstick for RigDisagreement, so the fit comes first.
 */
#include "batch/align/rigcorrection.h"

#include <algorithm>
#include <cstdio>

namespace {

// A pair disagrees when the rig's correction leaves it this much vertical
// disparity, and this many times what it leaves over all the pairs.
constexpr double kLeastDisagreement = 1.0;
constexpr double kDisagreementFactor = 3.0;

std::string Decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

} // namespace

RigCorrection FitRig(const std::vector<PairMatches> &pairs) {
  RigCorrection rig;
  // Counted for the report; FitPairs still receives the whole list, failed pairs included.
  rig.pairs = static_cast<int>(
      std::count_if(pairs.begin(), pairs.end(), [](const PairMatches &p) {
        return p.failure == AlignmentFailure::kNone;
      }));
  rig.fit = FitPairs(pairs, ModelTerms::kSimilarity);
  return rig;
}

std::string RigReport(const RigCorrection &rig) {
  if (!rig.fit.found)
    return "auto=rig: no one correction for the folder's pairs (" +
           std::string(AlignmentFailureText(rig.fit.failure)) +
           "); each pair is aligned on its own";
  return "auto=rig: one correction for " + std::to_string(rig.pairs) +
         " pairs: " + Decimal(rig.fit.verticalOffset) + " px down, rotated " +
         Decimal(rig.fit.rotationDegrees) + "°, scaled " +
         Decimal(100 * rig.fit.scale) + " %; " +
         std::to_string(rig.fit.matchesUsed) + " matches, " +
         Decimal(rig.fit.residual) + " px left";
}

std::string RigDisagreement(const RigCorrection &rig,
                            const PairAlignment &pair) {
  // A residual of 0.2 px over the folder gives max(1.0, 0.6) = 1.0, so a very good fit does not
  // flag tiny differences; 0.5 px gives 1.5. A pair exactly at the limit still agrees.
  const double limit =
      std::max(kLeastDisagreement, kDisagreementFactor * rig.fit.residual);
  if (pair.residual <= limit)
    return {};
  return "auto: warning: this pair disagrees with the rig's correction: it "
         "leaves " +
         Decimal(pair.residual) + " px of vertical disparity, against " +
         Decimal(rig.fit.residual) + " px over the folder";
}
