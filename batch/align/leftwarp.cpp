#include "batch/align/leftwarp.h"

#include "batch/align/vectorclones.h"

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

  // The source of target pixel x of the row `line` belongs to, for a warp
  // with keystone terms or without.
  template <bool kKeystone>
  void Locate(const SourceLine &line, int x, double &sx, double &sy) const {
    sx = line.startX + line.stepX * x;
    sy = line.startY + line.stepY * x;
    if (!kKeystone)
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

// The picture a warp is made from.
struct Source {
  int width;
  int height;
  SourceRows rows;

  const std::uint8_t *Row(int y) const { return rows.Row(y); }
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

// A target pixel from (sx, sy) in the source: black outside the picture,
// and inside its outer half pixel the edge pixels stand in.
void EdgePixel(const Source &source, double sx, double sy, std::uint8_t *out) {
  const int width = source.width;
  const int height = source.height;
  if (!Inside(sx, sy, width, height)) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  const auto fixedX =
      static_cast<std::uint32_t>(std::clamp(sx, 0.0, width - 1.0) * kOne + 0.5);
  const auto fixedY = static_cast<std::uint32_t>(
      std::clamp(sy, 0.0, height - 1.0) * kOne + 0.5);
  const int x0 = static_cast<int>(fixedX >> kWeightBits);
  const int y0 = static_cast<int>(fixedY >> kWeightBits);
  const int x1 = std::min(x0 + 1, width - 1);
  const int y1 = std::min(y0 + 1, height - 1);
  const std::uint8_t *top = source.Row(y0);
  const std::uint8_t *bottom = source.Row(y1);
  Blend(top + 3 * x0, top + 3 * x1, bottom + 3 * x0, bottom + 3 * x1,
        fixedX & (kOne - 1), fixedY & (kOne - 1), out);
}

// Interior target pixels are made this many at a time.
constexpr int kChunk = 256;

// Bytes [0, count) at `out` from the pixels at `top` and those at `bottom`
// in the row below: each byte between its channel's value there and in the
// next pixel, with the weights of its pixel (one for each byte). The same
// sums as Blend, written as a loop over neighbouring bytes, which becomes
// vector code.
VECTOR_CLONES
void BlendRun(const std::uint8_t *top, const std::uint8_t *bottom,
              const std::uint16_t *wx, const std::uint16_t *wy, int count,
              std::uint8_t *out) {
  for (int j = 0; j < count; ++j) {
    const std::int32_t a = top[j];
    const std::int32_t c = bottom[j];
    const std::int32_t upper = (a << kWeightBits) + wx[j] * (top[j + 3] - a);
    const std::int32_t lower = (c << kWeightBits) + wx[j] * (bottom[j + 3] - c);
    out[j] = static_cast<std::uint8_t>(
        ((upper << kWeightBits) + wy[j] * (lower - upper) +
         static_cast<std::int32_t>(kHalfOfProduct)) >>
        (2 * kWeightBits));
  }
}

// The first i in [begin, end) for which `holds` is true, or end; it is
// false before that i and true from it on.
template <typename Test>
int FirstHolding(int begin, int end, const Test &holds) {
  while (begin < end) {
    const int middle = begin + (end - begin) / 2;
    if (holds(middle))
      end = middle;
    else
      begin = middle + 1;
  }
  return begin;
}

// The x in [0, width) for which start + step x, computed as Locate does,
// lies in [low, high): an interval, since the values run one way.
struct Span {
  int begin = 0;
  int end = 0;
};
Span Between(double start, double step, double low, double high, int width) {
  const auto value = [&](int x) { return start + step * x; };
  if (step >= 0)
    return {FirstHolding(0, width, [&](int x) { return value(x) >= low; }),
            FirstHolding(0, width, [&](int x) { return value(x) >= high; })};
  return {FirstHolding(0, width, [&](int x) { return value(x) < high; }),
          FirstHolding(0, width, [&](int x) { return value(x) < low; })};
}

// The target pixels [x, x + count) of a row without keystone terms, all of
// whose four source pixels lie inside the picture: in runs where neighbouring
// target pixels come from neighbouring source pixels of the same rows.
VECTOR_CLONES
void InteriorChunk(const Source &source, const SourceLine &line, int x,
                   int count, std::uint8_t *out) {
  std::int32_t fixedX[kChunk];
  std::int32_t fixedY[kChunk];
  for (int i = 0; i < count; ++i) {
    fixedX[i] = static_cast<std::int32_t>(
        (line.startX + line.stepX * (x + i)) * kOne + 0.5);
    fixedY[i] = static_cast<std::int32_t>(
        (line.startY + line.stepY * (x + i)) * kOne + 0.5);
  }
  std::uint16_t wx[3 * kChunk];
  std::uint16_t wy[3 * kChunk];
  for (int i = 0; i < count; ++i) {
    const auto fx = static_cast<std::uint16_t>(fixedX[i] & (kOne - 1));
    const auto fy = static_cast<std::uint16_t>(fixedY[i] & (kOne - 1));
    wx[3 * i] = wx[3 * i + 1] = wx[3 * i + 2] = fx;
    wy[3 * i] = wy[3 * i + 1] = wy[3 * i + 2] = fy;
  }
  // Along the row the source row and the source column less the target
  // column each change one way only, so a run ends where either changes.
  for (int begin = 0; begin < count;) {
    const std::int32_t row = fixedY[begin] >> kWeightBits;
    const std::int32_t column = (fixedX[begin] >> kWeightBits) - begin;
    const int end = FirstHolding(begin + 1, count, [&](int i) {
      return fixedY[i] >> kWeightBits != row ||
             (fixedX[i] >> kWeightBits) - i != column;
    });
    const std::size_t at = 3 * std::size_t(column + begin);
    BlendRun(source.Row(row) + at, source.Row(row + 1) + at, wx + 3 * begin,
             wy + 3 * begin, 3 * (end - begin), out + 3 * begin);
    begin = end;
  }
}

// A row without keystone terms: the pixels near or past the edges one by
// one, the interior in chunks.
void LinearRow(const Source &source, std::uint8_t *out,
               const SourceLine &line) {
  const int width = source.width;
  // Short of these, the four source pixels lie inside the picture as they
  // are; only at its edges must they be clamped.
  const double innerX = width - 1 - 1.0 / kOne;
  const double innerY = source.height - 1 - 1.0 / kOne;
  const Span across = Between(line.startX, line.stepX, 0, innerX, width);
  const Span down = Between(line.startY, line.stepY, 0, innerY, width);
  const int begin = std::max(across.begin, down.begin);
  const int end = std::max(begin, std::min(across.end, down.end));
  const auto edge = [&](int x) {
    EdgePixel(source, line.startX + line.stepX * x,
              line.startY + line.stepY * x, out + 3 * x);
  };
  for (int x = 0; x < begin; ++x)
    edge(x);
  for (int x = begin; x < end; x += kChunk)
    InteriorChunk(source, line, x, std::min(kChunk, end - x), out + 3 * x);
  for (int x = end; x < width; ++x)
    edge(x);
}

// A row with keystone terms, pixel by pixel.
void KeystoneRow(const Source &source, std::uint8_t *out,
                 const WarpInverse &inverse, const SourceLine &line) {
  for (int x = 0; x < source.width; ++x) {
    double sx;
    double sy;
    inverse.Locate<true>(line, x, sx, sy);
    EdgePixel(source, sx, sy, out + 3 * x);
  }
}

} // namespace

WarpSource SourceOf(const LeftWarp &warp, int width, int height, int x, int y) {
  const WarpInverse inverse(warp, width, height);
  WarpSource source;
  if (warp.HasKeystone())
    inverse.Locate<true>(inverse.Line(y), x, source.x, source.y);
  else
    inverse.Locate<false>(inverse.Line(y), x, source.x, source.y);
  source.inside = Inside(source.x, source.y, width, height);
  return source;
}

LeftWarper::LeftWarper(int width, int height, const LeftWarp &warp)
    : width(width), height(height), warp(warp) {}

RowRange LeftWarper::RowsFor(int y) const {
  const WarpInverse inverse(warp, width, height);
  const SourceLine line = inverse.Line(y);
  double lowest = 0;
  double highest = 0;
  if (warp.HasKeystone()) {
    lowest = 1e30;
    highest = -1e30;
    for (int x = 0; x < width; ++x) {
      double sx;
      double sy;
      inverse.Locate<true>(line, x, sx, sy);
      lowest = std::min(lowest, sy);
      highest = std::max(highest, sy);
    }
  } else {
    lowest = std::min(line.startY, line.startY + line.stepY * (width - 1));
    highest = std::max(line.startY, line.startY + line.stepY * (width - 1));
  }
  // A pixel reads the row it lies on, rounded to 1/1024, and the next; the
  // edge rows stand in beyond the edges.
  const auto row = [&](double sy) {
    return static_cast<int>(std::clamp(std::floor(sy), 0.0, height - 1.0));
  };
  return {row(lowest), std::min(row(highest) + 2, height - 1)};
}

void LeftWarper::Row(int y, const SourceRows &rows, std::uint8_t *out) const {
  const Source source{width, height, rows};
  const WarpInverse inverse(warp, width, height);
  if (warp.HasKeystone())
    KeystoneRow(source, out, inverse, inverse.Line(y));
  else
    LinearRow(source, out, inverse.Line(y));
}
