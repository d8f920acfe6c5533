// tandem-batch --auto as a user runs it: the crop that keeps only pixels
// both eyes have, the shift it prints, the window and rig options, and one
// correction for a fixed rig's folder.

#include "tests/align/stereoeye.h"
#include "tests/support/batchfoldertest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const StereoEye &SampleEye(bool left) {
  static const StereoEye eyes[2] = {
      ReadTgaEye(LUMIVEX_SOURCE_DIR "/samples/aloe_R.tga"),
      ReadTgaEye(LUMIVEX_SOURCE_DIR "/samples/aloe_L.tga")};
  return eyes[left ? 1 : 0];
}

// The eye cut by `margin` pixels on every side, so that a warp made before
// the cut leaves no empty border in it, as in a real second shot.
TgaFixture Fixture(const StereoEye &eye, int margin) {
  TgaFixture fixture;
  fixture.width = eye.width - 2 * margin;
  fixture.height = eye.height - 2 * margin;
  fixture.descriptor = 0x20;
  fixture.color = [&eye, margin](int x, int y) {
    const std::uint8_t *p = eye.At(x + margin, y + margin);
    return static_cast<std::uint32_t>(p[2] << 16 | p[1] << 8 | p[0]);
  };
  return fixture;
}

class AutoBatchTest : public BatchFolderTest {
protected:
  // The sample pair, its left eye warped, as NAME_L.tga and NAME_R.tga.
  void WritePair(const std::string &name, double degrees, double scale,
                 double down) {
    const StereoEye warped = WarpedEye(SampleEye(true), degrees, scale, down);
    Write(name + "_L.tga", Fixture(warped, 40));
    Write(name + "_R.tga", Fixture(SampleEye(false), 40));
  }
};

TEST_F(AutoBatchTest, EveryPixelOfAWarpedPairHasBothEyes) {
  ASSERT_GT(SampleEye(true).width, 0);
  WritePair("turned", 1.5, 1.012, 4);
  const BatchRun run = Batch({"--auto", "--layout", "sbs", Path("turned_L.tga"),
                              Path("turned_R.tga"), Path("sbs.tga")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Has(run.err, "(no pixel without both eyes)"));
  const StereoEye sbs = ReadTgaEye(Path("sbs.tga"));
  ASSERT_GT(sbs.width, 0);
  const int half = sbs.width / 2;
  int empty = 0;
  for (int y = 0; y < sbs.height; ++y)
    for (int x = 0; x < half; ++x) {
      const std::uint8_t *l = sbs.At(x, y);
      empty += (l[0] | l[1] | l[2]) == 0;
    }
  EXPECT_EQ(empty, 0);
}

TEST_F(AutoBatchTest, ThePrintedShiftMakesTheSameAnaglyph) {
  ASSERT_GT(SampleEye(true).width, 0);
  WritePair("moved", 0, 1, 6);
  const BatchRun automatic = Batch(
      {"--auto", Path("moved_L.tga"), Path("moved_R.tga"), Path("auto.tga")});
  ASSERT_EQ(automatic.status, 0) << automatic.err;
  const std::size_t at = automatic.err.find("(--dx ");
  ASSERT_NE(at, std::string::npos) << automatic.err;
  char *end = nullptr;
  const long dx = std::strtol(automatic.err.c_str() + at + 6, &end, 10);
  const std::size_t dyAt = automatic.err.find("--dy ", at);
  ASSERT_NE(dyAt, std::string::npos);
  const long dy = std::strtol(automatic.err.c_str() + dyAt + 5, nullptr, 10);
  EXPECT_EQ(dy, -6);
  const BatchRun given =
      Batch({"--dx", std::to_string(dx), "--dy", std::to_string(dy),
             Path("moved_L.tga"), Path("moved_R.tga"), Path("given.tga")});
  ASSERT_EQ(given.status, 0) << given.err;
  EXPECT_TRUE(ReadBytes(Path("auto.tga")) == ReadBytes(Path("given.tga")));
}

TEST_F(AutoBatchTest, WindowAndRigOptions) {
  ASSERT_GT(SampleEye(true).width, 0);
  WritePair("p", 0, 1, 6);
  const std::string l = Path("p_L.tga");
  const std::string r = Path("p_R.tga");
  const std::vector<std::vector<std::string>> refused = {
      {"--window", "3", l, r, Path("o.tga")},
      {"--auto=vertical", "--window", "3", l, r, Path("o.tga")},
      {"--auto", "--window", "far", l, r, Path("o.tga")},
      {"--auto", "--window", "60%", l, r, Path("o.tga")},
      {"--auto", "--dx", "4", l, r, Path("o.tga")},
      {"--auto=rig", l, r, Path("o.tga")},
      {"--auto=sideways", l, r, Path("o.tga")},
  };
  for (const auto &args : refused) {
    const BatchRun run = Batch(args);
    EXPECT_EQ(run.status, 2) << args[1] << " " << args[2];
  }
  const BatchRun nearest = Batch({"--auto-only", l, r});
  const BatchRun behind = Batch({"--auto-only", "--window", "10", l, r});
  const BatchRun keep =
      Batch({"--auto", "--window", "keep", "--dx", "-5", l, r, Path("k.tga")});
  ASSERT_EQ(nearest.status, 0) << nearest.err;
  ASSERT_EQ(behind.status, 0) << behind.err;
  ASSERT_EQ(keep.status, 0) << keep.err;
  const auto dialogDx = [](const std::string &err) {
    const std::size_t at = err.find("dX= ");
    return at == std::string::npos ? 99999 : std::atoi(err.c_str() + at + 4);
  };
  EXPECT_EQ(dialogDx(behind.out), dialogDx(nearest.out) - 10);
  EXPECT_EQ(dialogDx(keep.err), -5);
  EXPECT_TRUE(Has(keep.err, "6 px up"));
}

TEST_F(AutoBatchTest, RigFitsOneCorrectionAndNamesThePairThatDisagrees) {
  ASSERT_GT(SampleEye(true).width, 0);
  WritePair("in/a", 0.8, 1.006, 5);
  WritePair("in/b", 0.8, 1.006, 5);
  WritePair("in/c", 0.8, 1.006, 5);
  WritePair("in/d", -1.2, 0.99, -9);
  const BatchRun run = Batch({"--auto=rig", "--dir", Path("in"), Path("out")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Has(run.err, "auto=rig: one correction for 4 pairs: "));
  EXPECT_TRUE(Has(run.err, "d: auto: warning: this pair disagrees with the "
                           "rig's correction"));
  for (const char *name : {"a", "b", "c"})
    EXPECT_FALSE(Has(run.err, std::string(name) + ": auto: warning"));
  EXPECT_TRUE(Has(run.err, "4 made (0 not aligned), 0 failed"));
}

} // namespace
