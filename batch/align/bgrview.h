#ifndef BATCH_ALIGN_BGRVIEW_H
#define BATCH_ALIGN_BGRVIEW_H

#include <cstddef>
#include <cstdint>

// A picture in memory, top row first, each pixel blue, green, red in that
// order: 3 bytes per pixel for a decoded TGA, 4 for a canvas' store, whose
// fourth byte is ignored when read and set to 255 when written.
struct BgrView {
  const std::uint8_t *pixels = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t rowBytes = 0;
  int pixelBytes = 3;

  const std::uint8_t *Row(int y) const { return pixels + y * rowBytes; }
};

struct MutableBgrView {
  std::uint8_t *pixels = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t rowBytes = 0;
  int pixelBytes = 3;

  std::uint8_t *Row(int y) const { return pixels + y * rowBytes; }
};

#endif
