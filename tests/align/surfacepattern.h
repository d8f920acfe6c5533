#ifndef TESTS_ALIGN_SURFACEPATTERN_H
#define TESTS_ALIGN_SURFACEPATTERN_H

#include "tests/align/stereoeye.h"

#include <algorithm>
#include <cstdint>

// Scenes for the alignment drawn in code: a hash of a place that stands for
// noise, surfaces made of it and levels painted into an eye.

inline std::uint32_t PatternHash(std::uint32_t x, std::uint32_t y,
                                 std::uint32_t seed) {
  std::uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  return h ^ (h >> 15);
}

// Smooth detail at two scales, like a real surface: a lattice every 8 px
// interpolated, and per-pixel grain. The hash is read for the lattice from
// `latticeFrom` on and for the grain from `grainFrom` on, so that each scene
// that sets its own draws a surface of its own from the same seeds.
inline int SurfaceLevel(int x, int y, std::uint32_t seed, int latticeFrom,
                        int grainFrom) {
  const int gx = x >> 3;
  const int gy = y >> 3;
  const double fx = (x & 7) / 8.0;
  const double fy = (y & 7) / 8.0;
  const auto at = [&](int i, int j) {
    return static_cast<double>(
        PatternHash(gx + i + latticeFrom, gy + j + latticeFrom, seed) & 255);
  };
  const double coarse = (at(0, 0) * (1 - fx) + at(1, 0) * fx) * (1 - fy) +
                        (at(0, 1) * (1 - fx) + at(1, 1) * fx) * fy;
  const double grain = PatternHash(x + grainFrom, y + grainFrom, seed + 1) & 63;
  return static_cast<int>(0.75 * coarse + grain);
}

// A grey of `level` at (x, y), its blue and red `tint` apart from 10 below
// and above it, each held to 0..255.
inline void PaintLevel(StereoEye &eye, int x, int y, int level, int tint = 0) {
  std::uint8_t *p = eye.At(x, y);
  p[0] = static_cast<std::uint8_t>(std::clamp(level - 10 + tint, 0, 255));
  p[1] = static_cast<std::uint8_t>(std::clamp(level, 0, 255));
  p[2] = static_cast<std::uint8_t>(std::clamp(level + 10 - tint, 0, 255));
}

#endif
