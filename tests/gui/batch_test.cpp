/*
 * Each test puts the inputs through the window's commands first and then hands the batch tool the
 * equivalent arguments. Where both succeed, the two saved files are compared byte for byte; where
 * both must fail, the window's notice is looked for in the tool's error text. The window takes its
 * shift, brightness and colour mode from the global alignSettings, so these have to be in place
 * before idMake3D and must match the options in the argument list. Window results are checked
 * before the tool is run, so that a broken reference stops the test instead of being compared.
 */
#include "anaglyph/adjdialog.h"
#include "tests/gui/dialogdriver.h"
#include "tests/gui/windowfixture.h"
#include "tests/support/batchprocess.h"
#include "tests/support/tgafixture.h"

#include <algorithm>

using testing::HasSubstr;

namespace {

// The window and tandem-batch on the same files: the window's "Save 3d "
// file and its notices are what the batch tool must give.
class BatchAgainstWindowTest : public WindowTest {
protected:
  BatchRun Batch(std::vector<std::string> args) {
    return RunBatch(FolderPath(), args);
  }
};

// Different in every corner and along both axes, unlike in the two eyes.
TgaFixture Eye(int seed, std::uint8_t descriptor) {
  // The remainders keep each channel within 8 bits, so that none spills into its neighbour when
  // shifted. With seed 1 the pixel at (8, 6) has red (232 + 42 + 1) % 256 = 19, green (64 + 186 +
  // 3) % 256 = 253 and blue 180 + 8 = 188, packed as 0x13FDBC. Blue takes no seed and is the same
  // in both eyes.
  TgaFixture eye;
  eye.width = 9;
  eye.height = 7;
  eye.descriptor = descriptor;
  eye.xOrigin = 0x1234;
  eye.color = [seed](int x, int y) {
    return static_cast<std::uint32_t>(((x * 29 + y * 7 + seed) % 256) << 16 |
                                      ((x * x + y * 31 + seed * 3) % 256) << 8 |
                                      ((y * y * 5 + x) % 256));
  };
  return eye;
}

TEST_F(BatchAgainstWindowTest, WritesTheBytesOfSave3d) {
  const std::string realLeft = LUMIVEX_DATA_DIR "/aloe_L.tga";
  const std::string realRight = LUMIVEX_DATA_DIR "/aloe_R.tga";
  const std::string bottomLeft = Write("bl_L.tga", Eye(1, 0));
  const std::string bottomRight = Write("bl_R.tga", Eye(2, 0));
  const std::string topLeft = Write("tl_L.tga", Eye(3, 0x20));
  const std::string topRight = Write("tl_R.tga", Eye(4, 0x20));
  // The numbers go to the window and args to the batch tool, so the two halves of a row must say
  // the same thing. The rows also vary the order of the options and both spellings, "--dx 3" and
  // "--dx=3".
  const struct {
    std::string left;
    std::string right;
    int colored;
    int dx;
    int dy;
    int brightness;
    std::vector<std::string> args;
  } cases[] = {
      {bottomLeft, bottomRight, 0, 0, 0, 0, {}},
      {bottomLeft, bottomRight, 1, 0, 0, 0, {"--colored"}},
      // The right picture, loaded last, gives the file its header.
      {bottomLeft, topRight, 0, 1, 1, 0, {"--dx", "1", "--dy", "1"}},
      {topLeft,
       topRight,
       0,
       3,
       -2,
       37,
       {"--dx", "3", "--dy=-2", "--brightness", "37"}},
      {topLeft,
       topRight,
       1,
       -4,
       5,
       -50,
       {"--colored", "--dx=-4", "--dy", "5", "--brightness=-50"}},
      {realLeft, realRight, 0, 12, -3, 0, {"--dx", "12", "--dy", "-3"}},
      {realLeft,
       realRight,
       1,
       -20,
       7,
       20,
       {"--colored", "--brightness", "20", "--dx", "-20", "--dy", "7"}},
  };
  int n = 0;
  for (const auto &c : cases) {
    std::string shown;
    for (const std::string &arg : c.args)
      shown += arg + " ";
    SCOPED_TRACE(shown + c.left);
    // Both names carry the same number; n moves on only with the second, so each case has its own
    // pair of files.
    const std::string windowFile =
        FolderPath() + "/window" + std::to_string(n) + ".tga";
    const std::string batchFile =
        FolderPath() + "/batch" + std::to_string(n++) + ".tga";
    Load(idLoadLeft, c.left);
    Load(idLoadRight, c.right);
    alignSettings.colored = c.colored;
    alignSettings.dx = c.dx;
    alignSettings.dy = c.dy;
    alignSettings.brightness = c.brightness;
    Press(idMake3D);
    Save(windowFile);
    ASSERT_TRUE(NoticeTexts().empty());

    std::vector<std::string> args = c.args;
    args.insert(args.end(), {c.left, c.right, batchFile});
    const BatchRun run = Batch(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string expected = ReadBytes(windowFile);
    // A TGA header alone takes 18 bytes, so the window's file must hold more than that. Without
    // this check two empty results would compare as equal.
    ASSERT_GT(expected.size(), 18u);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both binary files in full.
    EXPECT_TRUE(ReadBytes(batchFile) == expected);
  }
}

// Camera files come into the window through --split: the anaglyph the batch
// tool makes of a JPEG pair, or of the MPO file holding both, is byte for
// byte the one the window saves of the TGA files --split wrote.
TEST_F(BatchAgainstWindowTest, CameraFilesGiveTheWindowsAnaglyph) {
  const std::string samples = LUMIVEX_SOURCE_DIR "/samples/";
  const std::string left = FolderPath() + "/split_L.tga";
  const std::string right = FolderPath() + "/split_R.tga";
  // After --split come the two camera files and then the two TGA files to write, left before right
  // in both pairs.
  const BatchRun split = Batch(
      {"--split", samples + "aloe_L.jpg", samples + "aloe_R.jpg", left, right});
  ASSERT_EQ(split.status, 0) << split.err;

  Load(idLoadLeft, left);
  Load(idLoadRight, right);
  alignSettings.colored = 1;
  // This shift and the colour mode above are repeated as text in the arguments below; change them
  // together.
  alignSettings.dx = -27;
  Press(idMake3D);
  const std::string windowFile = FolderPath() + "/window.tga";
  Save(windowFile);
  ASSERT_TRUE(NoticeTexts().empty());
  const std::string expected = ReadBytes(windowFile);
  ASSERT_GT(expected.size(), 18u);

  const std::vector<std::string> inputs[] = {
      {samples + "aloe_L.jpg", samples + "aloe_R.jpg"},
      {samples + "aloe.mpo"},
      {left, right},
  };
  // Each turn writes to the same batch.tga. A run that failed without writing would leave the
  // previous turn's file there, so the status is checked as well as the bytes.
  for (const auto &input : inputs) {
    SCOPED_TRACE(input.front());
    std::vector<std::string> args{"--colored", "--dx", "-27"};
    args.insert(args.end(), input.begin(), input.end());
    args.push_back(FolderPath() + "/batch.tga");
    const BatchRun run = Batch(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ReadBytes(FolderPath() + "/batch.tga") == expected);
  }
}

// The points clicked in each picture and "Adjust" in the Adjustments dialog,
// against --points with the same points.
TEST_F(BatchAgainstWindowTest, PointsShiftAsAdjustDoes) {
  const std::string left = LUMIVEX_DATA_DIR "/aloe_L.tga";
  const std::string right = LUMIVEX_DATA_DIR "/aloe_R.tga";
  // The points in a row differ in x, by 12 in the first and by -20 in the second, so a working
  // adjustment cannot give a zero dx.
  const struct {
    QPoint leftPoint;
    QPoint rightPoint;
    std::vector<std::string> args;
  } cases[] = {
      {{100, 50}, {112, 47}, {"--points", "100,50", "112,47"}},
      {{30, 3}, {10, 10}, {"--colored", "--points", "30,3", "10,10"}},
  };
  Load(idLoadLeft, left);
  Load(idLoadRight, right);
  Press(idAdjust);
  DialogDriver drive{window->Adjustments()};
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args.back());
    // Only the first argument is looked at, so --colored has to lead the list in a coloured case.
    alignSettings.colored = c.args[0] == "--colored" ? 1 : 0;
    QWidget *area = Pane()->DrawingArea();
    // The same drawing area serves both pictures, so the picture a point belongs to must be shown
    // before the click.
    Press(idShowLeft);
    QTest::mouseClick(area, Qt::LeftButton, {}, c.leftPoint);
    Press(idShowRight);
    QTest::mouseClick(area, Qt::LeftButton, {}, c.rightPoint);
    drive.Click(idAdjustByPoints);
    ASSERT_NE(alignSettings.dx, 0);
    Press(idMake3D);
    const std::string windowFile =
        FolderPath() + "/window" + std::to_string(n) + ".tga";
    const std::string batchFile =
        FolderPath() + "/batch" + std::to_string(n++) + ".tga";
    Save(windowFile);

    std::vector<std::string> args = c.args;
    args.insert(args.end(), {left, right, batchFile});
    const BatchRun run = Batch(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ReadBytes(batchFile) == ReadBytes(windowFile));
  }
}

TEST_F(BatchAgainstWindowTest, EachFailureHasTheWindowsNoticeAndItsOwnStatus) {
  // One header field is changed in each fixture, so that a case fails for a single reason.
  TgaFixture colourMapped, deep, empty, taller;
  colourMapped.colorMapType = 1;
  deep.pixelDepth = 32;
  empty.width = 0;
  taller.height = 6;
  const std::string good = Write("good.tga", TgaFixture{});
  const std::string missing = FolderPath() + "/missing.tga";
  const std::string out = FolderPath() + "/out.tga";
  const std::string noFolder = FolderPath() + "/no/such/folder/out.tga";
  // A shift as wide as the picture leaves no column where the two eyes overlap.
  const std::string wide = std::to_string(TgaFixture{}.width);
  const struct {
    std::vector<std::string> args;
    int status;
    std::string file; // the file the failure concerns
    std::string windowNotice;
  } cases[] = {
      {{missing, good, out}, 3, missing, missing},
      {{good, Write("cmap.tga", colourMapped), out},
       4,
       FolderPath() + "/cmap.tga",
       "TGA NOT RGB True Color!!!"},
      {{Write("deep.tga", deep), good, out},
       5,
       FolderPath() + "/deep.tga",
       "3TGA not 24 bit !!!"},
      {{Write("empty.tga", empty), good, out},
       6,
       FolderPath() + "/empty.tga",
       "TGA size not supported!!!"},
      {{good, Write("taller.tga", taller), out},
       7,
       FolderPath() + "/taller.tga",
       "Left & Right not same size!!!"},
      {{good, good, noFolder}, 8, noFolder, "Fill not Made!!!"},
      {{"--dx", wide, good, good, out}, 9, out, "Error in data!!!"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.windowNotice);
    vModalAnswers::Reset();
    // Puts the defaults back, so that a shift set for one case does not reach the next.
    alignSettings = AlignSettings{};
    if (c.args[0] == "--dx")
      alignSettings.dx = std::stoi(c.args[1]);
    // The last three arguments are the left, right and output paths, with any options before them.
    // The --dx row has five arguments, so its paths start at index 2; a row with fewer than three
    // would wrap around.
    const std::size_t files = c.args.size() - 3;
    Load(idLoadLeft, c.args[files]);
    Load(idLoadRight, c.args[files + 1]);
    Press(idMake3D);
    // Below status 8 the notice must already have come from loading or building, so nothing is
    // saved.
    if (c.status >= 8)
      Save(c.args[files + 2]);
    // Contains leaves room for further notices, since idMake3D is pressed even after a load that
    // failed.
    ASSERT_THAT(NoticeTexts(), testing::Contains(c.windowNotice));

    const BatchRun run = Batch(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_THAT(run.err, HasSubstr(c.file));
    // For status 3 the window's notice is the path itself, which has just been looked for.
    if (c.status != 3) {
      EXPECT_THAT(run.err, HasSubstr(c.windowNotice));
    }
    // One newline means that the whole failure is reported on a single line.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // The path is shared by the cases, so a file left by one would fail the later ones too. In the
    // --dx case the window was told to save here as well.
    EXPECT_FALSE(std::ifstream(out).good()) << "a failure left a file";
  }
}

} // namespace
