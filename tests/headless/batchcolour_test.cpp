// tandem-batch converts the eyes of a pair to sRGB where their colour
// profiles differ, and for the Dubois method (whose matrices assume sRGB
// primaries) wherever an eye is not in sRGB: the pixels are those that
// Little CMS, through Pillow's ImageCms, gives, each conversion is told, and
// the anaglyph carries the sRGB profile. A pair without profiles is taken
// as sRGB and left as it is.

#include "batch/formats/decodedpicture.h"
#include "batch/formats/pngdecoder.h"
#include "tests/support/camerafilestest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A binary PPM as blue, green, red rows.
DecodedPicture ReadPpm(const std::string &path) {
  std::istringstream in(ReadBytes(path));
  std::string magic;
  int width = 0;
  int height = 0;
  int maxValue = 0;
  in >> magic >> width >> height >> maxValue;
  in.get();
  DecodedPicture picture;
  if (magic != "P6" || maxValue != 255 ||
      !AllocatePicture(width, height, picture).Ok()) {
    ADD_FAILURE() << "not a PPM: " << path;
    return picture;
  }
  for (int y = 0; y < height; ++y)
    for (std::uint8_t *p = picture.Row(y); p < picture.Row(y + 1); p += 3) {
      p[2] = static_cast<std::uint8_t>(in.get());
      p[1] = static_cast<std::uint8_t>(in.get());
      p[0] = static_cast<std::uint8_t>(in.get());
    }
  return picture;
}

DecodedPicture ReadPng(const std::string &path) {
  const std::string png = ReadBytes(path);
  DecodedPicture picture;
  EXPECT_TRUE(DecodePng(reinterpret_cast<const std::uint8_t *>(png.data()),
                        png.size(), picture)
                  .Ok())
      << path;
  return picture;
}

// The coloured anaglyph of two eyes with no shift: red from the left eye,
// green and blue from the right one.
DecodedPicture Coloured(const DecodedPicture &left,
                        const DecodedPicture &right) {
  DecodedPicture anaglyph;
  EXPECT_TRUE(AllocatePicture(left.width, left.height, anaglyph).Ok());
  for (int y = 0; y < left.height; ++y)
    for (std::size_t i = 0; i < left.RowBytes(); i += 3) {
      anaglyph.Row(y)[i] = right.Row(y)[i];
      anaglyph.Row(y)[i + 1] = right.Row(y)[i + 1];
      anaglyph.Row(y)[i + 2] = left.Row(y)[i + 2];
    }
  return anaglyph;
}

// The largest difference of any component; 256 when the sizes differ.
int LargestDifference(const DecodedPicture &a, const DecodedPicture &b) {
  if (a.width != b.width || a.height != b.height || a.width == 0)
    return 256;
  int largest = 0;
  for (int y = 0; y < a.height; ++y)
    for (std::size_t i = 0; i < a.RowBytes(); ++i)
      largest = std::max(largest, std::abs(a.Row(y)[i] - b.Row(y)[i]));
  return largest;
}

class BatchColourTest : public CameraFilesTest {
protected:
  // The eye NAME as Pillow converts it to sRGB, or as it is.
  DecodedPicture Eye(const std::string &name, bool converted) const {
    return ReadPpm(Path(name + (converted ? ".srgb.ppm" : ".ppm")));
  }
  std::string Conversion(const std::string &name,
                         const std::string &profile) const {
    return "tandem-batch: warning: " + Path(name + ".png") +
           ": converted to sRGB from its profile '" + profile + "'\n";
  }
};

TEST_F(BatchColourTest, EyesInProfilesThatDifferAreConvertedToSrgb) {
  const struct {
    std::string left;
    std::string right;
    // The profile each eye is converted from; empty when it is not.
    std::string leftFrom;
    std::string rightFrom;
    // The anaglyph's.
    std::string profile;
  } cases[] = {
      {"p3_L", "none_R", "Display P3", "", "sRGB built-in"},
      {"adobe_L", "p3_R", "Adobe RGB (1998)", "Display P3", "sRGB built-in"},
      {"none_L", "p3_R", "", "Display P3", "sRGB built-in"},
      // Another maker's sRGB profile is sRGB.
      {"adobe_L", "othersrgb_R", "Adobe RGB (1998)", "", "sRGB built-in"},
      // Alike: nothing to convert.
      {"p3_L", "p3_R", "", "", "Display P3"},
      {"none_L", "othersrgb_R", "", "", ""},
      {"none_L", "none_R", "", "", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.left + " " + c.right);
    const BatchRun run = Batch({"--colored", Path(c.left + ".png"),
                                Path(c.right + ".png"), Path("out.png")});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string told;
    if (!c.leftFrom.empty())
      told += Conversion(c.left, c.leftFrom);
    if (!c.rightFrom.empty())
      told += Conversion(c.right, c.rightFrom);
    EXPECT_EQ(run.err, told);
    const DecodedPicture expected = Coloured(
        Eye(c.left, !c.leftFrom.empty()), Eye(c.right, !c.rightFrom.empty()));
    const DecodedPicture made = ReadPng(Path("out.png"));
    const int difference = LargestDifference(made, expected);
    // Without a conversion the pixels are the eyes' own, to the bit.
    EXPECT_LE(difference, c.leftFrom.empty() && c.rightFrom.empty() ? 0 : 1);
    std::printf("%s %s: largest difference from ImageCms %d\n", c.left.c_str(),
                c.right.c_str(), difference);
    EXPECT_EQ(Tags(Path("out.png"))["ProfileDescription"], c.profile);
  }
}

// JPEG eyes written as a JPEG file are decoded as their rows are asked for,
// and converted so: the file is the one made from the eyes decoded whole,
// as for the standard output.
// The two runs are made in different seconds of the clock: the sRGB
// profile a file carries is the same whenever it is made.
TEST_F(BatchColourTest, JpegEyesReadByRowsAreConvertedAsWholeOnesAre) {
  const BatchRun streamed = Batch({"--colored", Path("p3_L.jpg"),
                                   Path("none_R.jpg"), Path("streamed.jpg")});
  ASSERT_EQ(streamed.status, 0) << streamed.err;
  for (const std::time_t made = std::time(nullptr); std::time(nullptr) == made;)
    std::this_thread::yield();
  EXPECT_TRUE(Has(streamed.err, "p3_L.jpg: converted to sRGB from its profile "
                                "'Display P3'"));
  const BatchRun whole = Batch({"--colored", "--format", "jpeg",
                                Path("p3_L.jpg"), Path("none_R.jpg"), "-"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_TRUE(ReadBytes(Path("streamed.jpg")) == whole.out)
      << "the streamed file differs from the whole eyes' anaglyph";
  EXPECT_EQ(Tags(Path("streamed.jpg"))["ProfileDescription"], "sRGB built-in");
}

// --split writes each eye as the anaglyph would use it, with its own
// profile: sRGB's where it was converted.
TEST_F(BatchColourTest, SplitEyesAreConvertedAsTheAnaglyphsWouldBe) {
  const BatchRun run = Batch({"--split", Path("p3_L.png"), Path("none_R.png"),
                              Path("left.png"), Path("right.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, Conversion("p3_L", "Display P3"));
  EXPECT_LE(LargestDifference(ReadPng(Path("left.png")), Eye("p3_L", true)), 1);
  EXPECT_EQ(LargestDifference(ReadPng(Path("right.png")), Eye("none_R", false)),
            0);
  EXPECT_EQ(Tags(Path("left.png"))["ProfileDescription"], "sRGB built-in");
  EXPECT_EQ(Tags(Path("right.png"))["ProfileDescription"], "");
}

// The Dubois anaglyph of eyes in Display P3 is the one of the eyes that
// Pillow converted to sRGB first; of eyes without profiles, the one of the
// eyes as they are.
TEST_F(BatchColourTest, DuboisConvertsEveryEyeNotInSrgb) {
  BatchRun run = Batch({"--method", "dubois", Path("p3_L.png"),
                        Path("p3_R.png"), Path("converted.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, Conversion("p3_L", "Display P3") +
                         Conversion("p3_R", "Display P3"));
  EXPECT_EQ(Tags(Path("converted.png"))["ProfileDescription"], "sRGB built-in");
  run = Batch({"--method", "dubois", Path("p3_L.srgb.png"),
               Path("p3_R.srgb.png"), Path("expected.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  const int difference = LargestDifference(ReadPng(Path("converted.png")),
                                           ReadPng(Path("expected.png")));
  EXPECT_LE(difference, 1);
  std::printf("dubois p3_L p3_R: largest difference from the anaglyph of "
              "ImageCms's eyes %d\n",
              difference);

  run = Batch({"--method", "dubois", Path("none_L.png"), Path("none_R.png"),
               Path("plain.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Tags(Path("plain.png"))["ProfileDescription"], "");
}

} // namespace
