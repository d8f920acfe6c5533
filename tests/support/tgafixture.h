#ifndef TESTS_SUPPORT_TGAFIXTURE_H
#define TESTS_SUPPORT_TGAFIXTURE_H

#include "tests/support/filebytes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Small TGA files drawn in code. Pixels are given top row first as 0x00RRGGBB
// and stored in the row order the descriptor byte asks for.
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

  std::string Bytes() const {
    std::string file(18, '\0');
    file[0] = static_cast<char>(idLength);
    file[1] = static_cast<char>(colorMapType);
    file[2] = static_cast<char>(imageType);
    file[8] = static_cast<char>(xOrigin & 0xFF);
    file[9] = static_cast<char>(xOrigin >> 8);
    file[12] = static_cast<char>(width & 0xFF);
    file[13] = static_cast<char>((width >> 8) & 0xFF);
    file[14] = static_cast<char>(height & 0xFF);
    file[15] = static_cast<char>((height >> 8) & 0xFF);
    file[16] = static_cast<char>(pixelDepth);
    file[17] = static_cast<char>(descriptor);
    file.append(idLength, 'i');
    for (int r = 0; r < height; ++r) {
      const int y = descriptor == 0 ? height - 1 - r : r;
      for (int x = 0; x < width; ++x) {
        const std::uint32_t c = color(x, y);
        file += static_cast<char>(c & 0xFF);
        file += static_cast<char>((c >> 8) & 0xFF);
        file += static_cast<char>((c >> 16) & 0xFF);
      }
    }
    return file;
  }

  void Write(const std::string &path) const { WriteBytes(path, Bytes()); }
};

inline int Byte(const std::string &file, std::size_t at) {
  return static_cast<std::uint8_t>(file.at(at));
}

// A 16-bit field, low byte first.
inline int Word(const std::string &file, std::size_t at) {
  return Byte(file, at) | Byte(file, at + 1) << 8;
}

// The colour ReadPixel gives for 0x00RRGGBB.
inline unsigned AsReadPixel(std::uint32_t rgb) {
  return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
}

#endif
