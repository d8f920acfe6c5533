#ifndef BATCH_ALIGN_GREYIMAGE_H
#define BATCH_ALIGN_GREYIMAGE_H

#include "batch/eyerows.h"

#include <cstddef>
#include <vector>

// A grey picture in floating point, 0..255, top row first, for matching the
// two eyes rather than for showing.
class GreyImage {
public:
  GreyImage() = default;
  GreyImage(int width, int height);

  // The grey levels of `eye`, each the mean of a `factor` x `factor` block,
  // made in one pass over its rows; columns and rows past the last whole
  // block are left out. Row bands run on up to `threads` threads (0: one per
  // core). The factor is at most 256.
  static GreyImage Downscaled(const EyeRows &eye, int factor, int threads);

  // Half the size, each pixel the mean of a 2 x 2 block.
  GreyImage Halved() const;

  int Width() const { return width; }
  int Height() const { return height; }
  float *Row(int y) { return pixels.data() + std::size_t(y) * width; }
  const float *Row(int y) const {
    return pixels.data() + std::size_t(y) * width;
  }

private:
  int width = 0;
  int height = 0;
  std::vector<float> pixels;
};

#endif
