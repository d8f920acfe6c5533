#ifndef BATCH_FORMATS_PNGPALETTE_H
#define BATCH_FORMATS_PNGPALETTE_H

#include <cstdint>

// The colours of a palette picture, each laid on black by its alpha (as a
// tRNS chunk gives it; opaque without), turning rows of the picture's packed
// indices into blue, green, red.
class PngPalette {
public:
  // Indices of `depth` bits (1, 2, 4 or 8) into `entries` colours.
  PngPalette(int depth, int entries);

  void SetColour(int index, std::uint8_t red, std::uint8_t green,
                 std::uint8_t blue, std::uint8_t alpha);
  // Turns a row of `width` indices, as the file packs them (the first in the
  // highest bits), into `width` pixels. False when an index lies past the
  // last entry: PNG readers do not agree on what such a pixel is.
  bool ConvertRow(const std::uint8_t *indices, std::uint8_t *pixels,
                  int width) const;

private:
  int depth;
  int entries;
  std::uint8_t colours[256][3] = {};
};

#endif
