// tandem-batch --auto as a user runs it: the crop that keeps only pixels
// both eyes have, the shift it prints, the window and rig options, and one
// correction for a fixed rig's folder.

#include "tests/align/stereoeye.h"
#include "tests/support/batchfoldertest.h"
#include "tests/support/pythonjson.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// Runs the batch program on a sample stereo pair whose left eye has been turned, scaled or moved
// by known amounts, then checks its exit status, its printed text and its pictures. SampleEye
// hands out the two eyes, WritePair warps and crops them into files through Fixture, and Batch
// gives back the status with what went to standard output and standard error. Tests first assert
// that the left sample has a width, as the crop and the warp work from its size.
const StereoEye &SampleEye(bool left) {
  // The right eye is at index 0 and the left at 1. Being static, the eyes are read on the first
  // call and stay until the program ends, so the references handed out remain valid.
  static const StereoEye eyes[2] = {
      ReadTgaEye(LUMIVEX_SOURCE_DIR "/samples/aloe_R.tga"),
      ReadTgaEye(LUMIVEX_SOURCE_DIR "/samples/aloe_L.tga")};
  return eyes[left ? 1 : 0];
}

// The eye cut by `margin` pixels on every side, so that a warp made before
// the cut leaves no empty border in it, as in a real second shot.
TgaFixture Fixture(const StereoEye &eye, int margin) {
  TgaFixture fixture;
  // A margin of 40 takes 80 off the width and the height, so an eye must be larger than twice the
  // margin.
  fixture.width = eye.width - 2 * margin;
  fixture.height = eye.height - 2 * margin;
  // Bit 5 of a TGA descriptor puts the top row first, which matches y counting downwards in the
  // colour function.
  fixture.descriptor = 0x20;
  // The eye is held by reference, so it must outlive the fixture. With a margin of 40, pixel (0,
  // 0) reads (40, 40) of the eye; its bytes lie blue, green, red and are packed as 0xRRGGBB.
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
    // Only the left eye is warped, and both are cut by the same margin, so the figures given here
    // are the whole misalignment added to the pair.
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
      // A pixel counts as empty when all three channels are 0, so true black in the left picture
      // would be counted too.
      empty += (l[0] | l[1] | l[2]) == 0;
    }
  EXPECT_EQ(empty, 0);
}

TEST_F(AutoBatchTest, ThePrintedShiftMakesTheSameAnaglyph) {
  ASSERT_GT(SampleEye(true).width, 0);
  // No turn and no scaling here: a shift alone can repeat the correction only when there is
  // nothing else to correct.
  WritePair("moved", 0, 1, 6);
  const BatchRun automatic = Batch(
      {"--auto", Path("moved_L.tga"), Path("moved_R.tga"), Path("auto.tga")});
  ASSERT_EQ(automatic.status, 0) << automatic.err;
  const std::size_t at = automatic.err.find("(--dx ");
  ASSERT_NE(at, std::string::npos) << automatic.err;
  char *end = nullptr;
  // The 6 skips the length of "(--dx "; strtol then stops at the first character after the number.
  const long dx = std::strtol(automatic.err.c_str() + at + 6, &end, 10);
  // The search starts at the --dx already found, so both numbers come from the same message.
  const std::size_t dyAt = automatic.err.find("--dy ", at);
  ASSERT_NE(dyAt, std::string::npos);
  const long dy = std::strtol(automatic.err.c_str() + dyAt + 5, nullptr, 10);
  // The left eye was moved 6 px down, so the correction is 6 px up, which is negative.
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
  // Refused are --window without --auto or with its vertical mode, the window values "far" and
  // "60%", --dx beside a plain --auto, rig mode given a single pair, and an unknown mode. The run
  // with --window keep below shows where --dx may join --auto.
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
    // The message reads args[1] and args[2], so a row needs at least three entries.
    EXPECT_EQ(run.status, 2) << args[1] << " " << args[2];
  }
  const BatchRun nearest = Batch({"--auto-only", l, r});
  const BatchRun behind = Batch({"--auto-only", "--window", "10", l, r});
  const BatchRun keep =
      Batch({"--auto", "--window", "keep", "--dx", "-5", l, r, Path("k.tga")});
  ASSERT_EQ(nearest.status, 0) << nearest.err;
  ASSERT_EQ(behind.status, 0) << behind.err;
  ASSERT_EQ(keep.status, 0) << keep.err;
  // A missing figure gives 99999, which cannot pass unnoticed: if both reports lacked it, 99999
  // would be compared with 99989.
  const auto dialogDx = [](const std::string &err) {
    const std::size_t at = err.find("dX= ");
    return at == std::string::npos ? 99999 : std::atoi(err.c_str() + at + 4);
  };
  // --auto-only reports on standard output, while the runs that make a picture report on standard
  // error.
  EXPECT_EQ(dialogDx(behind.out), dialogDx(nearest.out) - 10);
  EXPECT_EQ(dialogDx(keep.err), -5);
  EXPECT_TRUE(Has(keep.err, "6 px up"));
}

TEST_F(AutoBatchTest, RigFitsOneCorrectionAndNamesThePairThatDisagrees) {
  ASSERT_GT(SampleEye(true).width, 0);
  WritePair("in/a", 0.8, 1.006, 5);
  WritePair("in/b", 0.8, 1.006, 5);
  WritePair("in/c", 0.8, 1.006, 5);
  // The fourth pair turns the other way and moves up instead of down, so no single correction
  // suits all four.
  WritePair("in/d", -1.2, 0.99, -9);
  const BatchRun run = Batch({"--auto=rig", "--dir", Path("in"), Path("out")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Has(run.err, "auto=rig: one correction for 4 pairs: "));
  EXPECT_TRUE(Has(run.err, "d: auto: warning: this pair disagrees with the "
                           "rig's correction"));
  for (const char *name : {"a", "b", "c"})
    EXPECT_FALSE(Has(run.err, std::string(name) + ": auto: warning"));
  // Disagreeing is a warning, not a failure: pair d is still made and counted.
  EXPECT_TRUE(Has(run.err, "4 made (0 not aligned), 0 failed"));
}

// The JSON report gives the figures the words give, and every one of them.
TEST_F(AutoBatchTest, JsonGivesTheFiguresOfTheAlignment) {
  ASSERT_GT(SampleEye(true).width, 0);
  WritePair("turned", 1.5, 1.012, 4);
  const std::string l = Path("turned_L.tga");
  const std::string r = Path("turned_R.tga");
  const BatchRun words = Batch({"--auto", l, r, Path("words.tga")});
  ASSERT_EQ(words.status, 0) << words.err;
  const BatchRun json =
      Batch({"--report", "json", "--auto", l, r, Path("json.tga")});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_TRUE(ReadBytes(Path("words.tga")) == ReadBytes(Path("json.tga")));
  WriteBytes(Path("report.jsonl"), json.out);
  const std::string read = PythonOnJsonLines(
      folder, Path("report.jsonl"),
      "p = lines[0]\n"
      "a = p['alignment']\n"
      "c = a['crop']\n"
      "print('--dx %d --dy %d; dX= %d dY= %d' % (p['dx'], p['dy'], "
      "a['dialog_dx'], a['dialog_dy']))\n"
      "print('rotated %.1f' % a['warp']['rotation_degrees'])\n"
      "print('scaled %.1f' % (100 * a['warp']['scale']))\n"
      "print('%d matches, %.1f px left' % (a['confidence']['matches_used'], "
      "a['confidence']['residual_px']))\n"
      "print('cropped to %d x %d at %d,%d' % (c['width'], c['height'], "
      "c['x'], c['y']))\n"
      "print(a['aligned'], a['warped'], a['confidence']['matches_tried'] >= "
      "a['confidence']['matches_used'] > 0, 0 < p['seconds']['align'] <= "
      "p['seconds']['total'], p['report'][0][:5])\n");
  // Starting at size - 2 passes over the final newline, so this finds the one before the last
  // line: in "a\nb\n" it is index 1. Empty output finds none and stops at the assertion.
  const std::size_t end = read.rfind('\n', read.size() - 2);
  ASSERT_NE(end, std::string::npos) << read;
  // Each figure reads as the words put it.
  for (std::size_t at = 0; at < end; at = read.find('\n', at) + 1) {
    const std::string figure = read.substr(at, read.find('\n', at) - at);
    EXPECT_TRUE(Has(words.err, figure));
  }
  // The last line holds relations between figures, which the words do not print, so it is compared
  // apart.
  EXPECT_EQ(read.substr(end + 1), "True True True True auto:\n");
}

// The degree sign only where the locale's codeset has it.
TEST_F(AutoBatchTest, DegreesAreWrittenOutWhereTheLocaleIsNotUtf8) {
  ASSERT_GT(SampleEye(true).width, 0);
  WritePair("turned", 1.5, 1.012, 4);
  const char *before = std::getenv("LC_ALL");
  // The value is copied because setenv may invalidate the pointer from getenv; nullopt keeps unset
  // apart from set but empty.
  const std::optional<std::string> kept =
      before ? std::optional<std::string>(before) : std::nullopt;
  const struct {
    const char *locale;
    const char *degrees;
  } cases[] = {
      {"C", " deg, scaled"},
      {"POSIX", " deg, scaled"},
      {"C.UTF-8", "\xC2\xB0, scaled"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.locale);
    setenv("LC_ALL", c.locale, 1);
    const BatchRun run =
        Batch({"--auto-only", Path("turned_L.tga"), Path("turned_R.tga")});
    // EXPECT, not ASSERT, since an early return would leave LC_ALL changed for later tests.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, c.degrees));
    if (c.degrees[0] == ' ') {
      EXPECT_EQ(run.out.find("\xC2\xB0"), std::string::npos) << run.out;
    }
  }
  if (kept)
    setenv("LC_ALL", kept->c_str(), 1);
  else
    unsetenv("LC_ALL");
}

// The eyes --split writes, lined up as the options say, make in the window
// (or in tandem-batch with no shift) the anaglyph that the same options
// make of the pair itself.
TEST_F(AutoBatchTest, SplitEyesMakeTheAnaglyphWithoutAShift) {
  ASSERT_GT(SampleEye(true).width, 0);
  WritePair("turned", 1.5, 1.012, 4);
  const std::string l = Path("turned_L.tga");
  const std::string r = Path("turned_R.tga");
  const std::vector<std::string> cases[] = {
      {"--auto"},
      {"--auto=keystone"},
      {"--auto=vertical", "--dx", "-20"},
      {"--dx", "-20", "--dy", "3"},
      {"--swap", "--dx", "7"},
  };
  for (const auto &options : cases) {
    SCOPED_TRACE(options[0]);
    std::vector<std::string> split = {"--split"};
    split.insert(split.end(), options.begin(), options.end());
    split.insert(split.end(), {l, r, Path("eye_L.tga"), Path("eye_R.tga")});
    const BatchRun eyes = Batch(split);
    ASSERT_EQ(eyes.status, 0) << eyes.err;
    // No options are passed: shift, warp and swap must already be in the eyes written.
    ASSERT_EQ(Batch({Path("eye_L.tga"), Path("eye_R.tga"), Path("window.tga")})
                  .status,
              0);
    std::vector<std::string> whole = options;
    whole.insert(whole.end(), {l, r, Path("whole.tga")});
    const BatchRun made = Batch(whole);
    ASSERT_EQ(made.status, 0) << made.err;
    const StereoEye window = ReadTgaEye(Path("window.tga"));
    const StereoEye direct = ReadTgaEye(Path("whole.tga"));
    ASSERT_GT(direct.width, 0);
    EXPECT_EQ(window.width, direct.width);
    EXPECT_EQ(window.height, direct.height);
    EXPECT_TRUE(window.bgr == direct.bgr);
    // What the alignment did is told as for the anaglyph.
    if (options[0].rfind("--auto", 0) == 0) {
      // Finding "--auto" at position 0 is a prefix test, so the keystone and vertical modes are
      // included and the cases with only a given shift are not.
      EXPECT_TRUE(Has(eyes.err, "tandem-batch: auto: left moved"));
    }
  }
}

} // namespace
