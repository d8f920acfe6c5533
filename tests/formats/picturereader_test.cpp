#include "batch/formats/picturereader.h"

#include "tests/formats/formatfixtures.h"
#include "tests/support/tgafixture.h"

#include <sys/stat.h>

namespace {

TEST(PictureReader, ReadsEveryFormatByItsContent) {
  // Names that say nothing, or the wrong thing, about the format.
  const struct {
    const char *fixture;
    const char *copy;
    const char *expected;
  } cases[] = {
      {"baseline420.jpg", "photo.png", "baseline420"},
      {"orientation6.jpg", "turned", "orientation6"},
      {"rgba16.png", "picture.jpg", "rgba16"},
      {"pair.mpo", "pair.tga", "pair.left"},
  };
  for (const auto &c : cases) {
    const std::string path = Fixture(c.copy);
    WriteBytes(path, ReadBytes(Fixture(c.fixture)));
    DecodedPicture picture;
    const DecodeStatus status = ReadPictureFile(path, picture);
    ASSERT_TRUE(status.Ok()) << c.fixture << ": " << status.Message();
    EXPECT_TRUE(SamePicture(picture, Expected(c.expected))) << c.fixture;
  }
}

// The TGA pixels in both row orders: the corners land where they belong and
// blue comes first.
TEST(PictureReader, ReadsTgaThroughTheProjectsDecoder) {
  for (const std::uint8_t descriptor : {0x00, 0x20}) {
    TgaFixture tga;
    tga.descriptor = descriptor;
    tga.idLength = 3;
    tga.color = [](int x, int y) {
      return static_cast<std::uint32_t>(x == 0 && y == 0   ? 0xFF0000
                                        : x == 5 && y == 4 ? 0x0000FF
                                                           : 0x102030 * x + y);
    };
    const std::string path = Fixture("eye.tga");
    tga.Write(path);
    DecodedPicture picture;
    ASSERT_TRUE(ReadPictureFile(path, picture).Ok());
    ASSERT_EQ(picture.width, 6);
    ASSERT_EQ(picture.height, 5);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) {
        const std::uint32_t c = tga.color(x, y);
        const std::uint8_t *p = picture.Row(y) + 3 * x;
        EXPECT_EQ(p[0] | p[1] << 8 | p[2] << 16, c)
            << x << "," << y << " descriptor " << int(descriptor);
      }
  }
}

TEST(PictureReader, RefusesWhatItCannotReadWithAMessage) {
  const std::string folder = Fixture("folder.png");
  mkdir(folder.c_str(), 0700);
  const std::string pipe = Fixture("pipe.jpg");
  mkfifo(pipe.c_str(), 0600);
  TgaFixture grey;
  grey.imageType = 3;
  TgaFixture sixteen;
  sixteen.pixelDepth = 16;
  TgaFixture empty;
  empty.width = 0;
  const struct {
    const char *name;
    std::string content;
    Outcome result;
    const char *message;
  } cases[] = {
      {"text.jpg", "hello, world", Outcome::kUnknownFormat,
       "not a TGA, JPEG, PNG or MPO picture"},
      {"empty.png", "", Outcome::kUnknownFormat,
       "not a TGA, JPEG, PNG or MPO picture"},
      {"grey.tga", grey.Bytes(), Outcome::kNotTrueColor,
       "TGA NOT RGB True Color!!!"},
      {"sixteen.tga", sixteen.Bytes(), Outcome::kNot24Bit,
       "3TGA not 24 bit !!!"},
      {"zero.tga", empty.Bytes(), Outcome::kSizeNotSupported,
       "TGA size not supported!!!"},
      {"cmyk.jpg", ReadBytes(Fixture("cmyk.jpg")), Outcome::kCmyk,
       "a CMYK JPEG, only RGB and grey pictures can be read"},
      {"cut.jpg", ReadBytes(Fixture("baseline420.jpg")).substr(0, 700),
       Outcome::kCorrupt, "cannot be decoded: Premature end of JPEG file"},
  };
  for (const auto &c : cases) {
    const std::string path = Fixture(c.name);
    WriteBytes(path, c.content);
    DecodedPicture picture;
    const DecodeStatus status = ReadPictureFile(path, picture);
    EXPECT_EQ(status.result, c.result) << c.name;
    EXPECT_EQ(status.Message(), c.message) << c.name;
  }
  for (const std::string &path : {Fixture("missing.jpg"), folder, pipe}) {
    DecodedPicture picture;
    const DecodeStatus status = ReadPictureFile(path, picture);
    EXPECT_EQ(status.result, Outcome::kCannotOpen) << path;
    EXPECT_EQ(status.Message(), "cannot be opened");
  }
}

TEST(PictureReader, ReadsBothEyesOfAStereoFile) {
  const std::string jps = ReadBytes(Fixture("pair.jps"));
  const std::string named = Fixture("Pair.JPS");
  WriteBytes(named, jps);
  const std::string mpo = Fixture("camera.jpg");
  WriteBytes(mpo, ReadBytes(Fixture("pair.mpo")));
  DecodedPicture left;
  DecodedPicture right;
  ASSERT_TRUE(ReadStereoFile(mpo, JpsOrder::kCrossEyed, left, right).Ok());
  EXPECT_TRUE(SamePicture(left, Expected("pair.left")));
  EXPECT_TRUE(SamePicture(right, Expected("pair.right")));
  ASSERT_TRUE(ReadStereoFile(named, JpsOrder::kCrossEyed, left, right).Ok());
  EXPECT_TRUE(SamePicture(left, Expected("pair.jps-righthalf")));
  EXPECT_TRUE(SamePicture(right, Expected("pair.jps-lefthalf")));

  // Without the name or a stereo descriptor, a JPEG is one picture.
  const std::string plain = Fixture("pair-jps.jpg");
  WriteBytes(plain, jps);
  for (const std::string &one : {plain, Fixture("rgb8.png")})
    EXPECT_EQ(ReadStereoFile(one, JpsOrder::kCrossEyed, left, right).result,
              Outcome::kOnePicture)
        << one;
  const std::string text = Fixture("text.mpo");
  WriteBytes(text, "MPF");
  EXPECT_EQ(ReadStereoFile(text, JpsOrder::kCrossEyed, left, right).result,
            Outcome::kUnknownFormat);
}

TEST(PictureReader, ReadsTwoEyeFilesAtOnceAndTellsWhichFailed) {
  DecodedPicture left;
  DecodedPicture right;
  EyeFileStatus status = ReadEyeFiles(Fixture("baseline444.jpg"),
                                      Fixture("rgb8.png"), left, right);
  ASSERT_TRUE(status.left.Ok());
  ASSERT_TRUE(status.right.Ok());
  EXPECT_TRUE(SamePicture(left, Expected("baseline444")));
  EXPECT_TRUE(SamePicture(right, Expected("rgb8")));

  status =
      ReadEyeFiles(Fixture("rgb16.png"), Fixture("missing.png"), left, right);
  EXPECT_TRUE(status.left.Ok());
  EXPECT_EQ(status.right.result, Outcome::kCannotOpen);
  EXPECT_TRUE(SamePicture(left, Expected("rgb16")));
  // The picture of the file that failed is left as it was.
  EXPECT_TRUE(SamePicture(right, Expected("rgb8")));
}

// The sample MPO holds exactly the sample JPEG pair, of the TGA pair's size.
TEST(PictureReader, ReadsTheSamples) {
  const std::string samples = LUMIVEX_SOURCE_DIR "/samples/";
  DecodedPicture left;
  DecodedPicture right;
  const DecodeStatus stereo =
      ReadStereoFile(samples + "aloe.mpo", JpsOrder::kCrossEyed, left, right);
  ASSERT_TRUE(stereo.Ok()) << stereo.Message();
  DecodedPicture leftJpeg;
  DecodedPicture rightJpeg;
  const EyeFileStatus eyes = ReadEyeFiles(
      samples + "aloe_L.jpg", samples + "aloe_R.jpg", leftJpeg, rightJpeg);
  ASSERT_TRUE(eyes.left.Ok() && eyes.right.Ok());
  EXPECT_TRUE(SamePicture(left, leftJpeg));
  EXPECT_TRUE(SamePicture(right, rightJpeg));
  DecodedPicture tga;
  ASSERT_TRUE(ReadPictureFile(samples + "aloe_L.tga", tga).Ok());
  EXPECT_EQ(left.width, tga.width);
  EXPECT_EQ(left.height, tga.height);
}

} // namespace
