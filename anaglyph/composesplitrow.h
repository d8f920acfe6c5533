#ifndef ANAGLYPH_COMPOSESPLITROW_H
#define ANAGLYPH_COMPOSESPLITROW_H

#include "v/vmemorydc.h"

#include <algorithm>
#include <cstdint>

// Past +-255 every channel clamps alike; bounding keeps the sums in range.
inline int BoundedBrightness(int brightness) {
  return std::clamp(brightness, -255, 255);
}

// A channel value raised by a bounded brightness, clamped to 0..255.
inline unsigned RaisedChannel(int value, int boundedBrightness) {
  return static_cast<unsigned>(std::clamp(value + boundedBrightness, 0, 255));
}

// Builds one anaglyph row whose left picture is shifted dx columns to the
// right: `withLeft(left, right)` where the left picture has a sample,
// `withoutLeft(right)` elsewhere and on the whole row when `leftRow` is null.
// The row is split into those column ranges first, so the per-pixel work
// carries no range test.
template <typename WithoutLeft, typename WithLeft>
void ComposeSplitRow(const vPixel *leftRow, const vPixel *rightRow, int width,
                     int dx, vPixel *out, WithoutLeft withoutLeft,
                     WithLeft withLeft) {
  if (width <= 0)
    return;
  int begin = 0;
  int end = 0;
  if (leftRow) {
    begin = static_cast<int>(std::clamp<std::int64_t>(dx, 0, width));
    end = static_cast<int>(
        std::clamp<std::int64_t>(std::int64_t{dx} + width, 0, width));
  }
  for (int x = 0; x < begin; ++x)
    out[x] = withoutLeft(rightRow[x]);
  if (begin < end) {
    const vPixel *left = leftRow + (std::int64_t{begin} - dx);
    for (int x = begin; x < end; ++x)
      out[x] = withLeft(left[x - begin], rightRow[x]);
  }
  for (int x = end; x < width; ++x)
    out[x] = withoutLeft(rightRow[x]);
}

#endif
