/*
 * Turns, scales and shifts a picture by working backwards: each target pixel is mapped to a
 * position in the source, and its colour is blended from the four pixels around it. The rows are
 * shared out in bands among threads; a band writes its own target rows but may read any source
 * row. The two pictures must therefore not share pixels, or a band would read what another has
 * already written.
 */
#include "batch/leftwarp.h"

#include "batch/bandworkers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

// Blend weights are whole numbers from 0 to 1024. Two of them multiplied give 20 bits, and 255
// times 2^20 plus the rounding half is about 268 million, which fits in 32 bits.
constexpr int kWeightBits = 10;
constexpr std::uint32_t kOne = 1u << kWeightBits;
constexpr std::uint32_t kHalfOfProduct = 1u << (2 * kWeightBits - 1);

} // namespace

bool WarpLeftPicture(const BgrView &source, const MutableBgrView &target,
                     const LeftWarp &warp, int threads) {
  // Written as a negation so that a NaN scale is refused too; the scale is divided by below.
  if (source.width != target.width || source.height != target.height ||
      !(warp.scale > 0))
    return false;
  const int width = source.width;
  const int height = source.height;
  const double angle = warp.rotationDegrees * std::numbers::pi / 180;
  // The inverse of the warp: from a target pixel back to the source.
  const double c = std::cos(angle) / warp.scale;
  const double s = std::sin(angle) / warp.scale;
  const double cx = (width - 1) / 2.0;
  const double cy = (height - 1) / 2.0;
  const double lastX = width - 1;
  const double lastY = height - 1;

  RunInBands(height, threads, 16, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const double qy = y - warp.shiftDown - cy;
      // The source position for column 0. Later columns multiply from it instead of adding step by
      // step, so rounding errors do not pile up along a row.
      const double startX = -c * cx + s * qy + cx;
      const double startY = s * cx + c * qy + cy;
      std::uint8_t *out = target.Row(y);
      for (int x = 0; x < width; ++x, out += target.pixelBytes) {
        const double sx = startX + c * x;
        const double sy = startY - s * x;
        if (target.pixelBytes == 4)
          out[3] = 255;
        // A pixel covers half a unit either side of its centre: at width 100, sx from -0.5 up to
        // but not including 99.5 is inside. NaN fails the test and gives black.
        if (!(sx >= -0.5 && sx < width - 0.5 && sy >= -0.5 &&
              sy < height - 0.5)) {
          out[0] = out[1] = out[2] = 0;
          continue;
        }
        const double px = std::clamp(sx, 0.0, lastX);
        const double py = std::clamp(sy, 0.0, lastY);
        const int x0 = static_cast<int>(px);
        const int y0 = static_cast<int>(py);
        // In the last column there is no right neighbour, so the pixel stands in for its own and
        // no read goes past the row.
        const int x1 = x0 + (x0 < width - 1 ? 1 : 0);
        const int y1 = y0 + (y0 < height - 1 ? 1 : 0);
        // The weight can round up to 1024 itself, as 0.9996 does; kOne - wx is then 0, never
        // negative.
        const auto wx =
            static_cast<std::uint32_t>(std::lround((px - x0) * kOne));
        const auto wy =
            static_cast<std::uint32_t>(std::lround((py - y0) * kOne));
        const std::uint8_t *top = source.Row(y0);
        const std::uint8_t *bottom = source.Row(y1);
        const std::ptrdiff_t left = std::ptrdiff_t{x0} * source.pixelBytes;
        const std::ptrdiff_t right = std::ptrdiff_t{x1} * source.pixelBytes;
        for (int k = 0; k < 3; ++k) {
          const std::uint32_t upper =
              top[left + k] * (kOne - wx) + top[right + k] * wx;
          const std::uint32_t lower =
              bottom[left + k] * (kOne - wx) + bottom[right + k] * wx;
          // Rounds to nearest: values 100 above and 101 below with wy 512 make 100.5, which is
          // stored as 101.
          out[k] = static_cast<std::uint8_t>(
              (upper * (kOne - wy) + lower * wy + kHalfOfProduct) >>
              (2 * kWeightBits));
        }
      }
    }
  });
  return true;
}
