/*
 * Turns a picture upright by copying its pixels into a newly allocated one. WalkFor reduces each
 * orientation to a start and two steps through the source, and ApplyOrientation follows them tile
 * by tile.
 */
#include "batch/formats/orientation.h"

#include <algorithm>
#include <cstring>

namespace {

// Where output pixel (x, y) comes from: source pixel
// start + x * stepX + y * stepY, counted in pixels.
struct Walk {
  std::int64_t start;
  std::int64_t stepX;
  std::int64_t stepY;
};

// For orientation 6 and a 3 x 2 source, the walk is {3, -3, 1}: the first output row reads pixels
// 3 and 0, the left column from the bottom up.
Walk WalkFor(int orientation, std::int64_t w, std::int64_t h) {
  switch (orientation) {
  case 2:
    return {w - 1, -1, w};
  case 3:
    return {h * w - 1, -1, -w};
  case 4:
    return {(h - 1) * w, 1, -w};
  case 5:
    return {0, w, 1};
  case 6:
    return {(h - 1) * w, -w, 1};
  case 7:
    return {(h - 1) * w + w - 1, -w, -1};
  default: // 8
    return {w - 1, w, -1};
  }
}

// Square tiles, so that a quarter turn reads and writes whole cache lines.
constexpr int kTile = 64;

} // namespace

DecodeStatus ApplyOrientation(int orientation, DecodedPicture &picture) {
  if (orientation < 2 || orientation > 8)
    return {};
  const bool swapsSides = orientation >= 5;
  const int outWidth = swapsSides ? picture.height : picture.width;
  const int outHeight = swapsSides ? picture.width : picture.height;
  DecodedPicture turned;
  if (DecodeStatus refused = AllocatePicture(outWidth, outHeight, turned);
      !refused.Ok())
    return refused;

  const Walk walk = WalkFor(orientation, picture.width, picture.height);
  const std::uint8_t *source = picture.pixels.get();
  for (int y0 = 0; y0 < outHeight; y0 += kTile) {
    const int y1 = std::min(outHeight, y0 + kTile);
    for (int x0 = 0; x0 < outWidth; x0 += kTile) {
      const int x1 = std::min(outWidth, x0 + kTile);
      for (int y = y0; y < y1; ++y) {
        std::uint8_t *out = turned.Row(y) + 3 * x0;
        // Counts in whole pixels, which relies on source rows lying end to end without padding.
        std::int64_t from = walk.start + x0 * walk.stepX + y * walk.stepY;
        for (int x = x0; x < x1; ++x, from += walk.stepX, out += 3)
          std::memcpy(out, source + 3 * from, 3);
      }
    }
  }
  // Replaced only now, so a refused allocation leaves the picture as it was.
  picture = std::move(turned);
  return {};
}
