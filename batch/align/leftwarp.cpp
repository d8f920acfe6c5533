#include "batch/align/leftwarp.h"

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

// The pixel at `out` interpolated between a and b above c and d, `wx` and
// `wy` (in steps of 1/1024) from a.
void Blend(const std::uint8_t *a, const std::uint8_t *b, const std::uint8_t *c,
           const std::uint8_t *d, std::uint32_t wx, std::uint32_t wy,
           std::uint8_t *out) {
  for (int k = 0; k < 3; ++k) {
    const std::uint32_t upper = a[k] * (kOne - wx) + b[k] * wx;
    const std::uint32_t lower = c[k] * (kOne - wx) + d[k] * wx;
    out[k] = static_cast<std::uint8_t>(
        (upper * (kOne - wy) + lower * wy + kHalfOfProduct) >>
        (2 * kWeightBits));
  }
}

void WarpRow(const PictureView &source, std::uint8_t *out,
             const WarpInverse &inverse, const SourceLine &line) {
  const int width = source.width;
  const int height = source.height;
  const double lastX = width - 1;
  const double lastY = height - 1;
  // Short of these, the four source pixels lie inside the picture as they
  // are; only at its edges must they be clamped.
  const double innerX = lastX - 1.0 / kOne;
  const double innerY = lastY - 1.0 / kOne;
  const std::size_t pitch = source.pitch;
  for (int x = 0; x < width; ++x, out += 3) {
    double sx;
    double sy;
    inverse.Locate(line, x, sx, sy);
    if (sx >= 0 && sx < innerX && sy >= 0 && sy < innerY) {
      const auto fixedX = static_cast<std::uint32_t>(sx * kOne + 0.5);
      const auto fixedY = static_cast<std::uint32_t>(sy * kOne + 0.5);
      const std::uint8_t *a = source.pixels + (fixedY >> kWeightBits) * pitch +
                              3 * std::size_t{fixedX >> kWeightBits};
      Blend(a, a + 3, a + pitch, a + pitch + 3, fixedX & (kOne - 1),
            fixedY & (kOne - 1), out);
      continue;
    }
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
    const int x1 = std::min(x0 + 1, width - 1);
    const int y1 = std::min(y0 + 1, height - 1);
    const std::uint8_t *top = source.Row(y0);
    const std::uint8_t *bottom = source.Row(y1);
    Blend(top + 3 * x0, top + 3 * x1, bottom + 3 * x0, bottom + 3 * x1,
          fixedX & (kOne - 1), fixedY & (kOne - 1), out);
  }
}

} // namespace

WarpSource SourceOf(const LeftWarp &warp, int width, int height, int x, int y) {
  const WarpInverse inverse(warp, width, height);
  WarpSource source;
  inverse.Locate(inverse.Line(y), x, source.x, source.y);
  source.inside = Inside(source.x, source.y, width, height);
  return source;
}

LeftWarper::LeftWarper(const PictureView &source, const LeftWarp &warp)
    : source(source), warp(warp) {}

void LeftWarper::Row(int y, std::uint8_t *out) const {
  const WarpInverse inverse(warp, source.width, source.height);
  WarpRow(source, out, inverse, inverse.Line(y));
}
