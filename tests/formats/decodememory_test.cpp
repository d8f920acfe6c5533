/*
 * Compares the memory that decoding a JPEG, PNG or TGA file is said to need with sums worked out
 * from its dimensions. Bytes that are no picture, or stop before the frame header, need 0.
 */
#include "batch/formats/decodememory.h"

#include "tests/formats/formatfixtures.h"
#include "tests/support/tgafixture.h"

namespace {

TEST(DecodeMemory, CountsPixelsWorkAndTurnsFromTheHeader) {
  // Three bytes a pixel make 2553 here; the quarter turn of orientation 6 counts them twice, 5106.
  constexpr std::uint64_t kJpeg = 3 * 37 * 23;
  constexpr std::uint64_t kPng = 3 * 13 * 11;
  // A progressive 4:2:0 frame of 37 x 23 is 3 x 2 MCUs of 16 x 16: 6 luma
  // and 2 chroma blocks each, 128 bytes a block.
  constexpr std::uint64_t kCoefficients = 3 * 2 * (4 + 1 + 1) * 128;
  // Beyond its pixels, the plain PNG adds 8 x 13 = 104 bytes, the interlaced one that for all 11
  // rows, 1144.
  const struct {
    std::string bytes;
    std::uint64_t needs;
  } cases[] = {
      {ReadBytes(Fixture("baseline420.jpg")), kJpeg},
      {ReadBytes(Fixture("progressive.jpg")), kJpeg + kCoefficients},
      {ReadBytes(Fixture("orientation1.jpg")), kJpeg},
      {ReadBytes(Fixture("orientation6.jpg")), 2 * kJpeg},
      {ReadBytes(Fixture("rgb8.png")), kPng + 8 * 13},
      {ReadBytes(Fixture("rgb8interlaced.png")), kPng + 8 * 13 * 11},
      {TgaFixture().Bytes(), 3 * 6 * 5 + 4 * 6},
      {"hello, world", 0},
      {ReadBytes(Fixture("baseline420.jpg")).substr(0, 100), 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(DecodeMemoryNeeds(Bytes(c.bytes), c.bytes.size()), c.needs)
        << c.bytes.size();
}

} // namespace
