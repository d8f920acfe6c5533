/*
 * Matches tiles of a repeating wallpaper between two made-up eyes and checks that the match lands
 * on the repeat nearest the prediction. The texture comes from a hash, so each run sees the same
 * pictures. A left tile is loaded into the workspace first, and the match then uses that same
 * workspace.
 */
#include "batch/align/tilecorrelator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

std::uint32_t Hash(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  return x ^ (x >> 16);
}

// Wallpaper: a block of 9 x 9 random levels repeated either way, with its
// own faint grain in each eye, the right one shifted by shiftX.
GreyImage Repeating(int shiftX, std::uint32_t seed) {
  GreyImage picture(256, 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 256; ++x) {
      // 900 is a multiple of 9, so it keeps sx positive without moving the pattern: x = 0 with
      // shiftX = 3 gives 897, and 897 % 9 = 6.
      const int sx = x - shiftX + 900;
      const int block = Hash((sx % 9) * 9 + y % 9) % 160;
      picture.Row(y)[x] = static_cast<float>(
          48 + block + (Hash(seed * 100000 + y * 256 + x) % 5) - 2.0);
    }
  return picture;
}

TEST(TileCorrelatorTest, RepeatedTextureMatchesNearestThePrediction) {
  const TileCorrelator correlator(64);
  TileCorrelator::Workspace workspace(64);
  int wrong = 0;
  // Shifts stay under half the period of 9: at 3, the next repeat lies at -6, farther from zero.
  for (int shift = -3; shift <= 3; ++shift) {
    const GreyImage left = Repeating(0, 1);
    const GreyImage right = Repeating(shift, 2);
    for (int x = 40; x <= 150; x += 10)
      for (int y = 10; y <= 60; y += 25) {
        ASSERT_TRUE(correlator.LoadLeft(workspace, left, x, y));
        const TileMatch match = correlator.Match(workspace, right, x, y, 30, 8);
        if (!match.found || std::abs(match.dx - shift) > 0.5 ||
            std::abs(match.dy) > 0.5)
          ++wrong;
      }
  }
  EXPECT_EQ(wrong, 0);
}

} // namespace
