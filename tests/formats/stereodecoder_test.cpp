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

// Where the MP index lies in an MPO file as Pillow writes it (and
// make_fixtures.py after it): the MP header, then the IFD at 8 with tags
// B000, B001, B002, little-endian.
struct FixtureIndex {
  explicit FixtureIndex(const std::string &mpo) {
    JpegHeader header;
    if (!ParseJpegHeader(Bytes(mpo), mpo.size(), header) ||
        !header.mpf.Found()) {
      ADD_FAILURE() << "no MP index";
      return;
    }
    mp = header.mpf.data + 4 - Bytes(mpo);
    EXPECT_EQ(mpo.substr(mp, 4), std::string("II*\0", 4));
    countTag = mp + 8 + 2 + 12;
    EXPECT_EQ(mpo.substr(countTag, 2), "\x01\xB0");
    EXPECT_EQ(mpo.substr(countTag + 12, 2), "\x02\xB0");
    entries = mp + static_cast<std::uint8_t>(mpo[countTag + 12 + 8]) +
              (static_cast<std::uint8_t>(mpo[countTag + 12 + 9]) << 8);
  }
  // Entry `index`'s field at `field` (0 attribute, 4 size, 8 offset).
  void Put(std::string &mpo, int index, int field, std::uint32_t value) const {
    for (int i = 0; i < 4; ++i)
      mpo[entries + 16 * index + field + i] = static_cast<char>(value >> 8 * i);
  }

  std::size_t mp = 0;
  std::size_t countTag = 0;
  std::size_t entries = 0;
};

// Pillow's MPO with its entry count set to 1 in place, or its second
// picture marked as a large thumbnail of the first.
TEST(StereoDecoder, RefusesAnMpoOfOnePicture) {
  const std::string pair = ReadBytes(Fixture("pair.mpo"));
  const FixtureIndex index(pair);
  std::string single = pair;
  single[index.countTag + 8] = 1;
  single[index.countTag + 12 + 4] = 16;
  std::string thumbnail = pair;
  index.Put(thumbnail, 1, 0, 0x010002);
  for (const std::string &mpo : {single, thumbnail}) {
    DecodedPicture left;
    DecodedPicture right;
    const DecodeStatus status = DecodeMpo(Bytes(mpo), mpo.size(), left, right);
    EXPECT_EQ(status.result, Outcome::kOnePicture);
    EXPECT_EQ(status.Message(), "holds one picture, not a stereo pair");
    EXPECT_EQ(left.pixels, nullptr);
  }
}

// A large thumbnail between the eyes is passed over: the picture after it
// is the right eye, whether marked as a disparity picture or of no type.
TEST(StereoDecoder, TakesTheEyeAfterAThumbnailFromAnMpo) {
  const std::string thumbnailed = ReadBytes(Fixture("thumbnailed.mpo"));
  const FixtureIndex index(thumbnailed);
  for (const std::uint32_t type : {0x020002u, 0x000000u}) {
    std::string mpo = thumbnailed;
    index.Put(mpo, 1, 0, 0x010002);
    index.Put(mpo, 2, 0, type);
    DecodedPicture left;
    DecodedPicture right;
    const DecodeStatus status = DecodeMpo(Bytes(mpo), mpo.size(), left, right);
    ASSERT_TRUE(status.Ok()) << status.Message();
    EXPECT_TRUE(SamePicture(left, Expected("thumbnailed.left")));
    EXPECT_TRUE(SamePicture(right, Expected("thumbnailed.right")));
  }
}

// An index that gives the first picture too few bytes for its frame header
// has damaged it; so has one that cuts it before its end.
TEST(StereoDecoder, RefusesAnMpoWhoseIndexCutsTheFirstPicture) {
  const std::string pair = ReadBytes(Fixture("pair.mpo"));
  const FixtureIndex index(pair);
  // Pillow's frame header starts at 248, its first scan at 699.
  const struct {
    std::uint32_t size;
    const char *reason;
  } cases[] = {
      {2, "JPEG data ends before its frame header"},
      {100, "JPEG data ends before its frame header"},
      {600, "Invalid JPEG file structure: missing SOS marker"},
  };
  for (const auto &c : cases) {
    std::string mpo = pair;
    index.Put(mpo, 0, 4, c.size);
    DecodedPicture left;
    DecodedPicture right;
    const DecodeStatus status = DecodeMpo(Bytes(mpo), mpo.size(), left, right);
    EXPECT_EQ(status.result, Outcome::kCorrupt) << c.size;
    EXPECT_EQ(status.reason, c.reason) << c.size;
    EXPECT_EQ(left.pixels, nullptr);
  }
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

// The pair with each EXIF orientation: the halves are cut as stored, the
// right eye's on the left, and each is turned on its own, as Pillow turns a
// half cut from the stored picture.
TEST(StereoDecoder, TurnsEachHalfOfAJpsByItsOrientation) {
  for (int orientation = 1; orientation <= 8; ++orientation) {
    const std::string name = "oriented" + std::to_string(orientation);
    const std::string jps = ReadBytes(Fixture(name + ".jps"));
    for (const JpsOrder order : {JpsOrder::kCrossEyed, JpsOrder::kParallel}) {
      const bool crossEyed = order == JpsOrder::kCrossEyed;
      DecodedPicture left;
      DecodedPicture right;
      const DecodeStatus status =
          DecodeJps(Bytes(jps), jps.size(), order, left, right);
      ASSERT_TRUE(status.Ok()) << name << ": " << status.Message();
      EXPECT_TRUE(SamePicture(
          left,
          Expected(name + (crossEyed ? ".jps-righthalf" : ".jps-lefthalf"))))
          << name << (crossEyed ? " cross-eyed" : " parallel") << " left";
      EXPECT_TRUE(SamePicture(
          right,
          Expected(name + (crossEyed ? ".jps-lefthalf" : ".jps-righthalf"))))
          << name << (crossEyed ? " cross-eyed" : " parallel") << " right";
    }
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
