#include "batch/align/autoalignment.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

PairAlignment Found(double offset, double degrees, double scale, int shift) {
  PairAlignment found;
  found.found = true;
  found.verticalOffset = offset;
  found.rotationDegrees = degrees;
  found.scale = scale;
  found.horizontalShift = shift;
  found.tilesUsed = 300;
  found.tilesTried = 400;
  return found;
}

PairAlignment NotFound(AlignmentFailure failure, int used, int tried) {
  PairAlignment found;
  found.failure = failure;
  found.tilesUsed = used;
  found.tilesTried = tried;
  return found;
}

TEST(ApplyAlignmentTest, WarpsOnlyWhereRotationAndSizeMoveACorner) {
  // The corners of 1001 x 801 lie 640.3 px from the centre: a scale of
  // 1 + 0.5 / 640.3 moves them by half a pixel.
  constexpr double kHalfPixelScale = 0.5 / 640.3125;
  struct Case {
    const char *name;
    PairAlignment found;
    AutoAlignMode mode;
    int dx, dy;
    bool warp;
    double shiftDown;
  };
  const Case cases[] = {
      {"not found", NotFound(AlignmentFailure::kFlat, 0, 0),
       AutoAlignMode::kFull, 5, -6, false, 0},
      {"vertical keeps dx", Found(-2.6, 3, 1.03, -40), AutoAlignMode::kVertical,
       5, -3, false, 0},
      {"negligible rotation", Found(2.4, 0.01, 1, -40), AutoAlignMode::kFull,
       -40, 2, false, 0},
      {"rotation and size", Found(-3.3, 0.4, 1.002, -27), AutoAlignMode::kFull,
       -27, -3, true, -0.3},
      {"half a pixel more", Found(0.5, 0, 1 + 1.01 * kHalfPixelScale, 3),
       AutoAlignMode::kFull, 3, 1, true, -0.5},
      {"just under half a pixel", Found(0.5, 0, 1 + 0.99 * kHalfPixelScale, 3),
       AutoAlignMode::kFull, 3, 1, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const AppliedAlignment applied =
        ApplyAlignment(c.found, c.mode, 5, -6, 1001, 801);
    EXPECT_EQ(applied.dx, c.dx);
    EXPECT_EQ(applied.dy, c.dy);
    ASSERT_EQ(applied.warpLeft, c.warp);
    if (!c.warp)
      continue;
    EXPECT_DOUBLE_EQ(applied.warp.rotationDegrees, c.found.rotationDegrees);
    EXPECT_DOUBLE_EQ(applied.warp.scale, c.found.scale);
    EXPECT_NEAR(applied.warp.shiftDown, c.shiftDown, 1e-12);
  }
}

TEST(AlignmentReportTest, SaysWhatWasFoundAndApplied) {
  struct Case {
    PairAlignment found;
    AutoAlignMode mode;
    int givenDx, givenDy;
    const char *report;
  };
  const Case cases[] = {
      {Found(-3.2, 0.4, 1.002, -27), AutoAlignMode::kFull, 0, 0,
       "auto: left moved 27 px left and 3 px up (dX= -27 dY= 3 in the "
       "Adjustments dialog), rotated 0.4°, scaled 100.2 %\n"},
      {Found(4.6, -1.26, 0.9951, 12), AutoAlignMode::kFull, 0, 0,
       "auto: left moved 12 px right and 5 px down (dX= 12 dY= -5 in the "
       "Adjustments dialog), rotated -1.3°, scaled 99.5 %\n"},
      {Found(0.2, -0.004, 1.00001, 0), AutoAlignMode::kFull, 0, 0,
       "auto: left not moved (dX= 0 dY= 0 in the Adjustments dialog), "
       "rotated 0.0°, scaled 100.0 %\n"},
      {Found(-4, 0, 1, 0), AutoAlignMode::kFull, 0, 0,
       "auto: left moved 4 px up (dX= 0 dY= 4 in the Adjustments dialog), "
       "rotated 0.0°, scaled 100.0 %\n"},
      {Found(-4, 0.4, 1.002, -30), AutoAlignMode::kVertical, 9, 0,
       "auto: left moved 9 px right and 4 px up (dX= 9 dY= 4 in the "
       "Adjustments dialog), rotated 0.0°, scaled 100.0 %\n"
       "auto: found a rotation of 0.4° and a scale of 100.2 %, not corrected "
       "with --auto=vertical\n"},
      {NotFound(AlignmentFailure::kTooFewTiles, 5, 412), AutoAlignMode::kFull,
       -27, 0,
       "auto: warning: cannot align the pictures (too few matched tiles: 5 "
       "of 412); made with the given shift, left moved 27 px left (dX= -27 "
       "dY= 0 in the Adjustments dialog)\n"},
      {NotFound(AlignmentFailure::kFlat, 0, 3), AutoAlignMode::kVertical, 0, 0,
       "auto: warning: cannot align the pictures (the pictures are too "
       "flat); made with the given shift, left not moved (dX= 0 dY= 0 in the "
       "Adjustments dialog)\n"},
      {NotFound(AlignmentFailure::kTooSmall, 0, 0), AutoAlignMode::kFull,
       INT_MIN, INT_MIN,
       "auto: warning: cannot align the pictures (the pictures are too "
       "small); made with the given shift, left moved 2147483648 px left and "
       "2147483648 px up (dX= -2147483648 dY= 2147483648 in the Adjustments "
       "dialog)\n"},
  };
  for (const Case &c : cases) {
    const AppliedAlignment applied =
        ApplyAlignment(c.found, c.mode, c.givenDx, c.givenDy, 1282, 1110);
    EXPECT_EQ(AlignmentReport(c.found, applied, c.mode), c.report);
  }
}

} // namespace
