#ifndef TESTS_ALIGN_ALIGNMENTERROR_H
#define TESTS_ALIGN_ALIGNMENTERROR_H

#include "batch/align/alignmentfinder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// A known warp of the left eye of a pair: WarpedEye(eye, degrees, scale,
// down). The finder should find the correction that undoes it.
struct KnownWarp {
  double degrees = 0;
  double scale = 1;
  double down = 0;
};

// How far the found correction is from the true one.
struct AlignmentError {
  // The largest vertical distance, over the four corners of the picture,
  // between where the found and the true correction put a corner of the
  // warped left eye.
  double cornerPixels = 0;
  // Degrees, and the scale as a fraction (0.0005 is 0.05 %).
  double rotationDegrees = 0;
  double scale = 0;
};

// The true correction undoes the known warp and then makes the correction
// that the unwarped pair needs, `base`; by default none, as for a pair that
// is lined up already.
inline AlignmentError ErrorOf(const PairAlignment &found,
                              const KnownWarp &known, int width, int height,
                              const PairAlignment &base = PairAlignment{}) {
  const double toRadians = std::numbers::pi / 180;
  // Undoing the warp: p = (1 / s) R(-angle) (q - (0, down)).
  const double uc = std::cos(known.degrees * toRadians) / known.scale;
  const double us = std::sin(known.degrees * toRadians) / known.scale;
  const double bc = base.scale * std::cos(base.rotationDegrees * toRadians);
  const double bs = base.scale * std::sin(base.rotationDegrees * toRadians);
  const double fc = found.scale * std::cos(found.rotationDegrees * toRadians);
  const double fs = found.scale * std::sin(found.rotationDegrees * toRadians);
  AlignmentError error;
  for (const double x : {-(width - 1) / 2.0, (width - 1) / 2.0})
    for (const double y : {-(height - 1) / 2.0, (height - 1) / 2.0}) {
      const double px = uc * x + us * (y - known.down);
      const double py = -us * x + uc * (y - known.down);
      const double truth = bs * px + bc * py + base.verticalOffset;
      const double putAt = fs * x + fc * y + found.verticalOffset;
      error.cornerPixels =
          std::max(error.cornerPixels, std::abs(putAt - truth));
    }
  error.rotationDegrees =
      std::abs(found.rotationDegrees - (base.rotationDegrees - known.degrees));
  error.scale = std::abs(found.scale * known.scale / base.scale - 1);
  return error;
}

#endif
