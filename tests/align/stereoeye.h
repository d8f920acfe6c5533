#ifndef TESTS_ALIGN_STEREOEYE_H
#define TESTS_ALIGN_STEREOEYE_H

#include "batch/eyerows.h"
#include "batch/pictureview.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

// One eye in memory as blue, green, red bytes, top row first.
struct StereoEye {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bgr;

  PictureView View() const {
    return {bgr.data(), width, height, std::size_t{3} * width, 3};
  }
  std::uint8_t *At(int x, int y) {
    return bgr.data() + 3 * (std::size_t(y) * width + x);
  }
  const std::uint8_t *At(int x, int y) const {
    return bgr.data() + 3 * (std::size_t(y) * width + x);
  }
};

// An eye's rows as the alignment reads them, straight from the eye.
class StereoEyeRows : public EyeRows {
public:
  explicit StereoEyeRows(const StereoEye &eye) : eye(eye) {}
  int Width() const override { return eye.width; }
  int Height() const override { return eye.height; }
  const std::uint8_t *Row(int y, std::uint8_t *) const override {
    return eye.At(0, y);
  }

private:
  const StereoEye &eye;
};

inline StereoEye BlankEye(int width, int height) {
  StereoEye eye;
  eye.width = width;
  eye.height = height;
  eye.bgr.assign(3 * std::size_t(width) * height, 0);
  return eye;
}

// An uncompressed 24-bit TGA file without an image ID; empty when the file
// is anything else.
inline StereoEye ReadTgaEye(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  const std::string file(std::istreambuf_iterator<char>(in), {});
  if (file.size() < 18 || file[0] != 0 || file[2] != 2 || file[16] != 24)
    return {};
  const auto byte = [&](int at) { return std::uint8_t(file[at]); };
  const int width = byte(12) | byte(13) << 8;
  const int height = byte(14) | byte(15) << 8;
  const bool topFirst = byte(17) != 0;
  if (file.size() < 18 + 3 * std::size_t(width) * height)
    return {};
  StereoEye eye = BlankEye(width, height);
  for (int stored = 0; stored < height; ++stored) {
    const int y = topFirst ? stored : height - 1 - stored;
    std::copy_n(file.data() + 18 + 3 * std::size_t(stored) * width, 3 * width,
                reinterpret_cast<char *>(eye.At(0, y)));
  }
  return eye;
}

// The eye with its content turned clockwise (rows counting down) by
// `degrees` and scaled by `scale` about the picture's centre, then moved
// down by `down` pixels: what lay at p now lies at A (p - c) + c + (0,
// down). Bilinear, in double precision; black outside the picture.
inline StereoEye WarpedEye(const StereoEye &eye, double degrees, double scale,
                           double down) {
  StereoEye out = BlankEye(eye.width, eye.height);
  const double angle = degrees * std::numbers::pi / 180;
  const double cx = (eye.width - 1) / 2.0;
  const double cy = (eye.height - 1) / 2.0;
  const double c = std::cos(angle) / scale;
  const double s = std::sin(angle) / scale;
  for (int y = 0; y < eye.height; ++y)
    for (int x = 0; x < eye.width; ++x) {
      const double qx = x - cx;
      const double qy = y - down - cy;
      const double sx = c * qx + s * qy + cx;
      const double sy = -s * qx + c * qy + cy;
      if (sx < 0 || sy < 0 || sx > eye.width - 1 || sy > eye.height - 1)
        continue;
      const int x0 = std::min(static_cast<int>(sx), eye.width - 2);
      const int y0 = std::min(static_cast<int>(sy), eye.height - 2);
      const double fx = sx - x0;
      const double fy = sy - y0;
      for (int k = 0; k < 3; ++k) {
        const double top =
            eye.At(x0, y0)[k] * (1 - fx) + eye.At(x0 + 1, y0)[k] * fx;
        const double bottom =
            eye.At(x0, y0 + 1)[k] * (1 - fx) + eye.At(x0 + 1, y0 + 1)[k] * fx;
        out.At(x, y)[k] = static_cast<std::uint8_t>(
            std::lround(top * (1 - fy) + bottom * fy));
      }
    }
  return out;
}

#endif
