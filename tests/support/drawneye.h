#ifndef TESTS_SUPPORT_DRAWNEYE_H
#define TESTS_SUPPORT_DRAWNEYE_H

#include "tests/support/layoutdefinition.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A picture as width, height and its pixels.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<Bgr> at;
  Bgr At(int x, int y) const {
    return at[static_cast<std::size_t>(y) * width + x];
  }
};

// An eye of width x height drawn in code, each corner of its own colour and
// every pixel unlike its neighbours and the other eye's: as 0xRRGGBB.
inline std::uint32_t EyeColour(bool leftEye, int width, int height, int x,
                               int y) {
  const bool right = x == width - 1;
  const bool bottom = y == height - 1;
  const std::uint32_t corners[2][4] = {
      {0x000000, 0xFFFFFF, 0xFF0000, 0x0000FF},
      {0x00FF00, 0xFF00FF, 0xFFFF00, 0x00FFFF}};
  if ((x == 0 || right) && (y == 0 || bottom))
    return corners[leftEye ? 0 : 1][2 * bottom + right];
  return static_cast<std::uint32_t>(
      (leftEye ? 40 + 29 * x : 250 - 17 * x) << 16 |
      (leftEye ? 30 * y + 3 : 200 - 37 * y) << 8 | (23 * (x + y)) % 256);
}

inline Bgr AsBgr(std::uint32_t rgb) {
  return {static_cast<int>(rgb & 0xFF), static_cast<int>(rgb >> 8 & 0xFF),
          static_cast<int>(rgb >> 16 & 0xFF)};
}

#endif
