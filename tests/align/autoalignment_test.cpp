/*
 * Checks how a finder's result becomes the shift, warp and crop of the left picture, and the exact
 * text that reports it. No picture is read: the results are built by hand, ApplyAlignment turns
 * each into an AppliedAlignment, and the report test hands both to AlignmentReport. Most cases sit
 * in tables, so a new one is a new row.
 */
#include "batch/align/autoalignment.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// The match counts and residuals are the same for each result built here. That is why the reports
// of successful cases below all say "300 matches, 0.3 px left": 0.26 is printed with one decimal.
PairAlignment Found(double offset, double degrees, double scale, int shift) {
  PairAlignment found;
  found.found = true;
  found.verticalOffset = offset;
  found.rotationDegrees = degrees;
  found.scale = scale;
  found.horizontalShift = shift;
  found.matchesUsed = 300;
  found.matchesTried = 400;
  found.residual = 0.26;
  found.residualBefore = 2.4;
  return found;
}

// The rest keeps its defaults, `found` among them. A test whose report also names residuals or the
// refused fit sets those afterwards.
PairAlignment NotFound(AlignmentFailure failure, int used, int tried) {
  PairAlignment found;
  found.failure = failure;
  found.matchesUsed = used;
  found.matchesTried = tried;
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
  // dy is the vertical offset rounded to a whole pixel, and shiftDown is what the warp must still
  // add: -3.3 gives -3 and -0.3, and 0.5 gives 1 and -0.5. Without a warp the remainder is
  // dropped, as when 2.4 gives 2. A rotation of 0.01° moves a corner by about 0.11 px, too little
  // for a warp. The last two rows stand on either side of the limit, at 0.505 and 0.495 px.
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
    // The given shift of 5, -6 differs from what the rows find, so a result shows which source it
    // came from: a failed search keeps both numbers, and the vertical mode keeps only the 5.
    const AppliedAlignment applied =
        ApplyAlignment(c.found, c.mode, {}, 5, -6, 1001, 801);
    EXPECT_EQ(applied.dx, c.dx);
    EXPECT_EQ(applied.dy, c.dy);
    ASSERT_EQ(applied.warpLeft, c.warp);
    if (!c.warp)
      continue;
    EXPECT_DOUBLE_EQ(applied.warp.rotationDegrees, c.found.rotationDegrees);
    EXPECT_DOUBLE_EQ(applied.warp.scale, c.found.scale);
    // Rotation and scale are handed on unchanged, but shiftDown is a difference, and -3.3 + 3 is
    // not exactly -0.3 in binary, hence the tolerance.
    EXPECT_NEAR(applied.warp.shiftDown, c.shiftDown, 1e-12);
  }
}

TEST(ApplyAlignmentTest, PlacesTheWindowAsAsked) {
  const PairAlignment found = Found(2.2, 0, 1, -40);
  struct Case {
    WindowChoice window;
    int dx;
  };
  // The window's distance is subtracted from the found shift of -40: 12 px gives -52, -5 px gives
  // -35, and a share of 0.02 of the 1000 px width is 20 px and gives -60. kKeep ignores the found
  // shift and leaves the given dx of 7.
  const Case cases[] = {
      {{WindowChoice::Kind::kNearest, 0}, -40},
      {{WindowChoice::Kind::kPixels, 12}, -52},
      {{WindowChoice::Kind::kPixels, -5}, -35},
      {{WindowChoice::Kind::kWidthShare, 0.02}, -60},
      {{WindowChoice::Kind::kKeep, 0}, 7},
  };
  for (const Case &c : cases) {
    const AppliedAlignment applied =
        ApplyAlignment(found, AutoAlignMode::kFull, c.window, 7, 0, 1000, 800);
    EXPECT_EQ(applied.dx, c.dx) << static_cast<int>(c.window.kind);
    // The choice of window affects dx only; the found offset of 2.2 gives 2 in each case.
    EXPECT_EQ(applied.dy, 2);
  }
}

TEST(ApplyAlignmentTest, KeystoneIsWarpedOnlyWhenAskedFor) {
  // With no offset, no rotation and a scale of 1, the keystone term alone can call for a warp. Its
  // 0.8 px at the corners is above the half pixel that a warp needs, so the mode decides the
  // outcome.
  PairAlignment found = Found(0, 0, 1, 0);
  found.terms = ModelTerms::kKeystone;
  found.model.perXY = 4e-6; // 4 * 500 * 400 / 1e6 = 0.8 px at the corners
  const AppliedAlignment keystone =
      ApplyAlignment(found, AutoAlignMode::kKeystone, {}, 0, 0, 1001, 801);
  ASSERT_TRUE(keystone.warpLeft);
  EXPECT_DOUBLE_EQ(keystone.warp.perXY, 4e-6);
  ASSERT_TRUE(keystone.crop.has_value());
  EXPECT_FALSE(ApplyAlignment(found, AutoAlignMode::kFull, {}, 0, 0, 1001, 801)
                   .warpLeft);
}

TEST(AlignmentReportTest, SaysWhatWasFoundAndApplied) {
  struct Case {
    PairAlignment found;
    AutoAlignMode mode;
    int givenDx, givenDy;
    const char *report;
  };
  PairAlignment reduced = Found(-4, 0, 1, 0);
  reduced.reduced = true;
  PairAlignment notBetter = NotFound(AlignmentFailure::kNotBetter, 40, 80);
  notBetter.residual = 2.14;
  notBetter.residualBefore = 2.31;
  PairAlignment beyond = NotFound(AlignmentFailure::kBeyondLimits, 90, 100);
  beyond.rotationDegrees = -7.23;
  beyond.scale = 0.946;
  // A positive dy moves the picture down, while dY in the dialog counts upwards, so the two have
  // opposite signs: an offset of -3.2 is "3 px up", --dy -3 and dY= 3. An angle of -0.004° must
  // print as 0.0°, without a minus sign. In the vertical mode the first line gives what was
  // applied, and the rotation and scale that were found follow on a line of their own. The INT_MIN
  // row needs 2147483648, one more than a 32-bit int holds, so the sign must be changed in a wider
  // type.
  const Case cases[] = {
      {Found(-3.2, 0.4, 1.002, -27), AutoAlignMode::kFull, 0, 0,
       "auto: left moved 27 px left and 3 px up (--dx -27 --dy -3; dX= -27 "
       "dY= 3 in the Adjustments dialog), rotated 0.4°, scaled 100.2 %; 300 "
       "matches, 0.3 px left; cropped to "},
      {Found(4.6, -1.26, 0.9951, 12), AutoAlignMode::kFull, 0, 0,
       "auto: left moved 12 px right and 5 px down (--dx 12 --dy 5; dX= 12 "
       "dY= -5 in the Adjustments dialog), rotated -1.3°, scaled 99.5 %; 300 "
       "matches, 0.3 px left; cropped to "},
      {Found(0.2, -0.004, 1.00001, 0), AutoAlignMode::kFull, 0, 0,
       "auto: left not moved (--dx 0 --dy 0; dX= 0 dY= 0 in the Adjustments "
       "dialog), rotated 0.0°, scaled 100.0 %; 300 matches, 0.3 px left\n"},
      {reduced, AutoAlignMode::kFull, 0, 0,
       "auto: left moved 4 px up (--dx 0 --dy -4; dX= 0 dY= 4 in the "
       "Adjustments dialog), rotated 0.0°, scaled 100.0 %; 300 matches, 0.3 "
       "px left\n"
       "auto: the matches lie in one part of the picture: only the vertical "
       "offset is corrected\n"},
      {Found(-4, 0.4, 1.002, -30), AutoAlignMode::kVertical, 9, 0,
       "auto: left moved 9 px right and 4 px up (--dx 9 --dy -4; dX= 9 dY= 4 "
       "in the Adjustments dialog), rotated 0.0°, scaled 100.0 %; 300 "
       "matches, 0.3 px left\n"
       "auto: found a rotation of 0.4° and a scale of 100.2 %, not corrected "
       "with --auto=vertical\n"},
      {NotFound(AlignmentFailure::kTooFewMatches, 5, 412), AutoAlignMode::kFull,
       -27, 0,
       "auto: warning: cannot align the pictures (too few matches agree: 5 "
       "of 412); made with the given shift, left moved 27 px left (--dx -27 "
       "--dy 0; dX= -27 dY= 0 in the Adjustments dialog)\n"},
      {notBetter, AutoAlignMode::kFull, 0, 0,
       "auto: warning: cannot align the pictures (the correction would leave "
       "2.1 px of vertical disparity, against 2.3 px without it); made with "
       "the given shift, left not moved (--dx 0 --dy 0; dX= 0 dY= 0 in the "
       "Adjustments dialog)\n"},
      {beyond, AutoAlignMode::kFull, 0, 0,
       "auto: warning: cannot align the pictures (the fit turns the left "
       "picture -7.2° and scales it 94.6 %, beyond the limits of 5.0° and "
       "5.0 %); made with the given shift, left not moved (--dx 0 --dy 0; "
       "dX= 0 dY= 0 in the Adjustments dialog)\n"},
      {NotFound(AlignmentFailure::kFlat, 0, 3), AutoAlignMode::kVertical, 0, 0,
       "auto: warning: cannot align the pictures (the pictures are too "
       "flat); made with the given shift, left not moved (--dx 0 --dy 0; dX= "
       "0 dY= 0 in the Adjustments dialog)\n"},
      {NotFound(AlignmentFailure::kTooSmall, 0, 0), AutoAlignMode::kFull,
       INT_MIN, INT_MIN,
       "auto: warning: cannot align the pictures (the pictures are too "
       "small); made with the given shift, left moved 2147483648 px left and "
       "2147483648 px up (--dx -2147483648 --dy -2147483648; dX= -2147483648 "
       "dY= 2147483648 in the Adjustments dialog)\n"},
  };
  for (const Case &c : cases) {
    const AppliedAlignment applied =
        ApplyAlignment(c.found, c.mode, {}, c.givenDx, c.givenDy, 1282, 1110);
    std::string expected = c.report;
    // Texts that end in "cropped to " are completed from the crop that was applied, so this test
    // checks that the report agrees with it, not that its numbers are right. A crop in a row whose
    // text is already complete makes the comparison fail.
    if (applied.crop)
      expected += std::to_string(applied.crop->width) + " x " +
                  std::to_string(applied.crop->height) + " at " +
                  std::to_string(applied.crop->x) + "," +
                  std::to_string(applied.crop->y) +
                  " (no pixel without both eyes)\n";
    EXPECT_EQ(AlignmentReport(c.found, applied, c.mode, 1282, 1110), expected);
  }
}

} // namespace
