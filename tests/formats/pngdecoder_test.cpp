#include "batch/formats/pngdecoder.h"

#include "tests/formats/formatfixtures.h"
#include "tests/formats/pngchunks.h"
#include "tests/support/procstatus.h"

#include <sys/resource.h>
#include <zlib.h>

namespace {

DecodeStatus DecodeFile(const std::string &name, DecodedPicture &picture) {
  const std::string bytes = ReadBytes(Fixture(name + ".png"));
  return DecodePng(Bytes(bytes), bytes.size(), picture);
}

// Every colour type and bit depth, with and without transparency and
// interlacing, against pixels worked out from the samples written.
TEST(PngDecoder, GivesTheSamplesExactly) {
  for (const char *name :
       {"rgb8", "rgba8", "grey8", "grey1", "grey2", "grey4", "greyalpha8",
        "palette4", "palette4trns", "palette2interlaced", "palette1",
        "palette2", "palette8", "rgb8trns", "rgb16", "rgba16", "grey16trns",
        "rgb8interlaced", "rgba16interlaced"}) {
    DecodedPicture picture;
    const DecodeStatus status = DecodeFile(name, picture);
    ASSERT_TRUE(status.Ok()) << name << ": " << status.Message();
    EXPECT_TRUE(SamePicture(picture, Expected(name))) << name;
  }
}

std::uint32_t BigEndian32(const std::string &bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at]))
             << 24 |
         static_cast<std::uint8_t>(bytes[at + 1]) << 16 |
         static_cast<std::uint8_t>(bytes[at + 2]) << 8 |
         static_cast<std::uint8_t>(bytes[at + 3]);
}

void PutBigEndian32(std::string &bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// IHDR is the first chunk: its data at 16, its CRC at 29.
std::string WithSize(std::string png, std::uint32_t width,
                     std::uint32_t height) {
  PutBigEndian32(png, 16, width);
  PutBigEndian32(png, 20, height);
  const auto *ihdr = reinterpret_cast<const Bytef *>(png.data() + 12);
  PutBigEndian32(png, 29, static_cast<std::uint32_t>(crc32(0, ihdr, 17)));
  return png;
}

TEST(PngDecoder, RefusesDamagedAndCutFilesWithTheDecodersReason) {
  const std::string good = ReadBytes(Fixture("rgb8.png"));
  ASSERT_EQ(BigEndian32(good, 8), 13u);
  std::string badCrc = good;
  badCrc[good.size() - 20] ^= 0x55; // inside the last IDAT
  std::string badSignature = good;
  badSignature[1] = 'p';
  const struct {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"cut in the image data", good.substr(0, good.size() / 2)},
      {"cut in the header", good.substr(0, 20)},
      {"damaged image data", badCrc},
      {"no signature", badSignature},
      {"empty", ""},
  };
  for (const auto &c : cases) {
    DecodedPicture picture;
    const DecodeStatus status =
        DecodePng(Bytes(c.bytes), c.bytes.size(), picture);
    EXPECT_EQ(status.result, Outcome::kCorrupt) << c.what;
    EXPECT_FALSE(status.reason.empty()) << c.what;
    EXPECT_EQ(picture.pixels, nullptr) << c.what;
  }
}

// Palette files that PNG readers do not agree on are refused as damaged
// rather than given one reader's guess.
TEST(PngDecoder, RefusesPalettesThatDoNotCoverThePicture) {
  const struct {
    const char *name;
    const char *reason;
  } cases[] = {
      {"paletteshort", "palette index past the end of the palette"},
      {"paletteshortinterlaced", "palette index past the end of the palette"},
      {"palettelongtrns",
       "transparency (tRNS) for more colours than the palette"},
  };
  for (const auto &c : cases) {
    DecodedPicture picture;
    const DecodeStatus status = DecodeFile(c.name, picture);
    EXPECT_EQ(status.result, Outcome::kCorrupt) << c.name;
    EXPECT_EQ(status.reason, c.reason) << c.name;
    EXPECT_EQ(picture.pixels, nullptr) << c.name;
  }
}

// Text and profile chunks that inflate to 100 MiB or 1 GiB, before or after
// the image data, cost next to nothing: the text is passed over, the profile
// inflated no further than its limit and then left out, and the picture
// comes out whole.
TEST(PngDecoder, ChunksThatInflateFarCostLittle) {
  const std::uint8_t expected[2][6] = {{0, 0, 255, 0, 255, 0},
                                       {255, 0, 0, 255, 255, 255}};
  for (const std::uint32_t mebibytes : {100u, 1024u}) {
    const std::string stream = ZerosStream(mebibytes);
    for (const Inflating kind :
         {Inflating::kText, Inflating::kInternationalText,
          Inflating::kProfile}) {
      const std::string chunk = InflatingChunk(kind, stream);
      for (const bool after : {false, true}) {
        SCOPED_TRACE(chunk.substr(4, 4) + " of " + std::to_string(mebibytes) +
                     " MiB" + (after ? " after" : " before") +
                     " the image data");
        const std::string png =
            after ? TwoByTwoPng({}, chunk) : TwoByTwoPng(chunk);
        ASSERT_TRUE(ResetPeakResident());
        const long long before = ProcStatusBytes("VmHWM");
        DecodedPicture picture;
        const DecodeStatus status = DecodePng(Bytes(png), png.size(), picture);
        ASSERT_TRUE(status.Ok()) << status.Message();
        EXPECT_LT(ProcStatusBytes("VmHWM") - before, 24ll << 20);
        ASSERT_EQ(picture.width, 2);
        ASSERT_EQ(picture.height, 2);
        for (int y = 0; y < 2; ++y)
          EXPECT_EQ(std::string(picture.Row(y), picture.Row(y) + 6),
                    std::string(expected[y], expected[y] + 6))
              << "row " << y;
      }
    }
  }
}

// A profile of ordinary size is read with the picture; one over the limit
// of a few megabytes is left out.
TEST(PngDecoder, ReadsPicturesWithAProfileOfAnySize) {
  for (const std::uint32_t mebibytes : {1u, 4u, 5u}) {
    const std::string png = TwoByTwoPng(
        InflatingChunk(Inflating::kProfile, ZerosStream(mebibytes)));
    DecodedPicture picture;
    EXPECT_TRUE(DecodePng(Bytes(png), png.size(), picture).Ok()) << mebibytes;
  }
}

TEST(PngDecoder, RefusesSidesOutsideTheTgaLimit) {
  const std::string good = ReadBytes(Fixture("rgb8.png"));
  for (const auto &[width, height] :
       {std::pair{32768u, 16u}, std::pair{16u, 32768u}, std::pair{0u, 16u},
        std::pair{0x7FFFFFFFu, 0x7FFFFFFFu}}) {
    const std::string huge = WithSize(good, width, height);
    DecodedPicture picture;
    EXPECT_EQ(DecodePng(Bytes(huge), huge.size(), picture).result,
              Outcome::kSizeNotSupported)
        << width << " x " << height;
  }
}

TEST(PngDecoder, SmallFileDeclaringAHugePictureCostsLittle) {
  for (const char *name : {"rgb8", "rgba16", "rgb8interlaced"}) {
    const std::string bomb =
        WithSize(ReadBytes(Fixture(std::string(name) + ".png")), 20000, 20000);
    ASSERT_TRUE(ResetPeakResident());
    const long long before = ProcStatusBytes("VmHWM");
    DecodedPicture picture;
    EXPECT_EQ(DecodePng(Bytes(bomb), bomb.size(), picture).result,
              Outcome::kCorrupt)
        << name;
    EXPECT_LT(ProcStatusBytes("VmHWM") - before, 200ll << 20) << name;
  }
}

#if !defined(__SANITIZE_ADDRESS__)
TEST(PngDecoder, PictureLargerThanTheMemoryIsRefusedFromItsHeader) {
  const std::string bomb =
      WithSize(ReadBytes(Fixture("rgba16interlaced.png")), 32767, 32767);
  DecodedPicture picture;
  EXPECT_EQ(UnderAddressLimit([&] {
              return DecodePng(Bytes(bomb), bomb.size(), picture);
            }).result,
            Outcome::kSizeNotSupported);
}
#endif

} // namespace
