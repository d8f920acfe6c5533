#ifndef TESTS_SUPPORT_TGAFILE_H
#define TESTS_SUPPORT_TGAFILE_H

#include "tests/support/filebytes.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// A byte of a file, and a 16-bit field stored low byte first.
inline int Byte(std::string_view file, std::size_t at) {
  return static_cast<std::uint8_t>(file.at(at));
}
inline int Word(std::string_view file, std::size_t at) {
  return Byte(file, at) | Byte(file, at + 1) << 8;
}

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
  bool operator==(const Rgb &) const = default;
};

inline void PrintTo(const Rgb &c, std::ostream *os) {
  *os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// A TGA file read straight from its bytes, apart from the program's own
// decoder: the fields of its header and, for a whole uncompressed 24-bit
// file, its pixels with y counted from the top.
struct TgaFile {
  static constexpr std::size_t kHeaderBytes = 18;

  std::string bytes;
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels; // top row first; empty unless Complete()

  explicit TgaFile(std::string fileBytes) : bytes(std::move(fileBytes)) {
    if (bytes.size() < kHeaderBytes)
      return;
    width = Word(bytes, 12);
    height = Word(bytes, 14);
    if (!Complete())
      return;
    pixels.resize(static_cast<std::size_t>(width) * height);
    const auto *stored =
        reinterpret_cast<const std::uint8_t *>(bytes.data()) + PixelStart();
    for (int row = 0; row < height; ++row) {
      const int y = TopFirst() ? row : height - 1 - row;
      Rgb *out = pixels.data() + static_cast<std::size_t>(y) * width;
      for (int x = 0; x < width; ++x, stored += 3)
        out[x] = {stored[2], stored[1], stored[0]};
    }
  }
  static TgaFile Read(const std::string &path) {
    return TgaFile(ReadBytes(path));
  }

  int IdLength() const { return Byte(bytes, 0); }
  int ColorMapType() const { return Byte(bytes, 1); }
  int ImageType() const { return Byte(bytes, 2); }
  int PixelDepth() const { return Byte(bytes, 16); }
  int Descriptor() const { return Byte(bytes, 17); }
  // Any descriptor but 0 puts the top row first.
  bool TopFirst() const { return Descriptor() != 0; }
  std::size_t PixelStart() const { return kHeaderBytes + IdLength(); }
  // Uncompressed 24-bit, with every pixel its header promises.
  bool Complete() const {
    return bytes.size() >= kHeaderBytes && ImageType() == 2 &&
           PixelDepth() == 24 &&
           bytes.size() >=
               PixelStart() + 3 * static_cast<std::size_t>(width) * height;
  }

  Rgb At(int x, int y) const {
    return pixels.at(static_cast<std::size_t>(y) * width + x);
  }
};

#endif
