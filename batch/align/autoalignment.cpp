#include "batch/align/autoalignment.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace {

// A warp that moves no corner this far is not worth a resampling, which
// itself softens the picture by about as much.
constexpr double kLeastCornerMove = 0.5;

// How far the rotation and scale alone move the picture's farthest corner.
double CornerMove(double degrees, double scale, int width, int height) {
  const double angle = degrees * std::numbers::pi / 180;
  const double a = scale * std::sin(angle);
  const double b = scale * std::cos(angle) - 1;
  double most = 0;
  for (const double x : {-(width - 1) / 2.0, (width - 1) / 2.0})
    for (const double y : {-(height - 1) / 2.0, (height - 1) / 2.0})
      most = std::max(most, std::hypot(b * x - a * y, a * x + b * y));
  return most;
}

int WholePixels(double value) {
  return static_cast<int>(std::lround(std::clamp(value, -1e9, 1e9)));
}

// One decimal, never "-0.0".
std::string Decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  const std::string shown = text;
  return shown == "-0.0" ? "0.0" : shown;
}

std::string Moves(int dx, int dy) {
  const std::int64_t x = dx;
  const std::int64_t y = dy;
  std::string text;
  if (x != 0)
    text += std::to_string(std::abs(x)) + " px " + (x < 0 ? "left" : "right");
  if (y != 0)
    text += (text.empty() ? "" : " and ") + std::to_string(std::abs(y)) +
            " px " + (y < 0 ? "up" : "down");
  return (text.empty() ? "left not moved" : "left moved " + text) +
         " (dX= " + std::to_string(x) + " dY= " + std::to_string(-y) +
         " in the Adjustments dialog)";
}

} // namespace

AppliedAlignment ApplyAlignment(const PairAlignment &found, AutoAlignMode mode,
                                int givenDx, int givenDy, int width,
                                int height) {
  AppliedAlignment applied{givenDx, givenDy, false, {}};
  if (!found.found)
    return applied;
  applied.dy = WholePixels(found.verticalOffset);
  if (mode == AutoAlignMode::kVertical)
    return applied;
  applied.dx = found.horizontalShift;
  if (CornerMove(found.rotationDegrees, found.scale, width, height) <
      kLeastCornerMove)
    return applied;
  applied.warpLeft = true;
  applied.warp = {found.rotationDegrees, found.scale,
                  found.verticalOffset - applied.dy};
  return applied;
}

std::string AlignmentReport(const PairAlignment &found,
                            const AppliedAlignment &applied,
                            AutoAlignMode mode) {
  if (!found.found) {
    std::string reason = AlignmentFailureText(found.failure);
    if (found.failure == AlignmentFailure::kTooFewTiles)
      reason += ": " + std::to_string(found.tilesUsed) + " of " +
                std::to_string(found.tilesTried);
    return "auto: warning: cannot align the pictures (" + reason +
           "); made with the given shift, " + Moves(applied.dx, applied.dy) +
           "\n";
  }
  const double degrees = applied.warpLeft ? applied.warp.rotationDegrees : 0;
  const double scale = applied.warpLeft ? applied.warp.scale : 1;
  std::string report = "auto: " + Moves(applied.dx, applied.dy) + ", rotated " +
                       Decimal(degrees) + "°, scaled " + Decimal(100 * scale) +
                       " %\n";
  if (mode == AutoAlignMode::kVertical &&
      (Decimal(found.rotationDegrees) != "0.0" ||
       Decimal(100 * found.scale) != "100.0"))
    report += "auto: found a rotation of " + Decimal(found.rotationDegrees) +
              "° and a scale of " + Decimal(100 * found.scale) +
              " %, not corrected with --auto=vertical\n";
  return report;
}
