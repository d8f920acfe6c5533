#ifndef TESTS_SUPPORT_LAYOUTDEFINITION_H
#define TESTS_SUPPORT_LAYOUTDEFINITION_H

#include "batch/croprect.h"
#include "batch/stereolayout.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

// A pixel's blue, green and red, 0..255.
struct Bgr {
  int b = 0, g = 0, r = 0;
  bool operator==(const Bgr &) const = default;
};

// The picture each layout beside the anaglyph makes of two eyes, worked out
// from its definition, not from the tool's code. The overlap lies in the
// right eye's pixels at (x0, y0), w x h: where the left eye, shifted dx and
// dy, covers the right, within the crop. The left eye's sample of (x, y) is
// its (x - dx, y - dy). Each eye's part stands beside, above, squeezed to
// half (pairs of columns or rows averaged, rounded half up; an odd last one
// left out) or interleaved (row or column 0 the left eye's), with the
// brightness added to each channel and held to 0..255.
class LayoutDefinition {
public:
  using Eye = std::function<Bgr(int x, int y)>;

  LayoutDefinition(Eye left, Eye right, int width, int height, int dx, int dy,
                   const std::optional<CropRect> &crop, int brightness)
      : left(std::move(left)), right(std::move(right)), dx(dx), dy(dy),
        brightness(brightness) {
    x0 = std::max(dx, 0);
    y0 = std::max(dy, 0);
    int x1 = std::min(width, width + dx);
    int y1 = std::min(height, height + dy);
    if (crop) {
      x0 = std::max(x0, crop->x);
      y0 = std::max(y0, crop->y);
      x1 = std::min(x1, crop->x + crop->width);
      y1 = std::min(y1, crop->y + crop->height);
    }
    w = std::max(x1 - x0, 0);
    h = std::max(y1 - y0, 0);
  }

  int Columns(StereoLayout layout) const {
    switch (layout) {
    case StereoLayout::kSideBySide:
    case StereoLayout::kCrossEyed:
      return 2 * w;
    case StereoLayout::kSideBySideHalf:
      return w - w % 2;
    default:
      return w;
    }
  }
  int Rows(StereoLayout layout) const {
    switch (layout) {
    case StereoLayout::kOverUnder:
      return 2 * h;
    case StereoLayout::kOverUnderHalf:
      return h - h % 2;
    default:
      return h;
    }
  }

  Bgr At(StereoLayout layout, int x, int y) const {
    switch (layout) {
    case StereoLayout::kSideBySide:
      return Shown(Part(x < w, x % w, y));
    case StereoLayout::kCrossEyed:
      return Shown(Part(x >= w, x % w, y));
    case StereoLayout::kOverUnder:
      return Shown(Part(y < h, x, y % h));
    case StereoLayout::kSideBySideHalf: {
      const int half = w / 2;
      const bool leftEye = x < half;
      const int u = 2 * (x % half);
      return Shown(Mean(Part(leftEye, u, y), Part(leftEye, u + 1, y)));
    }
    case StereoLayout::kOverUnderHalf: {
      const int half = h / 2;
      const bool leftEye = y < half;
      const int v = 2 * (y % half);
      return Shown(Mean(Part(leftEye, x, v), Part(leftEye, x, v + 1)));
    }
    case StereoLayout::kRows:
      return Shown(Part(y % 2 == 0, x, y));
    case StereoLayout::kColumns:
      return Shown(Part(x % 2 == 0, x, y));
    case StereoLayout::kWiggle:
      return WiggleFrame(0, 2, x, y);
    case StereoLayout::kAnaglyph:
      break;
    }
    return {-1, -1, -1};
  }

  // Pixel (x, y) of distinct frame k of a wiggle of `count`: an eye's w x h
  // part cut k / (count - 1) of the way from where the left eye's part lies
  // in its picture, (x0 - dx, y0 - dy), to where the right eye's lies,
  // (x0, y0), each offset rounded half away from 0, from the left eye up to
  // the middle frame, the right one after.
  Bgr WiggleFrame(int k, int count, int x, int y) const {
    const auto part = [&](int offset) {
      const double exact = double(offset) * k / (count - 1);
      return static_cast<int>(exact < 0 ? -std::floor(-exact + 0.5)
                                        : std::floor(exact + 0.5));
    };
    const int u = x0 - dx + part(dx) + x;
    const int v = y0 - dy + part(dy) + y;
    return Shown(2 * k <= count - 1 ? left(u, v) : right(u, v));
  }

private:
  // Each eye's pixel (u, v) of the overlap, as it is.
  Bgr Part(bool leftEye, int u, int v) const {
    return leftEye ? left(x0 + u - dx, y0 + v - dy) : right(x0 + u, y0 + v);
  }
  Bgr Shown(Bgr p) const {
    const auto raised = [this](int value) {
      return std::clamp(value + brightness, 0, 255);
    };
    return {raised(p.b), raised(p.g), raised(p.r)};
  }
  static Bgr Mean(Bgr a, Bgr b) {
    return {(a.b + b.b + 1) / 2, (a.g + b.g + 1) / 2, (a.r + b.r + 1) / 2};
  }

  Eye left, right;
  int dx, dy, brightness;
  int x0 = 0, y0 = 0, w = 0, h = 0;
};

// Every layout beside the anaglyph.
constexpr StereoLayout kScreenLayouts[] = {
    StereoLayout::kSideBySide,    StereoLayout::kCrossEyed,
    StereoLayout::kOverUnder,     StereoLayout::kSideBySideHalf,
    StereoLayout::kOverUnderHalf, StereoLayout::kRows,
    StereoLayout::kColumns,
};

#endif
