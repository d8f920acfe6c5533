/*
 * Checks the reading and writing of uncompressed 24-bit TGA pictures: header parsing, the checks
 * on a header, pixel decoding in either row order, and encoding. Files are built in memory as
 * strings, either from a header with bytes appended or from a whole picture put through the
 * encoder. DecodeTga turns such a string back into a Picture, which is compared with written-out
 * pixels, a computed expectation or the picture that was encoded. A round trip alone would miss a
 * mistake made alike in both directions, so fixed bytes pin down the header fields, the channel
 * order and the row order separately.
 */
#include "image/tgacodec.h"

#include "platform/memorybytesource.h"
#include "tests/support/procstatus.h"
#include "tests/support/tgadecode.h"
#include "tests/support/tgafixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The header alone of an uncompressed 24-bit picture.
std::string HeaderBytes(int width, int height, int descriptor,
                        int idLength = 0) {
  TgaFixture fixture;
  fixture.width = width;
  fixture.height = height;
  fixture.descriptor = static_cast<std::uint8_t>(descriptor);
  // Only the length is declared here; a caller that wants the id bytes in the file has to append
  // them itself.
  fixture.idLength = static_cast<std::uint8_t>(idLength);
  return fixture.Header();
}

// Built from the range, so a zero byte among the pixels does not end the string.
std::string Str(const Bytes &b) { return std::string(b.begin(), b.end()); }

// Different in every corner and along both axes, so flipped rows, mirrored
// columns and swapped red/blue all show.
Picture Fixture(int width, int height) {
  Picture p;
  p.width = width;
  p.height = height;
  // Pixels are pushed row by row, top row first, the order the expected canvases below use too.
  // The divisors keep every component below 255; pixel (0, 0) is red 0, green 17, blue 101.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p.pixels.push_back(vPackPixel((x * 7 + y * 13) % 251,
                                    (x * 3 + y * 29 + 17) % 253,
                                    (x * x + y * 5 + 101) % 255));
  return p;
}

std::string EncodeFixture(const Picture &p, int descriptor) {
  TgaHeader h;
  h.imageType = 2;
  h.pixelDepth = 24;
  h.imageDescriptor = static_cast<std::uint8_t>(descriptor);
  // The height has to be in the header before the rows are placed, since a bottom-up file counts
  // its rows from it. The width reaches both encoding calls as an argument.
  h.height = static_cast<std::int16_t>(p.height);
  std::string file(kTgaHeaderSize + 3ull * p.width * p.height, '\0');
  auto *out = reinterpret_cast<std::uint8_t *>(file.data());
  EncodeTgaHeader(h, p.width, p.height, out);
  // r counts rows as stored, and TgaCanvasRow says which picture row belongs there: with
  // descriptor 0 and 5 rows, stored row 0 is picture row 4.
  for (int r = 0; r < p.height; ++r)
    EncodeTgaRow(p.Row(TgaCanvasRow(h, r)), p.width,
                 out + kTgaHeaderSize + 3ull * p.width * r);
  return file;
}

TEST(TgaHeaderTest, ParsesFieldsLittleEndian) {
  // Two-byte fields have their low byte first and differing bytes, so a swap shows: 0x34, 0x12 is
  // 0x1234. Bytes 12 and 13, 0x40 and 0x9C, make 0x9C40, which is 40000 and as a signed 16-bit
  // number 40000 - 65536 = -25536.
  const Bytes bytes = {5,    7,    2,    0x34, 0x12, 0x02, 0x01, 15, 0xFF,
                       0xFF, 0x10, 0x00, 0x40, 0x9C, 0x06, 0x00, 24, 0x28};
  const TgaHeader h = ParseTgaHeader(bytes.data(), bytes.size());
  TgaHeader expected;
  expected.idLength = 5;
  expected.colorMapType = 7;
  expected.imageType = 2;
  expected.colorMapFirst = 0x1234;
  expected.colorMapLength = 0x0102;
  expected.colorMapEntrySize = 15;
  expected.xOrigin = -1;
  expected.yOrigin = 16;
  expected.width = -25536; // 40000 does not fit
  expected.height = 6;
  expected.pixelDepth = 24;
  expected.imageDescriptor = 0x28;
  EXPECT_EQ(h, expected);
  // Colour map type 7 does not get the header refused; the negative width does.
  EXPECT_EQ(CheckTgaHeader(h), Outcome::kSizeNotSupported);
}

TEST(TgaHeaderTest, FileEndingInsideHeaderReadsMissingBytesAs255) {
  const std::string full = HeaderBytes(3, 2, 0);
  const auto *bytes = reinterpret_cast<const std::uint8_t *>(full.data());
  struct Case {
    std::size_t count;
    Outcome code;
  };
  // Each count cuts the header just before a field that matters. With 16 bytes the type and both
  // sides are real and only the depth and descriptor are made up; with 17 only the descriptor is,
  // and the picture is still accepted.
  const Case cases[] = {
      {0, Outcome::kNotTrueColor}, // colour map type and image type 255
      {2, Outcome::kNotTrueColor}, // image type 255
      {16, Outcome::kNot24Bit},    // depth 255
      {17, Outcome::kOk},          // descriptor 255: top row first
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.count);
    const TgaHeader h = ParseTgaHeader(bytes, c.count);
    EXPECT_EQ(CheckTgaHeader(h), c.code);
    if (c.count == 0) {
      // Two missing bytes read as 0xFFFF, which is -1 in a signed 16-bit field.
      EXPECT_EQ(h.width, -1);
    }
    if (c.count == 17) {
      EXPECT_EQ(h.imageDescriptor, 0xFF);
      EXPECT_EQ(TgaCanvasRow(h, 0), 0);
    }
  }
}

TEST(TgaHeaderTest, ChecksInOrder) {
  struct Case {
    int colorMapType, imageType, pixelDepth, width, height;
    Outcome code;
  };
  // Several cases break more than one rule, and the outcome shows which is looked at first: the
  // types, then the depth, then the sides. Colour map type 1 alone is refused even with image type
  // 2, while 2 and 5 pass.
  const Case cases[] = {
      {1, 3, 16, 0, 0, Outcome::kNotTrueColor},
      {1, 2, 24, 4, 4, Outcome::kNotTrueColor},
      {0, 10, 16, 0, 0, Outcome::kNotTrueColor},
      {0, 2, 32, 0, 0, Outcome::kNot24Bit},
      {0, 2, 24, 0, 4, Outcome::kSizeNotSupported},
      {0, 2, 24, 4, 0, Outcome::kSizeNotSupported},
      {0, 2, 24, 4, -1, Outcome::kSizeNotSupported},
      {0, 2, 24, 1, 1, Outcome::kOk},
      {2, 2, 24, 32767, 32767, Outcome::kOk},
      {5, 2, 24, 4, 4, Outcome::kOk},
  };
  for (const Case &c : cases) {
    TgaHeader h;
    h.colorMapType = static_cast<std::uint8_t>(c.colorMapType);
    h.imageType = static_cast<std::uint8_t>(c.imageType);
    h.pixelDepth = static_cast<std::uint8_t>(c.pixelDepth);
    h.width = static_cast<std::int16_t>(c.width);
    h.height = static_cast<std::int16_t>(c.height);
    EXPECT_EQ(CheckTgaHeader(h), c.code)
        << c.colorMapType << " " << c.imageType << " " << c.pixelDepth << " "
        << c.width << "x" << c.height;
  }
}

TEST(TgaHeaderTest, OnlyType2With24BitsIsAccepted) {
  // The counter is an int because a byte would wrap from 255 to 0 and never reach 256. The field
  // not being varied holds its valid value, so each outcome comes from one field.
  for (int value = 0; value < 256; ++value) {
    TgaHeader h;
    h.width = h.height = 4;
    h.imageType = static_cast<std::uint8_t>(value);
    h.pixelDepth = 24;
    EXPECT_EQ(CheckTgaHeader(h),
              value == 2 ? Outcome::kOk : Outcome::kNotTrueColor)
        << "image type " << value;
    h.imageType = 2;
    h.pixelDepth = static_cast<std::uint8_t>(value);
    EXPECT_EQ(CheckTgaHeader(h),
              value == 24 ? Outcome::kOk : Outcome::kNot24Bit)
        << "pixel depth " << value;
  }
}

// Either byte of a side may have its high bit set; only the high byte's
// makes the side negative.
TEST(TgaHeaderTest, SidesAreReadWithoutSignErrors) {
  struct Case {
    std::uint8_t low, high;
    int side;
    Outcome code;
  };
  const Case cases[] = {
      {0x00, 0x00, 0, Outcome::kSizeNotSupported},
      {0x80, 0x00, 128, Outcome::kOk},
      {0xFF, 0x00, 255, Outcome::kOk},
      {0x00, 0x01, 256, Outcome::kOk},
      {0xFF, 0x7F, 32767, Outcome::kOk},
      {0x00, 0x80, -32768, Outcome::kSizeNotSupported},
      {0xFF, 0xFF, -1, Outcome::kSizeNotSupported},
  };
  for (const Case &c : cases) {
    // Offsets 12 and 14 are the low bytes of the width and the height; the other side stays 1. A
    // low byte of 0x80 with a high byte of 0 must give 128, where sign extension of the low byte
    // would give -128.
    for (const int at : {12, 14}) {
      SCOPED_TRACE(std::to_string(c.side) + (at == 12 ? " wide" : " high"));
      std::string file = HeaderBytes(1, 1, 0x20);
      file[at] = static_cast<char>(c.low);
      file[at + 1] = static_cast<char>(c.high);
      const TgaHeader h = ParseTgaHeader(
          reinterpret_cast<const std::uint8_t *>(file.data()), file.size());
      EXPECT_EQ(at == 12 ? h.width : h.height, c.side);
      EXPECT_EQ(CheckTgaHeader(h), c.code);
      // Refused sizes have no picture to decode, and the 32767 case is left at the header check;
      // sides up to 256 also go through a full round trip.
      if (c.code != Outcome::kOk || c.side > 256)
        continue;
      const Picture picture = Fixture(h.width, h.height);
      EXPECT_TRUE(DecodeTga(EncodeFixture(picture, 0x20)) == picture);
    }
  }
}

TEST(TgaDecodeTest, DeclaredColourMapIsNeverRead) {
  const Bytes pixels = {1, 2, 3, 4, 5, 6};
  for (const int colorMapType : {0, 5}) {
    SCOPED_TRACE(colorMapType);
    std::string file = HeaderBytes(2, 1, 0x20) + Str(pixels);
    file[1] = static_cast<char>(colorMapType);
    // At 24 bits an entry, the declared map would take 65,535 x 3 = 196,605 bytes. The file has
    // six bytes after its header, so a decoder that skipped the map would find no pixels; they
    // must be taken from right behind the header.
    file[5] = file[6] = '\xFF'; // 65,535 entries
    file[7] = 24;
    EXPECT_EQ(DecodeTga(file).pixels,
              (std::vector<vPixel>{vPackPixel(3, 2, 1), vPackPixel(6, 5, 4)}));
  }
}

TEST(TgaDecodeTest, ImageIdRunningPastTheEndLeavesThePictureBlack) {
  const vPixel black = vPackPixel(0, 0, 0);
  // The header declares 200 id bytes. The 50 that are there belong to the id, so none of the 0x55
  // bytes may turn up as a grey pixel.
  for (const std::size_t idBytes : {std::size_t{0}, std::size_t{50}}) {
    SCOPED_TRACE(idBytes);
    const std::string file =
        HeaderBytes(3, 2, 0x20, 200) + std::string(idBytes, '\x55');
    EXPECT_EQ(DecodeTga(file).pixels, std::vector<vPixel>(6, black));
  }
}

// The largest picture, declared by a file that holds nothing else: reading it
// needs no memory for the 3 GB the header promises.
TEST(TgaDecodeTest, LargestPictureWithoutPixelsNeedsLittleMemory) {
  const std::string file = HeaderBytes(32767, 32767, 0x20);
  // The source starts where the header ends and points into the string, which therefore has to
  // outlive it.
  MemoryByteSource empty(reinterpret_cast<const std::uint8_t *>(file.data()) +
                             kTgaHeaderSize,
                         file.size() - kTgaHeaderSize);
  TgaHeader h;
  h.width = h.height = 32767;
  // VmHWM is the peak resident memory, which only rises until it is reset; a higher peak from an
  // earlier test would hide whatever the decoder uses here.
  ASSERT_TRUE(ResetPeakResident());
  const long long before = ProcStatusBytes("VmHWM");
  ASSERT_GT(before, 0);
  TgaPixelDecoder decoder(empty, h);
  std::vector<vPixel> row(32767);
  // Every row is decoded into the same buffer, so the test itself does not hold the picture and
  // the measured growth covers the reading of all 32,767 rows.
  for (int r = 0; r < h.height; ++r)
    decoder.DecodeRow(row.data());
  EXPECT_LT(ProcStatusBytes("VmHWM") - before, 16ll << 20);
  EXPECT_EQ(row.back(), vPackPixel(0, 0, 0));
}

TEST(TgaDecodeTest, BytesAfterThePixelsAreIgnored) {
  const Picture picture = Fixture(5, 3);
  EXPECT_TRUE(DecodeTga(EncodeFixture(picture, 0) + std::string(999, 'x')) ==
              picture);
}

TEST(TgaDecodeTest, PlacesRowsByWholeDescriptorByte) {
  // Stored blue first, these are red and green in the first stored row, blue and white in the
  // second.
  const Bytes pixels = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00,
                        0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF};
  const vPixel red = vPackPixel(255, 0, 0), green = vPackPixel(0, 255, 0),
               blue = vPackPixel(0, 0, 255), white = vPackPixel(255, 255, 255);
  struct Case {
    int descriptor;
    int idLength;
    std::vector<vPixel> canvas; // row 0 first
  };
  // Of these descriptors only a byte of exactly 0 puts the first stored row at the bottom. 0x01 or
  // 0x40 leaves bit 0x20 clear and still means top row first, so testing that bit alone would fail
  // here. The last case shows that an image id is skipped without changing the order.
  const Case cases[] = {
      {0x00, 0, {blue, white, red, green}},
      {0x20, 0, {red, green, blue, white}},
      {0x08, 0, {red, green, blue, white}},
      {0x10, 0, {red, green, blue, white}},
      {0x30, 0, {red, green, blue, white}},
      {0x01, 0, {red, green, blue, white}}, // alpha bits only
      {0x0F, 0, {red, green, blue, white}},
      {0x40, 0, {red, green, blue, white}}, // interleaving bits
      {0xC0, 0, {red, green, blue, white}},
      {0xFF, 0, {red, green, blue, white}},
      {0x00, 5, {blue, white, red, green}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.descriptor);
    const std::string file = HeaderBytes(2, 2, c.descriptor, c.idLength) +
                             std::string(c.idLength, '\x77') + Str(pixels);
    EXPECT_EQ(DecodeTga(file).pixels, c.canvas);
  }
}

TEST(TgaDecodeTest, ShortFileRepeatsMissingComponents) {
  struct Case {
    const char *name;
    int width, height;
    Bytes pixels;
    std::vector<vPixel> canvas;
  };
  // A missing component keeps the last value read for the same channel, starting from 0. In the
  // first case the ninth byte, the third pixel's red, is missing, so red stays 60 from the second
  // pixel. In the second, byte 9 is a new blue while green 2 and red 3 carry over, and that mix
  // fills the next row too.
  const Case cases[] = {
      {"last byte missing",
       3,
       1,
       {10, 20, 30, 40, 50, 60, 70, 80},
       {vPackPixel(30, 20, 10), vPackPixel(60, 50, 40),
        vPackPixel(60, 80, 70)}},
      {"carried into the next row",
       2,
       2,
       {1, 2, 3, 9},
       {vPackPixel(3, 2, 1), vPackPixel(3, 2, 9), vPackPixel(3, 2, 9),
        vPackPixel(3, 2, 9)}},
      {"no pixel data", 2, 1, {}, {vPackPixel(0, 0, 0), vPackPixel(0, 0, 0)}},
      {"cut in the first pixel",
       2,
       1,
       {5, 6},
       {vPackPixel(0, 6, 5), vPackPixel(0, 6, 5)}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        DecodeTga(HeaderBytes(c.width, c.height, 0x20) + Str(c.pixels)).pixels,
        c.canvas);
  }
}

TEST(TgaDecodeTest, RoundTripsThroughEncoder) {
  struct Case {
    int width, height, descriptor;
  };
  // 1000 x 700 spans several read chunks, with pixels cut by chunk ends.
  for (const Case &c : {Case{6, 5, 0}, Case{6, 5, 0x20}, Case{1000, 700, 0}}) {
    SCOPED_TRACE(c.width);
    const Picture picture = Fixture(c.width, c.height);
    EXPECT_TRUE(DecodeTga(EncodeFixture(picture, c.descriptor)) == picture);
  }
}

TEST(TgaDecodeTest, LargeShortFileMatchesByteByByteRule) {
  const Picture picture = Fixture(1000, 700);
  const std::string file = EncodeFixture(picture, 0x20);
  // 1,048,576 is 3 x 349,525 + 1, so a pixel straddles the end of a chunk of this size. Cutting at
  // chunk + 1 leaves that pixel its blue and green, and 2 * chunk + 2 = 3 x 699,051 + 1 leaves the
  // last pixel only its blue.
  const std::size_t chunk = 1 << 20;
  for (std::size_t pixelBytes :
       {std::size_t{0}, std::size_t{1}, std::size_t{3 * 1000 * 350}, chunk + 1,
        2 * chunk + 2, file.size() - kTgaHeaderSize - 1}) {
    SCOPED_TRACE(pixelBytes);
    Picture expected = picture;
    // Declared outside the pixel loop so that values carry over from pixel to pixel and row to
    // row. Indexing the file by 3 * i + k works only because descriptor 0x20 stores the rows in
    // picture order.
    unsigned components[3] = {0, 0, 0}; // blue, green, red
    for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
      for (std::size_t k = 0; k < 3; ++k)
        if (3 * i + k < pixelBytes)
          components[k] =
              static_cast<std::uint8_t>(file[kTgaHeaderSize + 3 * i + k]);
      expected.pixels[i] =
          vPackPixel(components[2], components[1], components[0]);
    }
    EXPECT_TRUE(DecodeTga(file.substr(0, kTgaHeaderSize + pixelBytes)) ==
                expected);
  }
}

TEST(TgaEncodeTest, EchoesHeaderExceptIdAndSize) {
  const Bytes bytes = {5,    7,    2,    0x34, 0x12, 0x02, 0x01, 15, 0xFF,
                       0xFF, 0x10, 0x00, 0x40, 0x9C, 0x06, 0x00, 24, 0x28};
  std::uint8_t out[kTgaHeaderSize];
  EncodeTgaHeader(ParseTgaHeader(bytes.data(), bytes.size()), 300, 2, out);
  Bytes expected = bytes;
  // The id length becomes 0 and the sides come from the arguments, 300 being 0x012C with its low
  // byte first; the parsed width of -25536 is not written back. The other bytes, colour map fields
  // included, stay as they were.
  expected[0] = 0;
  expected[12] = 0x2C;
  expected[13] = 0x01;
  expected[14] = 0x02;
  expected[15] = 0x00;
  EXPECT_EQ(Bytes(out, out + kTgaHeaderSize), expected);

  // Three different components in each pixel show the order written: red 1, green 2, blue 3 is
  // stored as 3, 2, 1.
  const vPixel row[] = {vPackPixel(1, 2, 3), vPackPixel(4, 5, 6)};
  std::uint8_t pixels[6];
  EncodeTgaRow(row, 2, pixels);
  EXPECT_EQ(Bytes(pixels, pixels + 6), (Bytes{3, 2, 1, 6, 5, 4}));
}

} // namespace
