// The alignment on pairs that misled it: large vertical offsets, a fit
// beyond the documented limits, and near parts of the scene thinner than a
// tile, which the stereo window must still see.

#include "batch/align/alignmentfinder.h"

#include "tests/align/alignmenterror.h"
#include "tests/align/aloepair.h"
#include "tests/align/stereoeye.h"
#include "tests/align/surfacepattern.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

constexpr double kCornerLimit = 0.6;
constexpr double kRotationLimit = 0.03;
constexpr double kScaleLimit = 0.0004;

// The surfaces of these scenes, their grain read at the place itself.
int Surface(int x, int y, std::uint32_t seed) {
  return SurfaceLevel(x, y, seed, 1000, 0);
}

// A found answer is right within the accuracy; a refusal is the other
// honest answer. A wrong answer given as found fails.
void ExpectRightOrRefused(const PairAlignment &found, const KnownWarp &warp,
                          int width, int height) {
  if (!found.found)
    return;
  const AlignmentError e = ErrorOf(found, warp, width, height);
  EXPECT_LT(e.cornerPixels, kCornerLimit);
  EXPECT_LE(e.rotationDegrees, kRotationLimit);
  EXPECT_LE(e.scale, kScaleLimit);
}

TEST(HardCasesTest, LargeVerticalOffsetsAreFoundOrRefused) {
  struct Case {
    bool shared;
    double down;
    bool mustBeFound;
  };
  // Up to a tenth of the height must be found; beyond, found or refused,
  // also past a fifth of the height, where the features' matches no longer
  // reach and only a likeness of the wrong parts is left.
  const Case cases[] = {
      {true, 111, true},   {true, -111, true},  {true, 150, false},
      {true, 200, false},  {true, 300, false},  {false, 55, true},
      {false, 145, false}, {false, 150, false}, {false, 155, false},
      {false, 160, false}, {false, 200, false}, {false, -150, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << (c.shared ? "shared " : "sample ") << c.down);
    const auto &[left, right] =
        c.shared ? AloePair("shared") : AloePair("samples");
    ASSERT_GT(left.width, 0);
    const KnownWarp warp{0, 1, c.down};
    const StereoEye moved = WarpedEye(left, 0, 1, c.down);
    const PairAlignment found =
        FindAlignment(StereoEyeRows(moved), StereoEyeRows(right));
    if (c.mustBeFound) {
      EXPECT_TRUE(found.found) << AlignmentFailureText(found.failure);
    }
    ExpectRightOrRefused(found, warp, left.width, left.height);
  }
}

TEST(HardCasesTest, FitsBeyondTheLimitsAreRefused) {
  const auto &[left, right] = AloePair("shared");
  ASSERT_GT(left.width, 0);
  struct Case {
    KnownWarp warp;
    bool within;
  };
  const Case cases[] = {
      {{4.6, 1, 3}, true},
      {{5.6, 1, 3}, false},
      {{0, 1.045, 3}, true},
      {{0, 0.945, 3}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.warp.degrees << " deg, " << c.warp.scale);
    const StereoEye warped =
        WarpedEye(left, c.warp.degrees, c.warp.scale, c.warp.down);
    const PairAlignment found =
        FindAlignment(StereoEyeRows(warped), StereoEyeRows(right));
    EXPECT_EQ(found.found, c.within) << AlignmentFailureText(found.failure);
    if (!c.within) {
      EXPECT_EQ(found.failure, AlignmentFailure::kBeyondLimits);
    }
    ExpectRightOrRefused(found, c.warp, left.width, left.height);
  }
}

// A far wall at a disparity of 20 px and, in front of it, stems a tile's
// fifth wide at 90 px, covering 6 % of the frame: the window must stand at
// the stems, not at the wall that fills every tile.
TEST(HardCasesTest, TheWindowSeesNearPartsThinnerThanATile) {
  constexpr int kWidth = 900;
  constexpr int kHeight = 700;
  constexpr int kFar = -20;
  constexpr int kNear = -90;
  const auto stem = [](int x, int y) {
    return y >= 100 && y < 520 && (x % 150) >= 40 && (x % 150) < 53;
  };
  StereoEye left = BlankEye(kWidth, kHeight);
  StereoEye right = BlankEye(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      PaintLevel(right, x, y,
                 stem(x, y) ? Surface(x, y, 5) + 40 : Surface(x, y, 4));
      // The left eye sees each depth moved right by its disparity.
      const int nearX = x + kNear;
      PaintLevel(left, x, y,
                 nearX >= 0 && stem(nearX, y) ? Surface(nearX, y, 5) + 40
                                              : Surface(x + kFar, y, 4));
    }
  const PairAlignment found =
      FindAlignment(StereoEyeRows(left), StereoEyeRows(right));
  ASSERT_TRUE(found.found) << AlignmentFailureText(found.failure);
  EXPECT_NEAR(found.horizontalShift, kNear, 3);
}

} // namespace
