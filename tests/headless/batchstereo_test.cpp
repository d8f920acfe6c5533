// tandem-batch's ways beyond the window's: the automatic alignment, the
// anaglyph methods, exchanged eyes and the side-by-side layouts.

#include "batch/formats/decodedpicture.h"
#include "batch/formats/picturereader.h"
#include "tests/support/batchfoldertest.h"
#include "tests/support/tgafixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// LUMIVEX_SOURCE_DIR must expand to a string literal, since it is joined to the next one by the
// compiler.
const std::string kSamples = LUMIVEX_SOURCE_DIR "/samples/";

// The expectation is not fatal because ASSERT macros need a void function: a failed read is
// recorded and the test goes on with whatever the picture then holds.
DecodedPicture Read(const std::string &path) {
  DecodedPicture picture;
  EXPECT_TRUE(ReadPictureFile(path, picture).Ok()) << path;
  return picture;
}

// Columns x0 .. x0 + width - 1 of rows y0 .. y0 + height - 1, as bytes.
std::vector<std::uint8_t> Part(const DecodedPicture &picture, int x0, int y0,
                               int width, int height) {
  // No bounds are checked here, so the rectangle must lie within the picture.
  std::vector<std::uint8_t> bytes;
  for (int y = y0; y < y0 + height; ++y) {
    // Three bytes a pixel, and each row is asked for anew, so rows need not follow one another in
    // memory.
    const std::uint8_t *row = picture.Row(y) + 3 * x0;
    bytes.insert(bytes.end(), row, row + 3 * width);
  }
  return bytes;
}

class BatchStereoTest : public BatchFolderTest {
protected:
  // The output name goes last, after every option and input, and is taken within the test's
  // folder. The bytes returned let two runs be compared whole.
  std::string Made(std::vector<std::string> args, const std::string &out) {
    args.push_back(Path(out));
    const BatchRun run = Batch(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadBytes(Path(out));
  }
};

// The sample pair's right eye moved by whole pixels: the alignment finds
// them, says so in the dialog's words, and makes exactly the anaglyph of
// that shift, with no pixel resampled.
TEST_F(BatchStereoTest, AutoFindsAWholePixelShiftAndMakesItsAnaglyph) {
  const DecodedPicture right = Read(kSamples + "aloe_R.tga");
  TgaFixture moved;
  moved.width = right.width;
  moved.height = right.height;
  moved.descriptor = 0x20;
  constexpr int kDown = 6;
  moved.color = [&](int x, int y) {
    // Row y shows the source's row y - 6: row 10 shows row 4, and rows 0 to 5 repeat row 0 because
    // of the clamp.
    const int from = std::clamp(y - kDown, 0, right.height - 1);
    const std::uint8_t *p = right.Row(from) + 3 * x;
    // Row() gives blue, green, red; the fixture takes 0xRRGGBB.
    return static_cast<std::uint32_t>(p[2] << 16 | p[1] << 8 | p[0]);
  };
  ASSERT_TRUE(moved.Write(Path("moved_R.tga")));
  const std::string left = kSamples + "aloe_L.tga";

  const BatchRun found = Batch({"--auto-only", left, Path("moved_R.tga")});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_TRUE(Has(found.out, "6 px down"));
  EXPECT_TRUE(Has(found.out, "in the Adjustments dialog"));
  // The one .tga expected is moved_R.tga, written above, so this must run before Made adds others.
  int files = 0;
  for (const auto &entry : fs::directory_iterator(folder))
    files += entry.path().extension() == ".tga";
  EXPECT_EQ(files, 1) << "--auto-only wrote a picture";

  // The horizontal shift is given in both runs, so equal files mean the vertical one was found as
  // exactly 6.
  const std::string automatic =
      Made({"--auto=vertical", "--dx", "-27", left, Path("moved_R.tga")},
           "auto.tga");
  const std::string given = Made(
      {"--dx", "-27", "--dy", std::to_string(kDown), left, Path("moved_R.tga")},
      "given.tga");
  EXPECT_TRUE(automatic == given);
}

// Pictures with nothing to match are made with the shift given, and a
// warning says why.
TEST_F(BatchStereoTest, FlatPairIsMadeWithTheGivenShiftAndAWarning) {
  TgaFixture flat;
  flat.width = 300;
  flat.height = 200;
  flat.color = [](int, int) { return 0x808080u; };
  ASSERT_TRUE(flat.Write(Path("l.tga")));
  ASSERT_TRUE(flat.Write(Path("r.tga")));
  const BatchRun run =
      Batch({"--auto", Path("l.tga"), Path("r.tga"), Path("o.tga")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Has(run.err, "auto: warning: cannot align the pictures"));
  // No shift was given, so the reference is the plain run without --auto.
  EXPECT_TRUE(ReadBytes(Path("o.tga")) ==
              Made({Path("l.tga"), Path("r.tga")}, "plain.tga"));
}

TEST_F(BatchStereoTest, MethodsSwapAndLayouts) {
  const std::string left = kSamples + "aloe_L.tga";
  const std::string right = kSamples + "aloe_R.tga";
  const std::vector<std::string> shift = {"--dx", "-7", "--dy", "3"};
  // The shift lands after the input names and before the output that Made appends, so the tool
  // must take options there too.
  const auto with = [&](std::vector<std::string> args) {
    args.insert(args.end(), shift.begin(), shift.end());
    return args;
  };
  EXPECT_TRUE(Made(with({"--method", "gray", left, right}), "gray.tga") ==
              Made(with({left, right}), "default.tga"));
  EXPECT_TRUE(Made(with({"--method", "color", left, right}), "color.tga") ==
              Made(with({"--colored", left, right}), "colored.tga"));
  for (const char *method : {"half", "dubois", "optimized"}) {
    SCOPED_TRACE(method);
    const std::string made =
        Made(with({"--method", method, "--brightness", "10", left, right}),
             std::string(method) + ".tga");
    // An 18-byte TGA header and 633 x 551 pixels of three bytes: 1046367 bytes in all,
    // uncompressed.
    EXPECT_EQ(made.size(), 18u + 3 * 633 * 551);
    // Brightness is the same on both sides, so only the method can make the difference.
    EXPECT_FALSE(made ==
                 Made(with({"--brightness", "10", left, right}), "gray10.tga"));
  }
  // Exchanged eyes: LEFT holds the right eye.
  EXPECT_TRUE(Made(with({"--swap", right, left}), "swapped.tga") ==
              Made(with({left, right}), "straight.tga"));

  // The overlap of each eye, beside or above the other.
  const DecodedPicture l = Read(left);
  const DecodedPicture r = Read(right);
  // With --dx -7 the left eye's column x + 7 meets the right's column x; with --dy 3 the left's
  // row y meets the right's row y + 3. The overlap is thus 7 columns and 3 rows smaller than the
  // pictures.
  const std::vector<std::uint8_t> leftPart = Part(l, 7, 0, 633, 551);
  const std::vector<std::uint8_t> rightPart = Part(r, 0, 3, 633, 551);
  Made(with({"--layout", "sbs", left, right}), "sbs.png");
  Made(with({"--layout", "cross", left, right}), "cross.png");
  Made(with({"--layout", "over-under", left, right}), "ou.png");
  const DecodedPicture sbs = Read(Path("sbs.png"));
  const DecodedPicture cross = Read(Path("cross.png"));
  const DecodedPicture overUnder = Read(Path("ou.png"));
  // Fatal, since Part would read past the edge of a smaller picture below.
  ASSERT_EQ(sbs.width, 2 * 633);
  ASSERT_EQ(overUnder.height, 2 * 551);
  EXPECT_TRUE(Part(sbs, 0, 0, 633, 551) == leftPart);
  EXPECT_TRUE(Part(sbs, 633, 0, 633, 551) == rightPart);
  EXPECT_TRUE(Part(cross, 0, 0, 633, 551) == rightPart);
  EXPECT_TRUE(Part(overUnder, 0, 551, 633, 551) == rightPart);
}

} // namespace
