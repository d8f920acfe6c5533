#ifndef BATCH_PICTUREVIEW_H
#define BATCH_PICTUREVIEW_H

#include "batch/formats/decodedpicture.h"

#include <cstddef>
#include <cstdint>

// A picture in memory as the encoders and the alignment take it, top row
// first: 3 bytes a pixel (blue, green, red, as in a DecodedPicture) or 4
// (blue, green, red and an unused byte, as in a canvas' vPixel store).
// `pitch` is the distance in bytes from one row to the next, so a view may
// be a part of a larger picture.
struct PictureView {
  const std::uint8_t *pixels = nullptr;
  int width = 0;
  int height = 0;
  std::size_t pitch = 0;
  int bytesPerPixel = 3;

  const std::uint8_t *Row(int y) const { return pixels + y * pitch; }
};

// The same for a picture to be written; a fourth byte is set to 255.
struct MutablePictureView {
  std::uint8_t *pixels = nullptr;
  int width = 0;
  int height = 0;
  std::size_t pitch = 0;
  int bytesPerPixel = 3;

  std::uint8_t *Row(int y) const { return pixels + y * pitch; }
};

inline PictureView ViewOf(const DecodedPicture &picture) {
  return {picture.pixels.get(), picture.width, picture.height,
          picture.RowBytes(), 3};
}

#endif
