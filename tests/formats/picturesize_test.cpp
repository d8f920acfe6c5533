#include "batch/formats/decodedpicture.h"

#include <gtest/gtest.h>

namespace {

TEST(PictureSize, SidesAndMemoryAreCheckedIn64Bits) {
  constexpr std::uint64_t kLarge = std::uint64_t{1} << 40;
  const struct {
    std::int64_t width;
    std::int64_t height;
    std::uint64_t extra;
    std::uint64_t available;
    bool fits;
  } cases[] = {
      {1, 1, 0, 3, true},
      {1, 1, 0, 2, false},
      {32767, 32767, 0, kLarge, true},
      {32768, 1, 0, kLarge, false},
      {1, 32768, 0, kLarge, false},
      {0, 5, 0, kLarge, false},
      {5, -1, 0, kLarge, false},
      {std::int64_t{1} << 32, 1, 0, kLarge, false},
      // 3 x 32767 x 32767 = 3,221,028,867 bytes, over 32 bits.
      {32767, 32767, 0, 3221028867ull, true},
      {32767, 32767, 0, 3221028866ull, false},
      {32767, 32767, 1, 3221028867ull, false},
      {10, 10, 100, 400, true},
      {10, 10, 101, 400, false},
      {10, 10, ~std::uint64_t{0}, kLarge, false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(PictureSizeFits(c.width, c.height, c.extra, c.available), c.fits)
        << c.width << " x " << c.height << " + " << c.extra << " in "
        << c.available;
}

} // namespace
