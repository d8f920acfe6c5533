/*
 * Fits a vertical model to made-up tile shifts and checks that it comes back close to the true one
 * though a third of the tiles are wrong, that a second call gives the same result, and that too
 * few tiles or tiles in a line give no fit. The noise is a hash of the tile number, so the data
 * never change between runs.
 */
#include "batch/align/verticalfit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

double Noise(std::uint32_t i) {
  i = (i ^ 61u) ^ (i >> 16);
  i *= 9u;
  i ^= i >> 4;
  i *= 0x27D4EB2Du;
  i ^= i >> 15;
  return (i & 0xFFFF) / 65535.0 - 0.5;
}

TEST(VerticalFitTest, FindsTheModelAmongOutliers) {
  const VerticalModel truth{3.2, 0.0012, -0.0008};
  std::vector<TileShift> tiles;
  std::vector<bool> outlier;
  std::uint32_t n = 0;
  for (int j = 0; j < 15; ++j)
    for (int i = 0; i < 20; ++i, ++n) {
      const double x = -950 + 100 * i;
      const double y = -700 + 100 * j;
      // Every third tile a wrong match, 2 to 22 px off, either way.
      const bool wrong = n % 3 == 0;
      // Multiples of 3 are even and odd in turn, so wrong tiles alternate in sign: n = 0 moves
      // down in value, n = 3 up.
      const double off = (n % 2 ? 1 : -1) * (12 + 20 * Noise(n));
      const double dy =
          wrong ? truth.At(x, y) + off : truth.At(x, y) + 0.1 * Noise(n + 1000);
      tiles.push_back({x, y, -30, dy, 0.5 + Noise(n + 2000)});
      outlier.push_back(wrong);
    }
  const VerticalFit fit = FitVerticalModel(tiles, 1.0);
  ASSERT_TRUE(fit.fitted);
  for (const double x : {-1000.0, 1000.0})
    for (const double y : {-750.0, 750.0})
      EXPECT_NEAR(fit.model.At(x, y), truth.At(x, y), 0.02) << x << ", " << y;
  for (std::size_t i = 0; i < tiles.size(); ++i)
    EXPECT_FALSE(fit.inliers[i] && outlier[i]) << "tile " << i;
  // Of 300 tiles 100 are wrong, so ten of the 200 good ones may be missed.
  EXPECT_GE(fit.inlierCount, 190);

  const VerticalFit again = FitVerticalModel(tiles, 1.0);
  EXPECT_EQ(again.model.offset, fit.model.offset);
  EXPECT_EQ(again.inliers, fit.inliers);
}

TEST(VerticalFitTest, NeedsThreeTilesOffOneLine) {
  const std::vector<TileShift> two = {{0, 0, 0, 1, 1}, {100, 50, 0, 1, 1}};
  EXPECT_FALSE(FitVerticalModel(two, 1.0).fitted);
  std::vector<TileShift> inLine;
  // All 21 points are multiples of (30, 20), so nothing fixes the slope across that line.
  for (int i = -10; i <= 10; ++i)
    inLine.push_back({30.0 * i, 20.0 * i, 0, 0.01 * i, 1});
  EXPECT_FALSE(FitVerticalModel(inLine, 1.0).fitted);
  EXPECT_FALSE(FitVerticalModel({}, 1.0).fitted);
}

} // namespace
