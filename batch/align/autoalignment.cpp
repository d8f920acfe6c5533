/*
 * Turns a fitted alignment of two eyes into the shift, warp and crop to use, and into the text
 * that reports it. ApplyAlignment comes first: its result is handed to AlignmentReport with the
 * same fit, mode and picture size, so that the words match what was applied. Both measure
 * distortion at the picture's corners, with coordinates taken from its centre. Nothing is kept
 * between calls.
 */
#include "batch/align/autoalignment.h"

#include "batch/align/cleancrop.h"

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

// How far the keystone terms alone move the picture's farthest corner.
double KeystoneMove(const VerticalModel &model, int width, int height) {
  double most = 0;
  // The corners suffice: for one sign of x the two terms add up, and their sum grows with both
  // distances from the centre.
  for (const double x : {-(width - 1) / 2.0, (width - 1) / 2.0})
    for (const double y : {-(height - 1) / 2.0, (height - 1) / 2.0})
      most =
          std::max(most, std::abs(model.perXY * x * y + model.perYY * y * y));
  return most;
}

// How far the rotation, scale and keystone move the farthest corner.
double CornerMove(const PairAlignment &found, bool keystone, int width,
                  int height) {
  const double angle = found.rotationDegrees * std::numbers::pi / 180;
  const double a = found.scale * std::sin(angle);
  // Taking 1 off the cosine term leaves the displacement rather than the new position, so no
  // rotation at scale 1 gives exactly 0.
  const double b = found.scale * std::cos(angle) - 1;
  double most = 0;
  for (const double x : {-(width - 1) / 2.0, (width - 1) / 2.0})
    for (const double y : {-(height - 1) / 2.0, (height - 1) / 2.0}) {
      const double down =
          keystone ? found.model.perXY * x * y + found.model.perYY * y * y : 0;
      // For 4000 x 3000 a corner lies about 2500 px from the centre, so 0.01° moves it about 0.44
      // px, below kLeastCornerMove, and 0.02° about 0.87 px, above it.
      most = std::max(most, std::hypot(b * x - a * y, a * x + b * y + down));
    }
  return most;
}

int WholePixels(double value) {
  // The clamp comes before the rounding so that the result fits an int. Halves round away from
  // zero: -2.5 gives -3.
  return static_cast<int>(std::lround(std::clamp(value, -1e9, 1e9)));
}

std::string Fixed(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string shown = text;
  // A small negative value can round to nothing but a sign and zeros: -0.04 at one decimal prints
  // as "-0.0" and becomes "0.0". The "0.0" comparisons in AlignmentReport rely on this.
  if (shown.find_first_not_of("-0.") == std::string::npos && shown[0] == '-')
    shown.erase(0, 1);
  return shown;
}

// One decimal, never "-0.0".
std::string Decimal(double value) { return Fixed(value, 1); }

std::string Moves(int dx, int dy) {
  // Widened first, since neither the absolute value nor the negation of the lowest int fits an
  // int.
  const std::int64_t x = dx;
  const std::int64_t y = dy;
  std::string text;
  if (x != 0)
    text += std::to_string(std::abs(x)) + " px " + (x < 0 ? "left" : "right");
  if (y != 0)
    text += (text.empty() ? "" : " and ") + std::to_string(std::abs(y)) +
            " px " + (y < 0 ? "up" : "down");
  return (text.empty() ? "left not moved" : "left moved " + text) + " (--dx " +
         std::to_string(x) + " --dy " + std::to_string(y) +
         "; dX= " + std::to_string(x) + " dY= " + std::to_string(-y) +
         " in the Adjustments dialog)";
}

std::string Reason(const PairAlignment &found, int width, int height) {
  const std::string tried = std::to_string(found.matchesTried);
  switch (found.failure) {
  case AlignmentFailure::kTooFewMatches:
    return "too few matches agree: " + std::to_string(found.matchesUsed) +
           " of " + tried;
  case AlignmentFailure::kNotBetter:
    return "the correction would leave " + Decimal(found.residual) +
           " px of vertical disparity, against " +
           Decimal(found.residualBefore) + " px without it";
  case AlignmentFailure::kBeyondLimits: {
    std::string fit = "the fit turns the left picture " +
                      Decimal(found.rotationDegrees) + "° and scales it " +
                      Decimal(100 * found.scale) + " %";
    // The keystone is named only when it was among the fitted terms, as it may then be what broke
    // the limits.
    if (found.terms == ModelTerms::kKeystone)
      fit += " with a keystone of " +
             Decimal(KeystoneMove(found.model, width, height)) + " px";
    return fit + ", beyond the limits of " + Decimal(kMostRotationDegrees) +
           "° and " + Decimal(100 * kMostScaleChange) + " %";
  }
  default:
    return AlignmentFailureText(found.failure);
  }
}

} // namespace

AppliedAlignment ApplyAlignment(const PairAlignment &found, AutoAlignMode mode,
                                const WindowChoice &window, int givenDx,
                                int givenDy, int width, int height) {
  // Starts from the given shift without warp or crop, so each early return below leaves a usable
  // result.
  AppliedAlignment applied{givenDx, givenDy, false, {}, std::nullopt};
  if (!found.found)
    return applied;
  applied.dy = WholePixels(found.verticalOffset);
  if (mode == AutoAlignMode::kVertical)
    return applied;
  switch (window.kind) {
  case WindowChoice::Kind::kNearest:
    applied.dx = found.horizontalShift;
    break;
  case WindowChoice::Kind::kPixels:
    // Subtracting moves the left picture further left, which puts the nearest part behind the
    // screen: a shift of 30 with a value of 10 gives 20.
    applied.dx = WholePixels(found.horizontalShift - window.value);
    break;
  case WindowChoice::Kind::kWidthShare:
    applied.dx = WholePixels(found.horizontalShift - window.value * width);
    break;
  case WindowChoice::Kind::kKeep:
    break;
  }
  const bool keystone = mode == AutoAlignMode::kKeystone;
  // The fitted keystone counts here only if the mode applies it; otherwise it could force a warp
  // that does not correct it.
  if (CornerMove(found, keystone, width, height) < kLeastCornerMove)
    return applied;
  applied.warpLeft = true;
  // The warp takes what rounding left of the offset, so the two add up to the whole: 3.4 gives dy
  // 3 and 0.4 here, -2.6 gives dy -3 and also 0.4.
  applied.warp = {
      found.rotationDegrees, found.scale, found.verticalOffset - applied.dy,
      keystone ? found.model.perXY : 0, keystone ? found.model.perYY : 0};
  // Needs the final dx, dy and warp, as all three decide where both eyes have data.
  applied.crop = CleanCrop(applied.warp, applied.dx, applied.dy, width, height);
  return applied;
}

std::string AlignmentReport(const PairAlignment &found,
                            const AppliedAlignment &applied, AutoAlignMode mode,
                            int width, int height, bool exact) {
  if (!found.found)
    return "auto: warning: cannot align the pictures (" +
           Reason(found, width, height) + "); made with the given shift, " +
           Moves(applied.dx, applied.dy) + "\n";
  // Without a warp nothing was turned or resized, so the report says 0.0° and 100.0 % even if the
  // fit found a little of either.
  const double degrees = applied.warpLeft ? applied.warp.rotationDegrees : 0;
  const double scale = applied.warpLeft ? applied.warp.scale : 1;
  std::string report = "auto: " + Moves(applied.dx, applied.dy) + ", rotated " +
                       Decimal(degrees) + "°, scaled " + Decimal(100 * scale) +
                       " %";
  if (applied.warpLeft && applied.warp.HasKeystone())
    report += ", keystone " +
              Decimal(KeystoneMove(found.model, width, height)) + " px";
  report += "; " + std::to_string(found.matchesUsed) + " matches, " +
            Decimal(found.residual) + " px left";
  if (applied.crop)
    report += "; cropped to " + std::to_string(applied.crop->width) + " x " +
              std::to_string(applied.crop->height) + " at " +
              std::to_string(applied.crop->x) + "," +
              std::to_string(applied.crop->y) + " (no pixel without both eyes)";
  report += "\n";
  if (found.reduced)
    report += "auto: the matches lie in one part of the picture: only the "
              "vertical offset is corrected\n";
  // Compares the rounded texts, so the note appears only if it has a visible figure to show: 0.04°
  // and 100.04 % print as 0.0 and 100.0 and are passed over.
  if (mode == AutoAlignMode::kVertical &&
      (Decimal(found.rotationDegrees) != "0.0" ||
       Decimal(100 * found.scale) != "100.0"))
    report += "auto: found a rotation of " + Decimal(found.rotationDegrees) +
              "° and a scale of " + Decimal(100 * found.scale) +
              " %, not corrected with --auto=vertical\n";
  // These figures come from the fit, not from what was applied, so the window here can differ from
  // the --dx above. The keystone terms are multiplied by 1e6 because they are tiny per squared
  // pixel: 2e-8 would print as 0.0000 but shows as 0.0200.
  if (exact)
    report += "auto: fit: offset " + Fixed(found.verticalOffset, 3) +
              " px, rotation " + Fixed(found.rotationDegrees, 4) + "°, scale " +
              Fixed(100 * found.scale, 4) + " %, keystone " +
              Fixed(found.model.perXY * 1e6, 4) + " " +
              Fixed(found.model.perYY * 1e6, 4) + " per Mpx², window " +
              std::to_string(found.horizontalShift) + " px, before " +
              Fixed(found.residualBefore, 3) + " px, after " +
              Fixed(found.residual, 3) + " px\n";
  return report;
}
