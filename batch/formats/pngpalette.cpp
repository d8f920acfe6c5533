/*
 * Blends each colour with black once, as it is set, so converting a row takes just a bounds check
 * and a three-byte copy per pixel.
 */
#include "batch/formats/pngpalette.h"

#include <cstring>

PngPalette::PngPalette(int depth, int entries)
    : depth(depth), entries(entries) {}

void PngPalette::SetColour(int index, std::uint8_t red, std::uint8_t green,
                           std::uint8_t blue, std::uint8_t alpha) {
  // c x a / 255, rounded; 255 is odd, so no value lies halfway.
  const auto laid = [alpha](unsigned c) {
    // Adding half the divisor rounds: 200 at alpha 128 gives 51455 / 510 = 100.
    return static_cast<std::uint8_t>((2 * c * alpha + 255) / 510);
  };
  colours[index][0] = laid(blue);
  colours[index][1] = laid(green);
  colours[index][2] = laid(red);
}

bool PngPalette::ConvertRow(const std::uint8_t *indices, std::uint8_t *pixels,
                            int width) const {
  const auto limit = static_cast<unsigned>(entries);
  if (depth == 8) {
    for (int x = 0; x < width; ++x, pixels += 3) {
      // Pixels left of a bad index are already written by then.
      if (indices[x] >= limit)
        return false;
      std::memcpy(pixels, colours[indices[x]], 3);
    }
    return true;
  }
  const unsigned mask = (1u << depth) - 1;
  const int perByte = 8 / depth;
  for (int x = 0; x < width; ++x, pixels += 3) {
    // At depth 2, pixel 5 is in byte 1 with shift 4.
    const int shift = 8 - depth * (x % perByte + 1);
    const unsigned index = indices[x / perByte] >> shift & mask;
    if (index >= limit)
      return false;
    std::memcpy(pixels, colours[index], 3);
  }
  return true;
}
