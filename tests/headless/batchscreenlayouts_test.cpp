// tandem-batch's layouts for screens: each read back by Pillow, pixel for
// pixel against its definition, with --swap, --brightness and a shift; with
// --auto, cropped alike; against FFmpeg's stereo3d where it makes the same
// picture; and the usage errors the writers and the glasses give.

#include "batch/formats/picturereader.h"
#include "tests/support/batchfoldertest.h"
#include "tests/support/drawneye.h"
#include "tests/support/layoutdefinition.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kSamples = LUMIVEX_SOURCE_DIR "/samples/";

class BatchScreenLayoutsTest : public BatchFolderTest {
protected:
  // The eyes drawn as LEFT and RIGHT TGA files, width x height.
  void WriteEyes(int width, int height) {
    for (const bool leftEye : {true, false}) {
      TgaFixture eye;
      eye.width = width;
      eye.height = height;
      eye.descriptor = leftEye ? 0 : 0x20;
      eye.color = [=](int x, int y) {
        return EyeColour(leftEye, width, height, x, y);
      };
      Write(leftEye ? "l.tga" : "r.tga", eye);
    }
  }

  // The picture as Pillow reads it.
  Pixels Pillow(const std::string &picture) const {
    const std::string raw = Path("pillow.raw");
    const std::string command =
        "/usr/bin/python3 -c \"import sys; from PIL import Image; "
        "im = Image.open(sys.argv[1]).convert('RGB'); "
        "open(sys.argv[2], 'wb').write(b'%d %d ' % im.size + im.tobytes())\" "
        "'" +
        picture + "' '" + raw + "'";
    Pixels read;
    if (std::system(command.c_str()) != 0)
      return read;
    const std::string bytes = ReadBytes(raw);
    fs::remove(raw);
    const std::size_t space = bytes.find(' ');
    const std::size_t start = bytes.find(' ', space + 1) + 1;
    read.width = std::stoi(bytes.substr(0, space));
    read.height = std::stoi(bytes.substr(space + 1));
    for (std::size_t i = start; i + 2 < bytes.size(); i += 3)
      read.at.push_back({static_cast<unsigned char>(bytes[i + 2]),
                         static_cast<unsigned char>(bytes[i + 1]),
                         static_cast<unsigned char>(bytes[i])});
    return read;
  }

  // The picture as the tool's own reader reads it.
  static Pixels Ours(const std::string &picture) {
    DecodedPicture decoded;
    Pixels read;
    if (!ReadPictureFile(picture, decoded).Ok())
      return read;
    read.width = decoded.width;
    read.height = decoded.height;
    for (int y = 0; y < decoded.height; ++y)
      for (int x = 0; x < decoded.width; ++x) {
        const std::uint8_t *p = decoded.Row(y) + 3 * x;
        read.at.push_back({p[0], p[1], p[2]});
      }
    return read;
  }

  // Runs the tool, which must succeed.
  void Made(std::vector<std::string> args) {
    const BatchRun run = Batch(args);
    ASSERT_EQ(run.status, 0) << run.err;
  }
};

testing::AssertionResult
Follows(const Pixels &made, const LayoutDefinition &want, StereoLayout layout) {
  if (made.width != want.Columns(layout) || made.height != want.Rows(layout))
    return testing::AssertionFailure()
           << made.width << " x " << made.height << " instead of "
           << want.Columns(layout) << " x " << want.Rows(layout);
  for (int y = 0; y < made.height; ++y)
    for (int x = 0; x < made.width; ++x)
      if (const Bgr p = made.At(x, y), q = want.At(layout, x, y); p != q)
        return testing::AssertionFailure()
               << "(" << x << ", " << y << "): " << p.b << " " << p.g << " "
               << p.r << " instead of " << q.b << " " << q.g << " " << q.r;
  return testing::AssertionSuccess();
}

TEST_F(BatchScreenLayoutsTest, EachLayoutReadBackFollowsItsDefinition) {
  const struct { int width, height; } sizes[] = {{6, 5}, {7, 5}, {6, 7}};
  const struct {
    std::vector<std::string> options;
    bool swap;
    int dx, dy, brightness;
  } settings[] = {
      {{}, false, 0, 0, 0},
      {{"--swap"}, true, 0, 0, 0},
      {{"--brightness", "30", "--dx", "2", "--dy", "-1"}, false, 2, -1, 30},
      {{"--swap", "--brightness=-50", "--dx=-3", "--dy=2"}, true, -3, 2, -50},
  };
  for (const auto &size : sizes) {
    WriteEyes(size.width, size.height);
    const auto eye = [&](bool leftEye) -> LayoutDefinition::Eye {
      return [=](int x, int y) {
        return AsBgr(EyeColour(leftEye, size.width, size.height, x, y));
      };
    };
    for (const auto &s : settings)
      for (const StereoLayout layout : kScreenLayouts) {
        std::string shown = StereoLayoutName(layout);
        for (const std::string &option : s.options)
          shown += " " + option;
        SCOPED_TRACE(shown + " on " + std::to_string(size.width) + " x " +
                     std::to_string(size.height));
        // With --swap, LEFT holds the right eye.
        const LayoutDefinition want(eye(!s.swap), eye(s.swap), size.width,
                                    size.height, s.dx, s.dy, std::nullopt,
                                    s.brightness);
        for (const char *out : {"o.png", "o.tga"}) {
          std::vector<std::string> args = s.options;
          args.insert(args.end(), {"--layout", StereoLayoutName(layout),
                                   Path("l.tga"), Path("r.tga"), Path(out)});
          Made(args);
        }
        EXPECT_TRUE(Follows(Pillow(Path("o.png")), want, layout));
        EXPECT_TRUE(Follows(Ours(Path("o.tga")), want, layout));
      }
  }
}

// Every layout goes to every format: a named file of each, the standard
// output and the files --dir makes, the size the layout gives.
TEST_F(BatchScreenLayoutsTest, EveryLayoutIsWrittenInEveryFormat) {
  WriteEyes(7, 5);
  fs::create_directories(Path("in"));
  fs::copy_file(Path("l.tga"), Path("in/p_L.tga"));
  fs::copy_file(Path("r.tga"), Path("in/p_R.tga"));
  const auto eye = [](bool leftEye) -> LayoutDefinition::Eye {
    return [=](int x, int y) { return AsBgr(EyeColour(leftEye, 7, 5, x, y)); };
  };
  const LayoutDefinition want(eye(true), eye(false), 7, 5, 1, 0, std::nullopt,
                              0);
  for (const StereoLayout layout : kScreenLayouts) {
    const std::string name = StereoLayoutName(layout);
    SCOPED_TRACE(name);
    const std::vector<std::string> options = {"--layout", name, "--dx", "1"};
    const auto with = [&](std::vector<std::string> args) {
      args.insert(args.begin(), options.begin(), options.end());
      return args;
    };
    Made(with({Path("l.tga"), Path("r.tga"), Path("o.jpg")}));
    const BatchRun piped =
        Batch(with({"--format", "png", Path("l.tga"), Path("r.tga"), "-"}));
    ASSERT_EQ(piped.status, 0) << piped.err;
    ASSERT_TRUE(WriteBytes(Path("piped.png"), piped.out));
    Made(with({"--format", "jpeg", "--dir", Path("in"), Path("out")}));
    EXPECT_TRUE(Follows(Pillow(Path("piped.png")), want, layout));
    for (const char *jpeg : {"o.jpg", "out/p_3D.jpg"}) {
      const Pixels read = Pillow(Path(jpeg));
      EXPECT_EQ(read.width, want.Columns(layout)) << jpeg;
      EXPECT_EQ(read.height, want.Rows(layout)) << jpeg;
    }
  }
}

// With --auto, the left eye turned back and every layout cropped to the
// same rectangle where both eyes have data: each is made of the two parts
// that side by side shows.
TEST_F(BatchScreenLayoutsTest, AutoCropsEveryLayoutAlike) {
  const std::string turned = Path("turned_R.png");
  ASSERT_EQ(std::system(("convert '" + kSamples +
                         "aloe_R.jpg' -virtual-pixel edge -distort SRT 1.5 "
                         "-roll +0+9 '" +
                         turned + "'")
                            .c_str()),
            0);
  const auto made = [&](const std::string &layout) {
    // A method is given to the anaglyph only: the other layouts keep each
    // eye's own colours and refuse one.
    std::vector<std::string> args{"--auto", "--layout", layout};
    if (layout == "anaglyph")
      args.insert(args.end(), {"--method", "color"});
    args.insert(args.end(),
                {kSamples + "aloe_L.jpg", turned, Path(layout + ".png")});
    const BatchRun run = Batch(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.err, "cropped to")) << layout;
    return Ours(Path(layout + ".png"));
  };
  const Pixels sbs = made("sbs");
  ASSERT_GT(sbs.width, 0);
  const int w = sbs.width / 2;
  const int h = sbs.height;
  ASSERT_LT(h, 554);
  const auto part = [&](bool leftEye, int x, int y) {
    return sbs.At(leftEye ? x : w + x, y);
  };
  const LayoutDefinition want([&](int x, int y) { return part(true, x, y); },
                              [&](int x, int y) { return part(false, x, y); },
                              w, h, 0, 0, std::nullopt, 0);
  for (const StereoLayout layout : kScreenLayouts) {
    SCOPED_TRACE(StereoLayoutName(layout));
    EXPECT_TRUE(Follows(made(StereoLayoutName(layout)), want, layout));
  }
  // The anaglyph of the same crop: red from the left part, green and blue
  // from the right.
  const Pixels anaglyph = made("anaglyph");
  ASSERT_EQ(anaglyph.width, w);
  ASSERT_EQ(anaglyph.height, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(
          anaglyph.At(x, y),
          (Bgr{part(false, x, y).b, part(false, x, y).g, part(true, x, y).r}))
          << x << ", " << y;
}

// A half of one pixel holds nothing: the tool says so and writes nothing.
TEST_F(BatchScreenLayoutsTest, TooLittleToHalveIsRefused) {
  WriteEyes(6, 5);
  const struct {
    const char *layout;
    const char *shift;
    const char *side;
  } cases[] = {{"sbs-half", "--dx=5", "wide"},
               {"over-under-half", "--dy=-4", "high"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.layout);
    const BatchRun run = Batch({"--layout", c.layout, c.shift, Path("l.tga"),
                                Path("r.tga"), Path("o.png")});
    EXPECT_EQ(run.status, 9) << run.err;
    EXPECT_TRUE(Has(run.err, Path("o.png") + ": the overlap is one pixel " +
                                 c.side + ", too little to halve"));
    EXPECT_FALSE(fs::exists(Path("o.png")));
  }
}

// Side by side, cross-eyed and over-under are FFmpeg's sbsl, sbsr and abl
// pixel for pixel; its row- and column-interleaved pictures hold both eyes
// whole, ours the left eye's even rows or columns and the right eye's odd
// ones, which are those of FFmpeg's at the same places.
TEST_F(BatchScreenLayoutsTest, FullLayoutsAreThoseOfFfmpegsStereo3d) {
  if (std::system("command -v ffmpeg > /dev/null") != 0)
    GTEST_SKIP() << "ffmpeg is not installed (apt-get install ffmpeg)";
  WriteEyes(7, 5);
  const struct {
    const char *layout;
    const char *mode;
    // Where our (x, y) is in FFmpeg's picture.
    int (*column)(int x);
    int (*row)(int y);
  } cases[] = {
      {"sbs", "sbsl", [](int x) { return x; }, [](int y) { return y; }},
      {"cross", "sbsr", [](int x) { return x; }, [](int y) { return y; }},
      {"over-under", "abl", [](int x) { return x; }, [](int y) { return y; }},
      {"rows", "irl", [](int x) { return x; },
       [](int y) { return 2 * y + y % 2; }},
      {"columns", "icl", [](int x) { return 2 * x + x % 2; },
       [](int y) { return y; }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.layout);
    Made({"--layout", c.layout, Path("l.tga"), Path("r.tga"), Path("o.png")});
    const std::string theirs = Path(std::string(c.mode) + ".png");
    const std::string command =
        "ffmpeg -v error -nostdin -y -i '" + Path("l.tga") + "' -i '" +
        Path("r.tga") +
        "' -filter_complex '[0:v]format=rgb24[l];[1:v]format=rgb24[r];"
        "[l][r]hstack=inputs=2,stereo3d=in=sbsl:out=" +
        c.mode + "' -frames:v 1 '" + theirs + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const Pixels ours = Pillow(Path("o.png"));
    const Pixels ffmpeg = Pillow(theirs);
    ASSERT_GT(ours.width, 0);
    for (int y = 0; y < ours.height; ++y)
      for (int x = 0; x < ours.width; ++x)
        ASSERT_EQ(ours.At(x, y), ffmpeg.At(c.column(x), c.row(y)))
            << x << ", " << y;
  }
}

// What the writers cannot hold or the glasses have no rows for is a usage
// error that names it, found before any file is read: the pictures named
// here do not exist.
TEST_F(BatchScreenLayoutsTest, ConflictsAreUsageErrorsBeforeAnyFileIsRead) {
  const std::string missing = Path("missing.tga");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--glasses", "green-magenta", "--method", "optimized", missing, missing,
        Path("o.png")},
       "--method optimized is made for red-cyan glasses only, not for "
       "--glasses green-magenta"},
      {{"--glasses=amber-blue", "--method=optimized", "--dir", Path("in"),
        Path("out")},
       "--method optimized is made for red-cyan glasses only, not for "
       "--glasses amber-blue"},
      {{"--layout", "diagonal", missing, missing, Path("o.png")},
       "--layout: not anaglyph, sbs, cross, over-under, sbs-half, "
       "over-under-half, rows, columns or wiggle: 'diagonal'"},
      {{"--glasses", "red", missing, missing, Path("o.png")},
       "--glasses: not red-cyan, green-magenta or amber-blue: 'red'"},
      {{"--glasses"}, "--glasses needs a value"},
      {{"--format", "bmp", "--dir", Path("in"), Path("out")},
       "--format: not tga, png, jpeg, mpo, jps, webp or gif: 'bmp'"},
      {{missing, missing, Path("o.bmp")},
       "not a .tga, .png, .jpg, .jpeg, .mpo, .jps, .webp or .gif name"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    const BatchRun run = Batch(c.args);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_TRUE(Has(run.err, "tandem-batch: "));
    EXPECT_TRUE(Has(run.err, c.message));
    EXPECT_TRUE(Has(run.err, "Try 'tandem-batch --help'"));
    EXPECT_FALSE(fs::exists(Path("o.png")));
    EXPECT_FALSE(fs::exists(Path("out")));
  }
}

// The other glasses from the command line: amber over the left eye, blue
// over the right.
TEST_F(BatchScreenLayoutsTest, GlassesTakeEachChannelFromItsEye) {
  WriteEyes(6, 5);
  Made({"--glasses", "amber-blue", "--method", "color", "--dx", "1",
        Path("l.tga"), Path("r.tga"), Path("o.png")});
  const Pixels made = Pillow(Path("o.png"));
  ASSERT_EQ(made.width, 5);
  ASSERT_EQ(made.height, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      const Bgr left = AsBgr(EyeColour(true, 6, 5, x, y));
      const Bgr right = AsBgr(EyeColour(false, 6, 5, x + 1, y));
      EXPECT_EQ(made.At(x, y), (Bgr{right.b, left.g, left.r}))
          << x << ", " << y;
    }
}

} // namespace
