#ifndef IMAGE_TGAHEADER_H
#define IMAGE_TGAHEADER_H

#include <cstdint>

// The 18-byte header of a TGA file, field by field in file order, each at its
// width in the file. 16-bit fields are little-endian in the file; width and
// height are used as signed values, so pictures are at most 32767 pixels on
// a side.
struct TgaHeader {
  std::uint8_t idLength = 0;
  std::uint8_t colorMapType = 0;
  std::uint8_t imageType = 0;
  std::int16_t colorMapFirst = 0;
  std::int16_t colorMapLength = 0;
  std::uint8_t colorMapEntrySize = 0;
  std::int16_t xOrigin = 0;
  std::int16_t yOrigin = 0;
  std::int16_t width = 0;
  std::int16_t height = 0;
  std::uint8_t pixelDepth = 0;
  std::uint8_t imageDescriptor = 0;

  bool operator==(const TgaHeader &) const = default;
};

#endif
