#ifndef TESTS_SUPPORT_DRAWNPICTURE_H
#define TESTS_SUPPORT_DRAWNPICTURE_H

#include "batch/formats/decodedpicture.h"

#include <gtest/gtest.h>

// width x height, every pixel different in each channel, with sharp edges
// for a JPEG's DCT to work on; `seed` makes two such pictures differ.
inline DecodedPicture DrawnPicture(int width, int height, int seed = 0) {
  DecodedPicture picture;
  EXPECT_TRUE(AllocatePicture(width, height, picture).Ok());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t *p = picture.Row(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(7 * x + 3 * y + seed);
      p[1] = static_cast<std::uint8_t>((x / 5 + y / 3 + seed) % 2 ? 220 : 30);
      p[2] = static_cast<std::uint8_t>((x * y + 40 * seed) % 251);
    }
  return picture;
}

#endif
