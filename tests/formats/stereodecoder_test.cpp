#include "batch/formats/stereodecoder.h"

#include "batch/formats/jpegheader.h"
#include "tests/formats/formatfixtures.h"

namespace {

TEST(StereoDecoder, SplitsPillowsMpoIntoItsTwoFrames) {
  const std::string mpo = ReadBytes(Fixture("pair.mpo"));
  DecodedPicture left;
  DecodedPicture right;
  const DecodeStatus status = DecodeMpo(Bytes(mpo), mpo.size(), left, right);
  ASSERT_TRUE(status.Ok()) << status.Message();
  EXPECT_TRUE(SamePicture(left, Expected("pair.left")));
  EXPECT_TRUE(SamePicture(right, Expected("pair.right")));
}

// Pillow's MPO with its entry count set to 1 in place.
TEST(StereoDecoder, RefusesAnMpoOfOnePicture) {
  std::string mpo = ReadBytes(Fixture("pair.mpo"));
  JpegHeader header;
  ASSERT_TRUE(ParseJpegHeader(Bytes(mpo), mpo.size(), header));
  ASSERT_TRUE(header.mpf.Found());
  const std::size_t mp = header.mpf.data + 4 - Bytes(mpo);
  ASSERT_EQ(mpo.substr(mp, 4), std::string("II*\0", 4));
  // Pillow writes the IFD at 8 with tags B000, B001, B002.
  const std::size_t countTag = mp + 8 + 2 + 12;
  ASSERT_EQ(mpo.substr(countTag, 2), "\x01\xB0");
  mpo[countTag + 8] = 1;
  mpo[countTag + 12 + 4] = 16;
  DecodedPicture left;
  DecodedPicture right;
  const DecodeStatus status = DecodeMpo(Bytes(mpo), mpo.size(), left, right);
  EXPECT_EQ(status.result, Outcome::kOnePicture);
  EXPECT_EQ(status.Message(), "holds one picture, not a stereo pair");
}

TEST(StereoDecoder, RefusesAnMpoWithADamagedSecondPicture) {
  const std::string mpo = ReadBytes(Fixture("pair.mpo"));
  const std::string cut = mpo.substr(0, mpo.size() - 100);
  DecodedPicture left;
  DecodedPicture right;
  // The index says the second picture runs past the end of the file.
  EXPECT_EQ(DecodeMpo(Bytes(cut), cut.size(), left, right).result,
            Outcome::kCorrupt);
  std::string damaged = mpo;
  for (std::size_t i = mpo.size() - 300; i < mpo.size() - 250; ++i)
    damaged[i] = '\xFF';
  EXPECT_EQ(DecodeMpo(Bytes(damaged), damaged.size(), left, right).result,
            Outcome::kCorrupt);
  EXPECT_EQ(left.pixels, nullptr);
  EXPECT_EQ(right.pixels, nullptr);
}

// ImageMagick's +append put the right eye's picture on the left half.
TEST(StereoDecoder, SplitsAJpsIntoItsHalvesInEitherOrder) {
  for (const char *name : {"pair", "odd"}) {
    const std::string jps = ReadBytes(Fixture(std::string(name) + ".jps"));
    const std::string stem = std::string(name) + ".jps-";
    DecodedPicture left;
    DecodedPicture right;
    ASSERT_TRUE(
        DecodeJps(Bytes(jps), jps.size(), JpsOrder::kCrossEyed, left, right)
            .Ok());
    EXPECT_TRUE(SamePicture(left, Expected(stem + "righthalf"))) << name;
    EXPECT_TRUE(SamePicture(right, Expected(stem + "lefthalf"))) << name;
    ASSERT_TRUE(
        DecodeJps(Bytes(jps), jps.size(), JpsOrder::kParallel, left, right)
            .Ok());
    EXPECT_TRUE(SamePicture(left, Expected(stem + "lefthalf"))) << name;
    EXPECT_TRUE(SamePicture(right, Expected(stem + "righthalf"))) << name;
  }
}

TEST(StereoDecoder, RefusesAJpsTooNarrowToSplit) {
  const std::string jpeg = ReadBytes(Fixture("narrow.jpg"));
  DecodedPicture left;
  DecodedPicture right;
  EXPECT_EQ(
      DecodeJps(Bytes(jpeg), jpeg.size(), JpsOrder::kCrossEyed, left, right)
          .result,
      Outcome::kSizeNotSupported);
}

} // namespace
