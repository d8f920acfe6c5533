#include "batch/align/leftwarp.h"

#include "batch/align/bandworkers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

// Source positions are rounded to 1/1024 of a pixel, the interpolation
// weights' step.
constexpr int kWeightBits = 10;
constexpr std::uint32_t kOne = 1u << kWeightBits;
constexpr std::uint32_t kHalfOfProduct = 1u << (2 * kWeightBits - 1);

// Where each target pixel of a row comes from: (startX + stepX x, startY +
// stepY x), before the keystone terms.
struct SourceLine {
  double startX;
  double startY;
  double stepX;
  double stepY;
};

// Undoes the warp's rotation, scale and shift; the keystone terms, which
// depend on where the pixel came from, are undone by fixed-point steps,
// each of which shrinks the error by the terms' small slope.
class WarpInverse {
public:
  WarpInverse(const LeftWarp &warp, int width, int height)
      : warp(warp), cx((width - 1) / 2.0), cy((height - 1) / 2.0),
        c(std::cos(warp.rotationDegrees * std::numbers::pi / 180) / warp.scale),
        s(std::sin(warp.rotationDegrees * std::numbers::pi / 180) /
          warp.scale) {}

  SourceLine Line(int y) const {
    const double qy = y - warp.shiftDown - cy;
    return {-c * cx + s * qy + cx, s * cx + c * qy + cy, c, -s};
  }

  // The source of target pixel x of the row `line` belongs to.
  void Locate(const SourceLine &line, int x, double &sx, double &sy) const {
    sx = line.startX + line.stepX * x;
    sy = line.startY + line.stepY * x;
    if (!warp.HasKeystone())
      return;
    const double linearX = sx;
    const double linearY = sy;
    for (int step = 0; step < kKeystoneSteps; ++step) {
      const double px = sx - cx;
      const double py = sy - cy;
      const double down = warp.perXY * px * py + warp.perYY * py * py;
      // Moving the target up by `down` moves the source by the inverse
      // rotation and scale of that.
      sx = linearX + s * -down;
      sy = linearY + c * -down;
    }
  }

private:
  static constexpr int kKeystoneSteps = 3;
  LeftWarp warp;
  double cx, cy, c, s;
};

bool Inside(double sx, double sy, int width, int height) {
  return sx >= -0.5 && sx < width - 0.5 && sy >= -0.5 && sy < height - 0.5;
}

template <int kSourceBytes, int kTargetBytes>
void WarpRow(const PictureView &source, std::uint8_t *out,
             const WarpInverse &inverse, const SourceLine &line) {
  const int width = source.width;
  const int height = source.height;
  const double lastX = width - 1;
  const double lastY = height - 1;
  for (int x = 0; x < width; ++x, out += kTargetBytes) {
    double sx;
    double sy;
    inverse.Locate(line, x, sx, sy);
    if constexpr (kTargetBytes == 4)
      out[3] = 255;
    if (!Inside(sx, sy, width, height)) {
      out[0] = out[1] = out[2] = 0;
      continue;
    }
    // Inside the picture's outer half pixel the edge pixels stand in.
    const auto fixedX =
        static_cast<std::uint32_t>(std::clamp(sx, 0.0, lastX) * kOne + 0.5);
    const auto fixedY =
        static_cast<std::uint32_t>(std::clamp(sy, 0.0, lastY) * kOne + 0.5);
    const int x0 = static_cast<int>(fixedX >> kWeightBits);
    const int y0 = static_cast<int>(fixedY >> kWeightBits);
    const std::uint32_t wx = fixedX & (kOne - 1);
    const std::uint32_t wy = fixedY & (kOne - 1);
    const int x1 = std::min(x0 + 1, width - 1);
    const int y1 = std::min(y0 + 1, height - 1);
    const std::uint8_t *top = source.Row(y0);
    const std::uint8_t *bottom = source.Row(y1);
    const std::uint8_t *a = top + x0 * kSourceBytes;
    const std::uint8_t *b = top + x1 * kSourceBytes;
    const std::uint8_t *c = bottom + x0 * kSourceBytes;
    const std::uint8_t *d = bottom + x1 * kSourceBytes;
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t upper = a[k] * (kOne - wx) + b[k] * wx;
      const std::uint32_t lower = c[k] * (kOne - wx) + d[k] * wx;
      out[k] = static_cast<std::uint8_t>(
          (upper * (kOne - wy) + lower * wy + kHalfOfProduct) >>
          (2 * kWeightBits));
    }
  }
}

template <int kSourceBytes, int kTargetBytes>
void WarpRows(const PictureView &source, const MutablePictureView &target,
              const LeftWarp &warp, int threads) {
  const WarpInverse inverse(warp, source.width, source.height);
  RunInBands(source.height, threads, 16, [&](int begin, int end) {
    for (int y = begin; y < end; ++y)
      WarpRow<kSourceBytes, kTargetBytes>(source, target.Row(y), inverse,
                                          inverse.Line(y));
  });
}

} // namespace

WarpSource SourceOf(const LeftWarp &warp, int width, int height, int x, int y) {
  const WarpInverse inverse(warp, width, height);
  WarpSource source;
  inverse.Locate(inverse.Line(y), x, source.x, source.y);
  source.inside = Inside(source.x, source.y, width, height);
  return source;
}

bool WarpLeftPicture(const PictureView &source,
                     const MutablePictureView &target, const LeftWarp &warp,
                     int threads) {
  if (source.width != target.width || source.height != target.height ||
      !(warp.scale > 0))
    return false;
  const int kind = source.bytesPerPixel * 10 + target.bytesPerPixel;
  switch (kind) {
  case 33:
    WarpRows<3, 3>(source, target, warp, threads);
    return true;
  case 34:
    WarpRows<3, 4>(source, target, warp, threads);
    return true;
  case 43:
    WarpRows<4, 3>(source, target, warp, threads);
    return true;
  case 44:
    WarpRows<4, 4>(source, target, warp, threads);
    return true;
  default:
    return false;
  }
}
