#ifndef TESTS_SUPPORT_BITMIX_H
#define TESTS_SUPPORT_BITMIX_H

#include <cstdint>

// A 32-bit value whose every bit depends on every bit of `x`: random-looking
// colours and levels for fixtures, the same on every run.
inline std::uint32_t MixBits(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  return x ^ (x >> 16);
}

#endif
