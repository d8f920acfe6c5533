// The layouts beside the anaglyph: the sizes each output format holds, the
// brightness in each eye, and exchanged eyes from stereo files.

#include "batch/formats/decodedpicture.h"
#include "batch/formats/jpegencoder.h"
#include "batch/formats/jpegheader.h"
#include "batch/formats/picturereader.h"
#include "batch/picturesaver.h"
#include "platform/memorybytesink.h"
#include "tests/support/batchfoldertest.h"
#include "tests/support/flatjpeg.h"
#include "tests/support/tgafixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the tool on made-up eyes and compares the pictures it writes with values worked out here,
// or with the output of a second run that must be identical. Made runs the tool and hands back the
// output file's bytes; Read decodes a file to pixels and Bytes turns those into a comparable
// string. Size limits are tested through whole runs where eyes can reach them, and by calling
// CheckPictureSize directly where they can't. Later steps in a test often use files that earlier
// runs left in its folder.
const std::string kSamples = LUMIVEX_SOURCE_DIR "/samples/";

// A failed read is recorded but doesn't stop the test, since a function that returns a value can't
// use ASSERT; the picture is returned either way.
DecodedPicture Read(const std::string &path) {
  DecodedPicture picture;
  EXPECT_TRUE(ReadPictureFile(path, picture).Ok()) << path;
  return picture;
}

// The size goes in front of the pixels, so pictures with the same bytes but another shape, such as
// 2x3 and 3x2, compare unequal. A picture without pixels gives an empty string.
std::string Bytes(const DecodedPicture &picture) {
  if (!picture.pixels)
    return {};
  return std::to_string(picture.width) + "x" + std::to_string(picture.height) +
         std::string(reinterpret_cast<const char *>(picture.pixels.get()),
                     picture.RowBytes() * picture.height);
}

// A PNG file's width and height, from its IHDR.
std::pair<long long, long long> PngSize(const std::string &png) {
  // Reads four bytes, highest first. The cast to unsigned char keeps a byte above 127 from being
  // widened as a negative number, which would set all the higher bits.
  const auto field = [&](std::size_t at) {
    long long value = 0;
    for (std::size_t i = at; i < at + 4; ++i)
      value = value << 8 | static_cast<unsigned char>(png[i]);
    return value;
  };
  // The width follows the 8-byte signature and the chunk's length and type of 4 bytes each, hence
  // offset 16, and the height is at 20. A file too short to hold both gives 0 x 0.
  return png.size() < 24 ? std::pair{0LL, 0LL}
                         : std::pair{field(16), field(20)};
}

class BatchLayoutsTest : public BatchFolderTest {
protected:
  // Runs the tool with `args` and OUT, which must succeed; gives OUT's bytes.
  std::string Made(std::vector<std::string> args, const std::string &out) {
    // The output's path goes last, after the options and inputs. A run that fails is recorded, and
    // the bytes of whatever lies at that path are still returned.
    args.push_back(Path(out));
    const BatchRun run = Batch(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadBytes(Path(out));
  }
};

// The check comes before any pixel is decoded: the left eye's data is
// damaged, which decoding would find first.
TEST_F(BatchLayoutsTest,
       LayoutsPastTheOutputFormatsLimitAreRefusedBeforeDecoding) {
  // Writes each picture twice, whole and without its last 100 bytes. The cut leaves the start of
  // the file, where the header gives the size, as it was.
  const auto write = [&](const std::string &name, int width, int height) {
    const std::string jpeg = flatjpeg::Grey(width, height);
    WriteBytes(Path(name + ".jpg"), jpeg);
    WriteBytes(Path(name + "-cut.jpg"), jpeg.substr(0, jpeg.size() - 100));
  };
  write("wide", 16400, 1);
  write("widest", 32760, 1);
  write("tall", 1, 16400);
  // Two eyes of 16400 make 32800, and two of 32760 make 65520. With --dx -8 each eye loses 8
  // columns, so 2 * 32752 = 65504, still 4 too many. A JPS file holds both eyes side by side, so
  // it needs no --layout to pass the limit.
  const struct {
    std::vector<std::string> options;
    std::string eyes;
    std::string out;
    std::string message;
  } refused[] = {
      {{"--layout", "sbs"},
       "wide",
       "o.tga",
       "the picture would be 32800 x 1 pixels, more than a TGA file holds "
       "(32767 a side)"},
      {{"--layout", "cross"},
       "wide",
       "o.tga",
       "the picture would be 32800 x 1 pixels, more than a TGA file holds "
       "(32767 a side)"},
      {{"--layout", "over-under"},
       "tall",
       "o.tga",
       "the picture would be 1 x 32800 pixels, more than a TGA file holds "
       "(32767 a side)"},
      {{"--layout", "sbs"},
       "widest",
       "o.jpg",
       "the picture would be 65520 x 1 pixels, more than a JPEG file holds "
       "(65500 a side)"},
      {{},
       "widest",
       "o.jps",
       "the picture would be 65520 x 1 pixels, more than a JPS file holds "
       "(65500 a side)"},
      {{"--jps-parallel"},
       "widest",
       "o.jps",
       "the picture would be 65520 x 1 pixels, more than a JPS file holds "
       "(65500 a side)"},
      {{"--layout", "sbs", "--dx", "-8"},
       "widest",
       "o.jpeg",
       "the picture would be 65504 x 1 pixels, more than a JPEG file holds "
       "(65500 a side)"},
  };
  for (const auto &c : refused) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {Path(c.eyes + "-cut.jpg"), Path(c.eyes + ".jpg"),
                             Path(c.out)});
    const BatchRun run = Batch(args);
    // Damage gives status 12, as the run after this loop shows, so 9 tells that the size was
    // refused first.
    EXPECT_EQ(run.status, 9) << run.err;
    EXPECT_TRUE(
        Has(run.err, "tandem-batch: " + Path(c.out) + ": " + c.message));
    EXPECT_FALSE(fs::exists(Path(c.out)));
  }
  // Within the limit, the damage is found.
  const BatchRun damaged =
      Batch({Path("wide-cut.jpg"), Path("wide.jpg"), Path("o.tga")});
  // The same cut eye is used without a layout: the picture stays 16400 wide, which TGA holds, so
  // the run gets as far as decoding.
  EXPECT_EQ(damaged.status, 12) << damaged.err;

  // What fits in the format is made, however wide.
  EXPECT_EQ(
      PngSize(Made({"--layout", "sbs", Path("widest.jpg"), Path("widest.jpg")},
                   "o.png")),
      (std::pair{65520LL, 1LL}));
  const std::string jpeg = Made(
      {"--layout", "over-under", Path("tall.jpg"), Path("tall.jpg")}, "o.jpg");
  JpegHeader header;
  ASSERT_TRUE(
      ParseJpegHeader(reinterpret_cast<const std::uint8_t *>(jpeg.data()),
                      jpeg.size(), header));
  EXPECT_EQ(header.width, 1);
  EXPECT_EQ(header.height, 32800);
  // The shift takes 40 columns from each eye: 2 * (16400 - 40) = 32720, just under the TGA limit.
  // The size is an 18-byte header and 3 bytes for each pixel of the single row.
  EXPECT_EQ(Made({"--layout", "sbs", "--dx", "40", Path("wide.jpg"),
                  Path("wide.jpg")},
                 "o.tga")
                .size(),
            18u + 3 * 32720);
  // No pair of eyes is wide enough for PNG's limit.
  const SaveResult png =
      CheckPictureSize(OutputFormat::kPng, std::int64_t{1} << 31, 1);
  // The width is shifted as a 64-bit number because 2147483648 is one more than a 32-bit int
  // holds, and also one more than the limit.
  EXPECT_EQ(png.outcome, Outcome::kWriteFailed);
  EXPECT_EQ(png.detail, "the picture would be 2147483648 x 1 pixels, more "
                        "than a PNG file holds (2147483647 a side)");
  // No eyes the tool reads are too large for an MPO file, whose pictures
  // are one eye each.
  EXPECT_EQ(CheckPictureSize(OutputFormat::kMpo, 65500, 2 * 65500).outcome,
            Outcome::kOk);
  // The height passed in covers both eyes, one above the other, and is halved before the check: 2
  // * 65500 passes above, 2 * 65501 is refused as 65501.
  const SaveResult mpo = CheckPictureSize(OutputFormat::kMpo, 3, 2 * 65501);
  EXPECT_EQ(mpo.outcome, Outcome::kWriteFailed);
  EXPECT_EQ(mpo.detail, "each picture would be 3 x 65501 pixels, more than "
                        "an MPO file holds (65500 a side)");
}

// Each eye's part has the brightness added to every channel, held to 0 and
// 255, whichever side or half it takes.
TEST_F(BatchLayoutsTest, BrightnessIsAddedToEachEyeInEveryLayout) {
  // Red runs from 200 to 250, so +40 passes 255 from the third column on (220 + 40 = 260), while
  // green, at most 17, falls below 0 with -50.
  TgaFixture left;
  left.color = [](int x, int y) {
    return static_cast<std::uint32_t>((200 + 10 * x) << 16 | (5 + 3 * y) << 8 |
                                      128);
  };
  // Here green starts at 240 and goes past 255 with +40, while red and blue drop below 0 with -50.
  // The colours differ from the left eye's, so a wrong order of the eyes shows.
  TgaFixture right;
  right.color = [](int x, int y) {
    return static_cast<std::uint32_t>((30 + x) << 16 | (240 + 2 * y) << 8 |
                                      (1 + x * y));
  };
  Write("l.tga", left);
  Write("r.tga", right);
  const struct {
    const char *layout;
    bool leftFirst;
    bool beside;
  } layouts[] = {
      {"sbs", true, true}, {"cross", false, true}, {"over-under", true, false}};
  for (const auto &layout : layouts) {
    for (const int brightness : {40, -50}) {
      SCOPED_TRACE(std::string(layout.layout) + " " +
                   std::to_string(brightness));
      Made({"--layout", layout.layout, "--brightness",
            std::to_string(brightness), Path("l.tga"), Path("r.tga")},
           "o.tga");
      const DecodedPicture made = Read(Path("o.tga"));
      ASSERT_EQ(made.width, layout.beside ? 12 : 6);
      ASSERT_EQ(made.height, layout.beside ? 5 : 10);
      for (int y = 0; y < made.height; ++y) {
        for (int x = 0; x < made.width; ++x) {
          const bool second = layout.beside ? x >= 6 : y >= 5;
          // The second part holds the right eye when the left comes first. For cross, leftFirst is
          // false, so the first part (second is false as well) takes the right eye.
          const TgaFixture &eye = second == layout.leftFirst ? right : left;
          // The remainders turn a place in the joined picture into one in a 6 x 5 eye: column 8 of
          // a side-by-side picture is column 2 of its second eye.
          const std::uint32_t rgb = eye.color(x % 6, y % 5);
          const std::uint8_t *pixel = made.Row(y) + 3 * x;
          for (int c = 0; c < 3; ++c) {
            // Channel 0 is the lowest byte of the colour value and channel 2 the highest, the one
            // that varies as 200 + 10 * x in the left eye.
            const int expected =
                std::clamp(int(rgb >> (8 * c) & 0xFF) + brightness, 0, 255);
            ASSERT_EQ(pixel[c], expected) << x << "," << y << " channel " << c;
          }
        }
      }
    }
  }
}

// With --swap, the eyes of an MPO or a JPS file are those of its --split
// given the other way round.
TEST_F(BatchLayoutsTest, SwapExchangesTheEyesOfStereoFiles) {
  // A JPS of two 7 x 5 halves unlike each other.
  DecodedPicture both;
  ASSERT_TRUE(AllocatePicture(14, 5, both).Ok());
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 14; ++x) {
      std::uint8_t *pixel = both.Row(y) + 3 * x;
      pixel[0] = static_cast<std::uint8_t>(x < 7 ? 20 * y : 250 - 10 * x);
      pixel[1] = static_cast<std::uint8_t>(x < 7 ? 30 * x : 40);
      pixel[2] = static_cast<std::uint8_t>(x < 7 ? 200 : 15 * y);
    }
  MemoryByteSink jps;
  ASSERT_TRUE(EncodeJpeg(ViewOf(both), jps, 95).ok);
  WriteBytes(Path("pair.jps"), std::string(jps.bytes.begin(), jps.bytes.end()));

  // The JPS file is read with and without --jps-parallel, so --swap is tried on both readings of
  // its halves.
  const struct {
    std::string file;
    std::vector<std::string> order;
  } stereo[] = {{kSamples + "aloe.mpo", {}},
                {Path("pair.jps"), {}},
                {Path("pair.jps"), {"--jps-parallel"}}};
  for (const auto &s : stereo) {
    SCOPED_TRACE(s.file + (s.order.empty() ? "" : " parallel"));
    // Puts the reading order before the other arguments. Each run that opens the stereo file needs
    // it, the one on the split TGA files doesn't.
    const auto with = [&](std::vector<std::string> args) {
      args.insert(args.begin(), s.order.begin(), s.order.end());
      return args;
    };
    // This must come first, since the comparisons below read L.tga and R.tga, which it writes anew
    // for each case.
    ASSERT_EQ(
        Batch(with({"--split", s.file, Path("L.tga"), Path("R.tga")})).status,
        0);
    EXPECT_TRUE(
        Made(with({"--swap", "--dx", "-3", s.file}), "swapped.tga") ==
        Made({"--dx", "-3", Path("R.tga"), Path("L.tga")}, "given.tga"));
    // Exchanged eyes side by side are the right one, then the left, which is what cross makes of
    // them unswapped.
    EXPECT_TRUE(
        Made(with({"--swap", "--layout", "sbs", s.file}), "swapped.png") ==
        Made(with({"--layout", "cross", s.file}), "cross.png"));
    // Were the two eyes alike, the comparisons above would hold even if --swap did nothing.
    EXPECT_FALSE(Bytes(Read(Path("L.tga"))) == Bytes(Read(Path("R.tga"))));
  }
}

// The warning of a file cut short names that file, whichever eye --swap
// makes of it.
TEST_F(BatchLayoutsTest, SwapWarnsOfTheFileThatIsCutShort) {
  for (const bool cutLeft : {true, false}) {
    for (const bool swap : {false, true}) {
      SCOPED_TRACE(std::string(cutLeft ? "LEFT" : "RIGHT") +
                   (swap ? " swapped" : ""));
      // Both files are written afresh in each round, as the round before left one of them short.
      const std::string left = Write("l.tga", TgaFixture());
      const std::string right = Write("r.tga", TgaFixture());
      const std::string &cut = cutLeft ? left : right;
      const std::string &whole = cutLeft ? right : left;
      // Ten bytes are a little over three pixels, so only the end of the picture is lost and the
      // run still succeeds, with a warning.
      fs::resize_file(cut, fs::file_size(cut) - 10);
      std::vector<std::string> args = {left, right, Path("o.tga")};
      if (swap)
        args.insert(args.begin(), "--swap");
      const BatchRun run = Batch(args);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(Has(run.err, "warning: " + cut + ": the file ends before"));
      // The whole file must not be named, which would happen if the warning followed the exchanged
      // eyes instead of the files.
      EXPECT_FALSE(Has(run.err, whole + ": the file ends"));
    }
  }
}

} // namespace
