/*
 * Checks what DescribePicture reads from headers alone: format, upright size, orientation and
 * place of each picture in a file. The tests then carry that description on to DecodeBytes, which
 * reckons memory, to StereoEyes, which picks or splits the two eyes, and to the decoders, whose
 * pictures must have the sizes it promised. Flat grey JPEGs made in memory supply sizes no fixture
 * has, up to 12000 x 12000, without decoding them.
 */
#include "batch/formats/picturedescription.h"

#include "batch/formats/decodememory.h"
#include "batch/formats/picturefile.h"
#include "batch/formats/picturereader.h"
#include "tests/formats/formatfixtures.h"
#include "tests/support/flatjpeg.h"
#include "tests/support/tgafixture.h"

#include <vector>

namespace {

// The description holds offsets and sizes into `bytes`, which the tests here compare but do not
// follow.
PictureDescription Describe(const std::string &bytes) {
  return DescribePicture(Bytes(bytes), bytes.size());
}

// The size each picture of a file has upright, as its header says.
std::vector<std::pair<int, int>> Sizes(const PictureDescription &description) {
  // Width() and Height() already allow for the orientation: the 37 x 23 picture with orientation 6
  // is listed as 23 x 37.
  std::vector<std::pair<int, int>> sizes;
  for (const DescribedPicture &picture : description.pictures)
    sizes.emplace_back(picture.Width(), picture.Height());
  return sizes;
}

using Sides = std::vector<std::pair<int, int>>;

// A file cut before its frame is still described as one JPEG, of size 0 x 0 and orientation 1,
// whereas unknown data gives no pictures at all. Callers therefore have to check the size as well
// as the list.
TEST(PictureDescription, GivesEachPictureOfAFileItsOwnHeader) {
  const std::string small = flatjpeg::Grey(16, 16);
  const std::string huge = flatjpeg::Grey(12000, 12000);
  const struct {
    const char *what;
    std::string bytes;
    PictureFormat format;
    Sides sizes;
    std::vector<int> orientations;
  } cases[] = {
      {"JPEG",
       ReadBytes(Fixture("baseline420.jpg")),
       PictureFormat::kJpeg,
       Sides{{37, 23}},
       {1}},
      {"turned JPEG",
       ReadBytes(Fixture("orientation6.jpg")),
       PictureFormat::kJpeg,
       Sides{{23, 37}},
       {6}},
      {"big-endian EXIF",
       ReadBytes(Fixture("orientation8mm.jpg")),
       PictureFormat::kJpeg,
       Sides{{23, 37}},
       {8}},
      {"PNG",
       ReadBytes(Fixture("rgb8.png")),
       PictureFormat::kPng,
       Sides{{13, 11}},
       {1}},
      {"TGA", TgaFixture().Bytes(), PictureFormat::kTga, Sides{{6, 5}}, {1}},
      {"Pillow's MPO",
       ReadBytes(Fixture("pair.mpo")),
       PictureFormat::kMpo,
       Sides{{64, 48}, {64, 48}},
       {1, 1}},
      {"MPO of a small and a huge picture",
       flatjpeg::Mpo(small, huge),
       PictureFormat::kMpo,
       Sides{{16, 16}, {12000, 12000}},
       {1, 1}},
      {"MPO with its second picture turned",
       flatjpeg::Mpo(small, flatjpeg::Oriented(flatjpeg::Grey(20, 10), 6)),
       PictureFormat::kMpo,
       Sides{{16, 16}, {10, 20}},
       {1, 6}},
      // A JPS without its segment is told by its name only.
      {"JPS",
       ReadBytes(Fixture("pair.jps")),
       PictureFormat::kJpeg,
       Sides{{80, 30}},
       {1}},
      {"JPEG cut before its frame",
       small.substr(0, 50),
       PictureFormat::kJpeg,
       Sides{{0, 0}},
       {1}},
      {"text", "hello, world", PictureFormat::kUnknown, Sides{}, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const PictureDescription description = Describe(c.bytes);
    EXPECT_EQ(description.format, c.format);
    EXPECT_EQ(Sizes(description), c.sizes);
    std::vector<int> orientations;
    for (const DescribedPicture &picture : description.pictures)
      orientations.push_back(picture.orientation);
    // Compared apart from the sizes, because a size alone cannot tell 6 from 8: both swap the
    // sides.
    EXPECT_EQ(orientations, c.orientations);
  }

  // Each is reckoned from its own header: the huge one's pixels, the turned
  // one's second store.
  const PictureDescription mpo = Describe(flatjpeg::Mpo(small, huge));
  // Stops the test here if a picture is missing, as the next lines index both.
  ASSERT_EQ(mpo.pictures.size(), 2u);
  // Three bytes a pixel: 768 here, and 432,000,000 for the huge one. The small first picture must
  // not stand in for the second.
  EXPECT_EQ(DecodeBytes(mpo.pictures[0]), 3u * 16 * 16);
  EXPECT_EQ(DecodeBytes(mpo.pictures[1]), 3ull * 12000 * 12000);
  // The second picture is the tail of the file, so it starts its own length before the end.
  EXPECT_EQ(mpo.pictures[1].offset,
            flatjpeg::Mpo(small, huge).size() - huge.size());
  EXPECT_EQ(mpo.pictures[1].size, huge.size());
  const PictureDescription turned = Describe(
      flatjpeg::Mpo(small, flatjpeg::Oriented(flatjpeg::Grey(20, 10), 6)));
  // The stored 20 x 10 picture takes 600 bytes and its turned copy 600 more, 1200 together.
  EXPECT_EQ(DecodeBytes(turned.pictures[1]), 2u * 3 * 20 * 10);
}

// The eyes of a stereo file: an MPO's two pictures, a JPS's halves (an odd
// last column left out), each with the orientation that turns it.
TEST(PictureDescription, GivesTheEyesOfStereoFiles) {
  const PictureDescription mpo = Describe(ReadBytes(Fixture("pair.mpo")));
  // The second argument says whether the file's name marks it as a JPS. An MPO gives its eyes
  // without that.
  EXPECT_EQ(StereoEyes(mpo, false).size(), 2u);
  const PictureDescription jps = Describe(ReadBytes(Fixture("odd.jps")));
  // Without a descriptor segment or the name, the same bytes are one ordinary JPEG.
  EXPECT_TRUE(StereoEyes(jps, false).empty());
  const std::vector<DescribedPicture> halves = StereoEyes(jps, true);
  ASSERT_EQ(halves.size(), 2u);
  for (const DescribedPicture &half : halves) {
    EXPECT_EQ(half.Width(), 32);
    EXPECT_EQ(half.Height(), 30);
  }
  // A start marker, then a segment of stated length 12: two length bytes, the eight-byte
  // identifier and two more. The explicit 16 keeps the NULs, and substr(2) drops the JPEG's own
  // start marker so that the file has one.
  const std::string marked =
      std::string("\xFF\xD8\xFF\xE3\x00\x0C_JPSJPS_\x00\x04", 16) +
      flatjpeg::Oriented(flatjpeg::Grey(40, 10), 6).substr(2);
  const std::vector<DescribedPicture> turned =
      StereoEyes(Describe(marked), false);
  ASSERT_EQ(turned.size(), 2u);
  // The split is made in the stored picture, before turning: 40 x 10 gives halves of 20 x 10, and
  // each turned is 10 x 20. Turning first would give 5 x 40.
  EXPECT_EQ(turned[0].Width(), 10);
  EXPECT_EQ(turned[0].Height(), 20);
  // A JPEG named otherwise, and a PNG of any name, hold one picture.
  EXPECT_TRUE(StereoEyes(Describe(ReadBytes(Fixture("baseline420.jpg"))), false)
                  .empty());
  // The name counts for JPEG data only, so even `true` gives a PNG no eyes.
  EXPECT_TRUE(
      StereoEyes(Describe(ReadBytes(Fixture("rgb8.png"))), true).empty());
}

// What the header says is what the decoder gives.
TEST(PictureDescription, AgreesWithTheDecoders) {
  for (const char *name :
       {"baseline420.jpg", "baseline444.jpg", "progressive.jpg", "grey.jpg",
        "orientation1.jpg", "orientation2.jpg", "orientation3.jpg",
        "orientation4.jpg", "orientation5.jpg", "orientation6.jpg",
        "orientation7.jpg", "orientation8.jpg", "orientation8mm.jpg",
        "rgb8.png", "rgb8interlaced.png", "pair.mpo"}) {
    SCOPED_TRACE(name);
    PictureFile file;
    ASSERT_EQ(file.Load(Fixture(name).c_str()), Outcome::kOk);
    const PictureDescription description =
        DescribePicture(file.Data(), file.Size());
    // The description made above is passed on, so header and decoder are compared on the same
    // reading of the file.
    DecodedPicture picture;
    ASSERT_TRUE(DecodePictureFile(file, description, picture).Ok());
    ASSERT_FALSE(description.pictures.empty());
    // For pair.mpo the single decoded picture is held against the first one described.
    EXPECT_EQ(picture.width, description.pictures[0].Width());
    EXPECT_EQ(picture.height, description.pictures[0].Height());
  }
  for (const char *name : {"pair.mpo", "pair.jps", "odd.jps"}) {
    SCOPED_TRACE(name);
    PictureFile file;
    ASSERT_EQ(file.Load(Fixture(name).c_str()), Outcome::kOk);
    const PictureDescription description =
        DescribePicture(file.Data(), file.Size());
    DecodedPicture left;
    DecodedPicture right;
    // The order decides which half is which eye. Both eyes of each of these files have the same
    // size, so the comparison below holds for either order.
    ASSERT_TRUE(DecodeStereoFile(Fixture(name), file, description,
                                 JpsOrder::kCrossEyed, left, right)
                    .Ok());
    // Both JPS fixtures lack the descriptor or need the name to be split, so the name is asked
    // here as it is for a file on disk.
    const std::vector<DescribedPicture> eyes =
        StereoEyes(description, NamedJps(Fixture(name)));
    ASSERT_EQ(eyes.size(), 2u);
    EXPECT_EQ(left.width, eyes[0].Width());
    EXPECT_EQ(left.height, eyes[0].Height());
    EXPECT_EQ(right.width, eyes[1].Width());
    EXPECT_EQ(right.height, eyes[1].Height());
  }
  // The flat pictures of the memory tests are pictures like any other.
  WriteBytes(Fixture("flat.jpg"), flatjpeg::Grey(37, 23));
  PictureFile flat;
  ASSERT_EQ(flat.Load(Fixture("flat.jpg").c_str()), Outcome::kOk);
  DecodedPicture grey;
  // This overload takes no description.
  ASSERT_TRUE(DecodePictureFile(flat, grey).Ok());
  // The sides are asserted first because the loop below takes its bounds from them.
  ASSERT_EQ(grey.width, 37);
  ASSERT_EQ(grey.height, 23);
  // Grey decodes to three equal channels, so each byte of a row can be compared with 128 whatever
  // channel it belongs to.
  for (int y = 0; y < grey.height; ++y)
    for (std::size_t i = 0; i < grey.RowBytes(); ++i)
      ASSERT_EQ(grey.Row(y)[i], 128);
}

} // namespace
