#ifndef TESTS_SUPPORT_TGAFIXTURE_H
#define TESTS_SUPPORT_TGAFIXTURE_H

#include "tests/support/filebytes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// TGA files drawn in code. Pixels are given top row first as 0x00RRGGBB
// and stored in the row order the descriptor byte asks for; every other
// header field is settable, so that refused files are drawn the same way.
struct TgaFixture {
  int width = 6;
  int height = 5;
  std::uint8_t descriptor = 0;
  std::uint8_t idLength = 0;
  std::uint8_t colorMapType = 0;
  std::uint8_t imageType = 2;
  std::uint8_t pixelDepth = 24;
  std::uint16_t xOrigin = 0;
  std::function<std::uint32_t(int x, int y)> color = [](int x, int y) {
    return static_cast<std::uint32_t>((x * 40) << 16 | (y * 50) << 8 |
                                      (x + y) * 10);
  };

  // The 18 bytes of the header alone.
  std::string Header() const {
    std::string header(18, '\0');
    header[0] = static_cast<char>(idLength);
    header[1] = static_cast<char>(colorMapType);
    header[2] = static_cast<char>(imageType);
    header[8] = static_cast<char>(xOrigin & 0xFF);
    header[9] = static_cast<char>(xOrigin >> 8);
    header[12] = static_cast<char>(width & 0xFF);
    header[13] = static_cast<char>((width >> 8) & 0xFF);
    header[14] = static_cast<char>(height & 0xFF);
    header[15] = static_cast<char>((height >> 8) & 0xFF);
    header[16] = static_cast<char>(pixelDepth);
    header[17] = static_cast<char>(descriptor);
    return header;
  }

  // The header, an image ID of `idLength` bytes and three bytes a pixel,
  // blue first, whatever the depth says.
  std::string Bytes() const {
    std::string file = Header() + std::string(idLength, 'i');
    const std::size_t start = file.size();
    file.resize(start + 3 * static_cast<std::size_t>(width) * height);
    char *out = file.data() + start;
    for (int r = 0; r < height; ++r) {
      const int y = descriptor == 0 ? height - 1 - r : r;
      for (int x = 0; x < width; ++x, out += 3) {
        const std::uint32_t c = color(x, y);
        out[0] = static_cast<char>(c & 0xFF);
        out[1] = static_cast<char>((c >> 8) & 0xFF);
        out[2] = static_cast<char>((c >> 16) & 0xFF);
      }
    }
    return file;
  }

  bool Write(const std::string &path) const {
    return WriteBytes(path, Bytes());
  }
};

// A picture of width x height whose channels each run through every level
// at their own pace, set by `shade`: pictures of two shades make two eyes
// that differ nearly everywhere.
inline TgaFixture ShadedPicture(int width, int height, int shade) {
  TgaFixture picture;
  picture.width = width;
  picture.height = height;
  picture.color = [shade](int x, int y) {
    return static_cast<std::uint32_t>((x * shade + y) & 0xFF) << 16 |
           static_cast<std::uint32_t>((x + y * shade) & 0xFF) << 8 |
           static_cast<std::uint32_t>((x ^ y) & 0xFF);
  };
  return picture;
}

// The colour ReadPixel gives for 0x00RRGGBB.
inline unsigned AsReadPixel(std::uint32_t rgb) {
  return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
}

#endif
