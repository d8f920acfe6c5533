#include "batch/align/leftwarp.h"

#include "batch/align/rowwindow.h"
#include "batch/align/warpedeyerows.h"
#include "batch/decodedeyerows.h"

#include "tests/align/stereoeye.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <thread>
#include <utility>
#include <vector>

namespace {

// 6 x 5 with a different colour in each corner, so that flipped rows,
// flipped columns and swapped red and blue all show.
StereoEye CornerFixture() {
  StereoEye eye = BlankEye(6, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      std::uint8_t *p = eye.At(x, y);
      p[0] = static_cast<std::uint8_t>(10 + 20 * x); // blue
      p[1] = static_cast<std::uint8_t>(5 + 40 * y);  // green
      p[2] = static_cast<std::uint8_t>(200 - 7 * x * y);
    }
  eye.At(0, 0)[2] = 255;
  eye.At(5, 0)[0] = 255;
  eye.At(0, 4)[1] = 255;
  eye.At(5, 4)[2] = 0;
  return eye;
}

// A smooth, detailed picture: bilinear interpolation of it differs from the
// exact value by little, so two implementations agree closely.
StereoEye SmoothFixture(int width, int height) {
  StereoEye eye = BlankEye(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int k = 0; k < 3; ++k)
        eye.At(x, y)[k] = static_cast<std::uint8_t>(
            127.5 + 120 * std::sin(0.05 * (k + 1) * x + 0.031 * y) *
                        std::cos(0.043 * y - 0.02 * k * x));
  return eye;
}

std::vector<const std::uint8_t *> RowsOf(const StereoEye &eye) {
  std::vector<const std::uint8_t *> rows(eye.height);
  for (int y = 0; y < eye.height; ++y)
    rows[y] = eye.At(0, y);
  return rows;
}

StereoEye Warped(const StereoEye &source, const LeftWarp &warp) {
  StereoEye out = BlankEye(source.width, source.height);
  const LeftWarper warper(source.width, source.height, warp);
  const std::vector<const std::uint8_t *> rows = RowsOf(source);
  for (int y = 0; y < out.height; ++y)
    warper.Row(y, {rows.data(), 0}, out.At(0, y));
  return out;
}

// An eye read row by row into the reader's room, as a TGA file is, which
// counts how often each row is read.
class CountedRows : public EyeRows {
public:
  explicit CountedRows(const StereoEye &eye)
      : eye(eye), reads(std::make_unique<std::atomic<int>[]>(eye.height)) {}
  int Width() const override { return eye.width; }
  int Height() const override { return eye.height; }
  const std::uint8_t *Row(int y, std::uint8_t *scratch) const override {
    ++reads[y];
    std::copy_n(eye.At(0, y), 3 * std::size_t(eye.width), scratch);
    return scratch;
  }
  int Reads(int y) const { return reads[y]; }

private:
  const StereoEye &eye;
  std::unique_ptr<std::atomic<int>[]> reads;
};

std::vector<std::uint8_t> RowBytes(const StereoEye &eye, int y) {
  return std::vector<std::uint8_t>(eye.At(0, y), eye.At(0, y) + 3 * eye.width);
}

TEST(LeftWarpTest, WholePixelWarpsMoveEveryPixelUnchanged) {
  const StereoEye eye = CornerFixture();
  struct Case {
    LeftWarp warp;
    // Target (x, y) comes from the source at (ax x + bx, ay y + by).
    int ax, bx, ay, by;
  };
  const Case cases[] = {
      {{0, 1, 0}, 1, 0, 1, 0},      {{0, 1, 2}, 1, 0, 1, -2},
      {{0, 1, -1}, 1, 0, 1, 1},     {{180, 1, 0}, -1, 5, -1, 4},
      {{-180, 1, 1}, -1, 5, -1, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.warp.rotationDegrees << " deg "
                                      << c.warp.shiftDown << " down");
    const StereoEye out = Warped(eye, c.warp);
    for (int y = 0; y < eye.height; ++y)
      for (int x = 0; x < eye.width; ++x) {
        const int sx = c.ax * x + c.bx;
        const int sy = c.ay * y + c.by;
        const bool inside =
            sx >= 0 && sx < eye.width && sy >= 0 && sy < eye.height;
        for (int k = 0; k < 3; ++k)
          ASSERT_EQ(out.At(x, y)[k], inside ? eye.At(sx, sy)[k] : 0)
              << "(" << x << ", " << y << ") channel " << k;
      }
  }
}

TEST(LeftWarpTest, AgreesWithAnIndependentWarp) {
  const StereoEye eye = SmoothFixture(161, 120);
  const LeftWarp warps[] = {
      {1.7, 1.0, 0.0}, {-2.0, 0.98, 0.3}, {0.4, 1.02, -0.45}, {5, 0.95, 0}};
  for (const LeftWarp &warp : warps) {
    SCOPED_TRACE(::testing::Message()
                 << warp.rotationDegrees << " deg " << warp.scale << " scale "
                 << warp.shiftDown << " down");
    const StereoEye ours = Warped(eye, warp);
    const StereoEye theirs =
        WarpedEye(eye, warp.rotationDegrees, warp.scale, warp.shiftDown);
    // The two differ in how they treat the outer half pixel, so only the
    // inside is compared; there, rounding to 1/1024 of a pixel moves a value
    // by at most one level.
    for (int y = 2; y < eye.height - 2; ++y)
      for (int x = 2; x < eye.width - 2; ++x) {
        const bool black = ours.At(x, y)[0] == 0 && ours.At(x, y)[1] == 0 &&
                           ours.At(x, y)[2] == 0;
        const bool theirsBlack = theirs.At(x, y)[0] == 0 &&
                                 theirs.At(x, y)[1] == 0 &&
                                 theirs.At(x, y)[2] == 0;
        if (black || theirsBlack)
          continue;
        for (int k = 0; k < 3; ++k)
          ASSERT_LE(std::abs(ours.At(x, y)[k] - theirs.At(x, y)[k]), 1)
              << "(" << x << ", " << y << ") channel " << k;
      }
    // A corner is black where it comes from well outside the picture, and
    // only there (the fixture has no black).
    const double angle = warp.rotationDegrees * std::numbers::pi / 180;
    const double cx = (eye.width - 1) / 2.0;
    const double cy = (eye.height - 1) / 2.0;
    for (const int x : {0, eye.width - 1})
      for (const int y : {0, eye.height - 1}) {
        const double qx = x - cx;
        const double qy = y - warp.shiftDown - cy;
        const double sx =
            (std::cos(angle) * qx + std::sin(angle) * qy) / warp.scale + cx;
        const double sy =
            (-std::sin(angle) * qx + std::cos(angle) * qy) / warp.scale + cy;
        const double outside =
            std::max({-sx, sx - (eye.width - 1), -sy, sy - (eye.height - 1)});
        if (std::abs(outside) < 1)
          continue;
        const int sum = ours.At(x, y)[0] + ours.At(x, y)[1] + ours.At(x, y)[2];
        EXPECT_EQ(sum == 0, outside > 0) << "corner " << x << ", " << y;
      }
  }
}

TEST(LeftWarpTest, RowsForNamesEveryRowATargetRowReads) {
  const StereoEye eye = SmoothFixture(161, 120);
  // Rows outside the range given stand for rows of another picture.
  StereoEye other = BlankEye(eye.width, 1);
  const LeftWarp warps[] = {{1.7, 1.0, 0.0},
                            {-4.5, 0.96, 0.3},
                            {0.4, 1.04, -0.45},
                            {-2.0, 1.01, 0.2, 3e-5, -2e-5}};
  for (const LeftWarp &warp : warps) {
    SCOPED_TRACE(::testing::Message()
                 << warp.rotationDegrees << " deg " << warp.scale << " scale");
    const StereoEye expected = Warped(eye, warp);
    const LeftWarper warper(eye.width, eye.height, warp);
    std::vector<std::uint8_t> row(3 * std::size_t(eye.width));
    for (int y = 0; y < eye.height; ++y) {
      const RowRange range = warper.RowsFor(y);
      ASSERT_LE(0, range.first);
      ASSERT_LE(range.first, range.last);
      ASSERT_LT(range.last, eye.height);
      std::vector<const std::uint8_t *> rows(eye.height, other.At(0, 0));
      for (int r = range.first; r <= range.last; ++r)
        rows[r] = eye.At(0, r);
      warper.Row(y, {rows.data(), 0}, row.data());
      ASSERT_EQ(row, RowBytes(expected, y)) << "row " << y;
    }
  }
}

TEST(LeftWarpTest, WarpedEyeRowsAreTheWarpersFromAnyThread) {
  const StereoEye eye = SmoothFixture(203, 157);
  const LeftWarp warp{-1.3, 1.013, 0.4, 2e-6, -1e-6};
  const StereoEye expected = Warped(eye, warp);
  DecodedPicture picture;
  picture.width = eye.width;
  picture.height = eye.height;
  picture.pixels = std::make_unique<std::uint8_t[]>(eye.bgr.size());
  std::copy(eye.bgr.begin(), eye.bgr.end(), picture.pixels.get());
  // From the eye in memory, and from rows read as a TGA file's are.
  std::unique_ptr<EyeRows> sources[] = {
      std::make_unique<DecodedEyeRows>(std::move(picture)),
      std::make_unique<CountedRows>(eye)};
  for (std::unique_ptr<EyeRows> &source : sources) {
    const WarpedEyeRows rows(source, warp, 4);
    ASSERT_FALSE(source);
    ASSERT_EQ(rows.Width(), eye.width);
    ASSERT_EQ(rows.Height(), eye.height);
    // Rows asked for bottom up, from four threads at once.
    std::vector<std::vector<std::uint8_t>> made(eye.height);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&, t] {
        std::vector<std::uint8_t> scratch(3 * std::size_t(eye.width));
        for (int y = eye.height - 1 - t; y >= 0; y -= 4) {
          const std::uint8_t *row = rows.Row(y, scratch.data());
          made[y].assign(row, row + scratch.size());
        }
      });
    for (std::thread &thread : threads)
      thread.join();
    for (int y = 0; y < eye.height; ++y)
      ASSERT_EQ(made[y], RowBytes(expected, y)) << "row " << y;
  }
}

TEST(RowWindowTest, ReadsEachRowOnceAndServesAnyOrder) {
  const StereoEye eye = SmoothFixture(23, 40);
  const auto check = [&](const SourceRows &rows, const RowRange &range) {
    for (int r = range.first; r <= range.last; ++r)
      ASSERT_EQ(std::vector<std::uint8_t>(rows.Row(r), rows.Row(r) + 3 * 23),
                RowBytes(eye, r))
          << "row " << r;
  };
  {
    // Down the eye in order: every row read once, though the window holds
    // only six.
    const CountedRows counted(eye);
    RowWindow window(counted, 6);
    for (int y = 0; y + 3 < eye.height; ++y) {
      const RowRange range{y, y + 3};
      window.With(range, [&](const SourceRows &rows) { check(rows, range); });
    }
    for (int y = 0; y < eye.height; ++y)
      EXPECT_EQ(counted.Reads(y), 1) << "row " << y;
  }
  {
    // Going back past what the window holds, wider than it, and from four
    // threads at once, each a quarter of the eye behind the next.
    const CountedRows counted(eye);
    RowWindow window(counted, 6);
    for (const RowRange range :
         {RowRange{30, 33}, RowRange{2, 5}, RowRange{10, 19}, RowRange{11, 12}})
      window.With(range, [&](const SourceRows &rows) { check(rows, range); });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&, t] {
        for (int y = 10 * t; y < 10 * t + 10 && y + 2 < eye.height; ++y) {
          const RowRange range{y, y + 2};
          window.With(range,
                      [&](const SourceRows &rows) { check(rows, range); });
        }
      });
    for (std::thread &thread : threads)
      thread.join();
  }
}

} // namespace
