// tandem-batch's wiggle, an animation of the two eyes lined up on the
// stereo window: read back by Pillow frame by frame, the frames against
// their definition (exactly in lossless WebP, within a tolerance where the
// format loses some), the loop, the frames' times, the in-betweens, --swap,
// --brightness and the shift; the crop --auto gives the other layouts; and
// the usage errors of its options and formats.

#include "tests/support/batchfoldertest.h"
#include "tests/support/drawneye.h"
#include "tests/support/layoutdefinition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kSamples = LUMIVEX_SOURCE_DIR "/samples/";

// An animation as Pillow reads it: its loop count (-1 when it has none),
// each frame's time in milliseconds and its pixels.
struct Animation {
  int loop = -1;
  std::vector<int> milliseconds;
  std::vector<Pixels> frames;
};

// A scene for formats that lose detail: smooth backgrounds of their own in
// each eye, and a white subject 8 x 6 at (20, 10) in the left eye, `disparity`
// columns further left in the right one.
std::uint32_t SceneColour(bool leftEye, int disparity, int x, int y) {
  const int subjectX = leftEye ? 20 : 20 - disparity;
  if (x >= subjectX && x < subjectX + 8 && y >= 10 && y < 16)
    return 0xFFFFFF;
  return leftEye ? static_cast<std::uint32_t>((60 + 3 * x) << 16 | 40 << 8 |
                                              (20 + 4 * y))
                 : static_cast<std::uint32_t>(30 << 16 | (50 + 3 * y) << 8 |
                                              (200 - 2 * x));
}

// The mean difference of the channels of two pictures of one size.
double MeanDifference(const Pixels &a, const Pixels &b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.at.size(); ++i)
    sum += std::abs(a.at[i].b - b.at[i].b) + std::abs(a.at[i].g - b.at[i].g) +
           std::abs(a.at[i].r - b.at[i].r);
  return sum / (3.0 * static_cast<double>(a.at.size()));
}

class BatchWiggleTest : public BatchFolderTest {
protected:
  // LEFT and RIGHT as TGA files of width x height, each pixel colour(left
  // eye, x, y).
  void WriteEyes(int width, int height,
                 const std::function<std::uint32_t(bool, int, int)> &colour) {
    for (const bool leftEye : {true, false}) {
      TgaFixture eye;
      eye.width = width;
      eye.height = height;
      eye.descriptor = leftEye ? 0 : 0x20;
      eye.color = [=](int x, int y) { return colour(leftEye, x, y); };
      Write(leftEye ? "l.tga" : "r.tga", eye);
    }
  }

  // The animation as Pillow reads it.
  Animation Pillow(const std::string &file) const {
    const std::string raw = Path("pillow.raw");
    const std::string command =
        "/usr/bin/python3 -c \"import sys; from PIL import Image\n"
        "im = Image.open(sys.argv[1]); out = open(sys.argv[2], 'wb')\n"
        "out.write(b'%d %d\\n' % (im.n_frames, im.info.get('loop', -1)))\n"
        "for i in range(im.n_frames):\n"
        "  im.seek(i); im.load(); rgb = im.convert('RGB')\n"
        "  out.write(b'%d %d %d\\n' % ((im.info.get('duration', 0),) + "
        "rgb.size))\n"
        "  out.write(rgb.tobytes())\n\" '" +
        file + "' '" + raw + "'";
    Animation read;
    if (std::system(command.c_str()) != 0)
      return read;
    std::istringstream in(ReadBytes(raw));
    fs::remove(raw);
    int count = 0;
    in >> count >> read.loop;
    for (int i = 0; i < count; ++i) {
      int milliseconds = 0;
      Pixels frame;
      in >> milliseconds >> frame.width >> frame.height;
      in.get();
      std::string bytes(3 * std::size_t(frame.width) * frame.height, '\0');
      in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      for (std::size_t at = 0; at + 2 < bytes.size(); at += 3)
        frame.at.push_back({static_cast<unsigned char>(bytes[at + 2]),
                            static_cast<unsigned char>(bytes[at + 1]),
                            static_cast<unsigned char>(bytes[at])});
      read.milliseconds.push_back(milliseconds);
      read.frames.push_back(std::move(frame));
    }
    return read;
  }

  // Runs the tool, which must succeed.
  void Made(std::vector<std::string> args) {
    const BatchRun run = Batch(args);
    ASSERT_EQ(run.status, 0) << run.err;
  }
};

// The distinct frames of a wiggle of `count`, in the order it shows them:
// forth and back.
std::vector<int> Shown(int count) {
  std::vector<int> order;
  for (int k = 0; k < count; ++k)
    order.push_back(k);
  for (int k = count - 2; k > 0; --k)
    order.push_back(k);
  return order;
}

testing::AssertionResult
Follows(const Pixels &made, const LayoutDefinition &want, int k, int count) {
  if (made.width != want.Columns(StereoLayout::kWiggle) ||
      made.height != want.Rows(StereoLayout::kWiggle))
    return testing::AssertionFailure()
           << made.width << " x " << made.height << " instead of "
           << want.Columns(StereoLayout::kWiggle) << " x "
           << want.Rows(StereoLayout::kWiggle);
  for (int y = 0; y < made.height; ++y)
    for (int x = 0; x < made.width; ++x)
      if (const Bgr p = made.At(x, y), q = want.WiggleFrame(k, count, x, y);
          p != q)
        return testing::AssertionFailure()
               << "(" << x << ", " << y << "): " << p.b << " " << p.g << " "
               << p.r << " instead of " << q.b << " " << q.g << " " << q.r;
  return testing::AssertionSuccess();
}

// Lossless WebP holds every frame exactly: the left eye's part, the
// in-betweens cut at the shares of the shift, the right eye's part, and back,
// looping for ever at the frames' time.
TEST_F(BatchWiggleTest, LosslessFramesFollowTheirDefinition) {
  constexpr int kWidth = 9;
  constexpr int kHeight = 6;
  WriteEyes(kWidth, kHeight, [](bool leftEye, int x, int y) {
    return EyeColour(leftEye, kWidth, kHeight, x, y);
  });
  const auto eye = [](bool leftEye) -> LayoutDefinition::Eye {
    return [=](int x, int y) {
      return AsBgr(EyeColour(leftEye, kWidth, kHeight, x, y));
    };
  };
  const struct {
    std::vector<std::string> options;
    bool swap;
    int dx, dy, brightness, count, milliseconds;
  } cases[] = {
      {{}, false, 0, 0, 0, 2, 143},
      {{"--swap", "--fps", "2.5"}, true, 0, 0, 0, 2, 400},
      {{"--dx", "3", "--dy", "-2", "--frames", "3"}, false, 3, -2, 0, 3, 143},
      {{"--brightness", "30", "--dx=-5", "--dy=1", "--frames=4", "--fps=10"},
       false,
       -5,
       1,
       30,
       4,
       100},
      {{"--swap", "--brightness=-50", "--dx", "4", "--frames", "6", "--fps",
        "7.5"},
       true,
       4,
       0,
       -50,
       6,
       133},
  };
  for (const auto &c : cases) {
    std::string shown;
    for (const std::string &option : c.options)
      shown += option + " ";
    SCOPED_TRACE(shown);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--layout", "wiggle", "--lossless", Path("l.tga"),
                             Path("r.tga"), Path("o.webp")});
    Made(args);
    // With --swap, LEFT holds the right eye.
    const LayoutDefinition want(eye(!c.swap), eye(c.swap), kWidth, kHeight,
                                c.dx, c.dy, std::nullopt, c.brightness);
    const Animation read = Pillow(Path("o.webp"));
    const std::vector<int> order = Shown(c.count);
    ASSERT_EQ(read.frames.size(), order.size());
    EXPECT_EQ(read.loop, 0);
    for (std::size_t i = 0; i < order.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      EXPECT_EQ(read.milliseconds[i], c.milliseconds);
      EXPECT_TRUE(Follows(read.frames[i], want, order[i], c.count));
    }
  }
}

// With the shift of the subject's disparity, it stands still: at the same
// place in the left eye's frame and the right's, even where the format
// loses detail; each in-between is the nearer eye moved by its share of the
// shift, and the frames are not the same picture.
TEST_F(BatchWiggleTest, TheSubjectAtTheWindowStaysStill) {
  constexpr int kDisparity = 6;
  WriteEyes(48, 30, [](bool leftEye, int x, int y) {
    return SceneColour(leftEye, kDisparity, x, y);
  });
  const auto eye = [](bool leftEye) -> LayoutDefinition::Eye {
    return [=](int x, int y) {
      return AsBgr(SceneColour(leftEye, kDisparity, x, y));
    };
  };
  const LayoutDefinition want(eye(true), eye(false), 48, 30, -kDisparity, 0,
                              std::nullopt, 0);
  for (const char *out : {"o.webp", "o.gif"}) {
    SCOPED_TRACE(out);
    Made({"--layout", "wiggle", "--frames", "3", "--dx",
          std::to_string(-kDisparity), Path("l.tga"), Path("r.tga"),
          Path(out)});
    const Animation read = Pillow(Path(out));
    ASSERT_EQ(read.frames.size(), 4u);
    const Pixels &left = read.frames[0];
    const Pixels &right = read.frames[2];
    ASSERT_EQ(left.width, 48 - kDisparity);
    // The subject at (20 - 6, 10) in both, its inside white, the scene
    // about it not.
    for (const Pixels *frame : {&left, &right}) {
      const Bgr inside = frame->At(14 + 4, 13);
      EXPECT_GT(inside.b + inside.g + inside.r, 3 * 230);
    }
    // Each frame is near its definition, and further from the others'.
    std::vector<Pixels> exact(3, left);
    for (int k = 0; k < 3; ++k)
      for (int y = 0; y < left.height; ++y)
        for (int x = 0; x < left.width; ++x)
          exact[k].at[std::size_t(y) * left.width + x] =
              want.WiggleFrame(k, 3, x, y);
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE("frame " + std::to_string(k));
      const double near = MeanDifference(read.frames[k], exact[k]);
      EXPECT_LT(near, 6);
      for (int other = 0; other < 3; ++other)
        if (other != k) {
          EXPECT_LT(2 * near, MeanDifference(read.frames[k], exact[other]))
              << other;
        }
    }
    // The in-between, from the left eye, moved 3 columns to the right: the
    // subject's left edge at 17.
    const Bgr moved = read.frames[1].At(17 + 1, 13);
    EXPECT_GT(moved.b + moved.g + moved.r, 3 * 230);
    const Bgr before = read.frames[1].At(15, 13);
    EXPECT_LT(before.b + before.g + before.r, 3 * 200);
  }
}

// A GIF file's frames are of one palette, dithered: near their definition,
// each shown for its time in hundredths of a second, looping for ever.
TEST_F(BatchWiggleTest, GifFramesAreNearTheirDefinitionInHundredths) {
  WriteEyes(40, 24, [](bool leftEye, int x, int y) {
    return SceneColour(leftEye, 4, x, y);
  });
  const auto eye = [](bool leftEye) -> LayoutDefinition::Eye {
    return [=](int x, int y) { return AsBgr(SceneColour(leftEye, 4, x, y)); };
  };
  const struct {
    std::vector<std::string> options;
    bool swap;
    int dx, count, milliseconds;
  } cases[] = {
      // 1 / 7 s is 14.3 hundredths; 1 / 7.5 s, 13.3; 1 / 2.5 s, 40.
      {{}, false, 0, 2, 140},
      {{"--swap", "--fps", "7.5", "--dx", "-4"}, true, -4, 2, 130},
      {{"--frames", "4", "--fps", "2.5", "--dx", "3"}, false, 3, 4, 400},
      {{"--frames=5", "--fps=50", "--dx=-2"}, false, -2, 5, 20},
  };
  for (const auto &c : cases) {
    std::string shown;
    for (const std::string &option : c.options)
      shown += option + " ";
    SCOPED_TRACE(shown);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--layout", "wiggle", Path("l.tga"), Path("r.tga"),
                             Path("o.gif")});
    Made(args);
    const LayoutDefinition want(eye(!c.swap), eye(c.swap), 40, 24, c.dx, 0,
                                std::nullopt, 0);
    const Animation read = Pillow(Path("o.gif"));
    const std::vector<int> order = Shown(c.count);
    ASSERT_EQ(read.frames.size(), order.size());
    EXPECT_EQ(read.loop, 0);
    for (std::size_t i = 0; i < order.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      EXPECT_EQ(read.milliseconds[i], c.milliseconds);
      const Pixels &frame = read.frames[i];
      ASSERT_EQ(frame.width, 40 - std::abs(c.dx));
      Pixels exact = frame;
      for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
          exact.at[std::size_t(y) * frame.width + x] =
              want.WiggleFrame(order[i], c.count, x, y);
      EXPECT_LT(MeanDifference(frame, exact), 4);
    }
  }
}

// --auto lines the wiggle up as it does the other layouts: its first and
// last frames of the way are the two halves of side by side.
TEST_F(BatchWiggleTest, AutoLinesUpAndCropsAsSideBySideDoes) {
  const std::string turned = Path("turned_R.png");
  ASSERT_EQ(std::system(("convert '" + kSamples +
                         "aloe_R.jpg' -virtual-pixel edge -distort SRT 1.5 "
                         "-roll +0+9 '" +
                         turned + "'")
                            .c_str()),
            0);
  for (const char *window : {"nearest", "12"}) {
    SCOPED_TRACE(window);
    Made({"--auto", "--window", window, "--layout", "sbs",
          kSamples + "aloe_L.jpg", turned, Path("sbs.png")});
    Made({"--auto", "--window", window, "--layout", "wiggle", "--lossless",
          kSamples + "aloe_L.jpg", turned, Path("wiggle.webp")});
    const Animation sbs = Pillow(Path("sbs.png"));
    const Animation wiggle = Pillow(Path("wiggle.webp"));
    ASSERT_EQ(sbs.frames.size(), 1u);
    ASSERT_EQ(wiggle.frames.size(), 2u);
    const Pixels &pair = sbs.frames[0];
    const int w = pair.width / 2;
    for (int side = 0; side < 2; ++side) {
      const Pixels &frame = wiggle.frames[side];
      ASSERT_EQ(frame.width, w);
      ASSERT_EQ(frame.height, pair.height);
      for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < w; ++x)
          ASSERT_EQ(frame.At(x, y), pair.At(side * w + x, y))
              << side << ": " << x << ", " << y;
    }
  }
}

// --dir with --format webp or gif makes NAME_3D.webp or .gif; OUT - writes
// the animation to the standard output.
TEST_F(BatchWiggleTest, DirMakesAnAnimationOfEachPair) {
  WriteEyes(9, 6, [](bool leftEye, int x, int y) {
    return EyeColour(leftEye, 9, 6, x, y);
  });
  fs::create_directories(Path("in"));
  fs::copy_file(Path("l.tga"), Path("in/p_L.tga"));
  fs::copy_file(Path("r.tga"), Path("in/p_R.tga"));
  for (const char *format : {"webp", "gif"}) {
    SCOPED_TRACE(format);
    Made({"--layout", "wiggle", "--format", format, "--dir", Path("in"),
          Path("out")});
    const Animation read = Pillow(Path("out/p_3D." + std::string(format)));
    EXPECT_EQ(read.frames.size(), 2u);
    EXPECT_EQ(read.loop, 0);
    const BatchRun piped = Batch({"--layout", "wiggle", "--format", format,
                                  Path("l.tga"), Path("r.tga"), "-"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    const std::string pipedFile = Path("piped." + std::string(format));
    ASSERT_TRUE(WriteBytes(pipedFile, piped.out));
    EXPECT_EQ(Pillow(pipedFile).frames.size(), 2u);
  }
}

// A wiggle wider than a WebP file holds is refused before any picture is
// decoded, with the size and the limit; one as wide as it holds is made,
// and GIF holds the wider one.
TEST_F(BatchWiggleTest, SidesPastTheFormatsLimitAreRefused) {
  WriteEyes(16390, 2, [](bool leftEye, int x, int) {
    return SceneColour(leftEye, 0, x % 40, 0);
  });
  const BatchRun run = Batch({"--layout", "wiggle", "--dx", "-2", Path("l.tga"),
                              Path("r.tga"), Path("o.webp")});
  EXPECT_EQ(run.status, 9) << run.err;
  EXPECT_TRUE(Has(run.err, Path("o.webp") +
                               ": the picture would be 16388 x 2 pixels, more "
                               "than a WebP file holds (16383 a side)"));
  EXPECT_FALSE(fs::exists(Path("o.webp")));
  // 16383 is the limit itself.
  Made({"--layout", "wiggle", "--dx", "-7", Path("l.tga"), Path("r.tga"),
        Path("o.webp")});
  EXPECT_EQ(Pillow(Path("o.webp")).frames.at(0).width, 16383);
  Made({"--layout", "wiggle", "--dx", "-2", Path("l.tga"), Path("r.tga"),
        Path("o.gif")});
  EXPECT_EQ(Pillow(Path("o.gif")).frames.at(0).width, 16388);
}

// What the wiggle's options and formats cannot do is a usage error that
// names it, found before any file is read: the pictures named here do not
// exist.
TEST_F(BatchWiggleTest, ConflictsAreUsageErrors) {
  const std::string missing = Path("missing.tga");
  const std::string webp = Path("o.webp");
  const std::string png = Path("o.png");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--frames", "3", missing, missing, png},
       "--frames has no effect without --layout wiggle"},
      {{"--fps", "5", "--layout", "sbs", missing, missing, png},
       "--fps has no effect without --layout wiggle"},
      {{"--layout", "wiggle", "--frames", "1", missing, missing, webp},
       "--frames: not a number from 2 to 30: '1'"},
      {{"--layout", "wiggle", "--frames", "31", missing, missing, webp},
       "--frames: not a number from 2 to 30: '31'"},
      {{"--layout", "wiggle", "--fps", "0", missing, missing, webp},
       "--fps: not a number of frames a second from 0.01 to 50: '0'"},
      {{"--layout", "wiggle", "--fps=7fps", missing, missing, webp},
       "--fps: not a number of frames a second from 0.01 to 50: '7fps'"},
      {{"--layout", "wiggle", "--fps", "51", missing, missing, webp},
       "--fps: not a number of frames a second from 0.01 to 50: '51'"},
      {{"--layout", "wiggle", "--fps"}, "--fps needs a value"},
      {{"--layout", "wiggle", missing, missing, png},
       "--layout wiggle cannot be written as PNG"},
      {{"--layout", "wiggle", missing, missing, Path("o.tga")},
       "--layout wiggle cannot be written as TGA"},
      {{"--layout", "wiggle", missing, missing, Path("o.jpg")},
       "--layout wiggle cannot be written as JPEG"},
      {{"--layout", "wiggle", "--format", "png", missing, missing, "-"},
       "--layout wiggle cannot be written as PNG"},
      {{missing, missing, webp},
       "--layout anaglyph cannot be written as WebP, which holds the wiggle "
       "only"},
      {{"--layout", "wiggle", "--dir", Path("in"), Path("out")},
       "--layout wiggle with --dir needs --format webp or --format gif"},
      {{"--layout", "cross", missing, missing, Path("o.gif")},
       "--layout cross cannot be written as GIF, which holds the wiggle only"},
      {{"--layout", "wiggle", "--lossless", missing, missing, Path("o.gif")},
       "--lossless has no effect on '" + Path("o.gif") +
           "', a GIF file: it is for WebP files"},
      {{"--layout", "wiggle", "--quality", "50", "--format", "gif", "--dir",
        Path("in"), Path("out")},
       "--quality has no effect on the GIF files --format asks for: it is for "
       "JPEG and WebP files"},
      {{"--layout", "sbs", "--format", "webp", "--dir", Path("in"),
        Path("out")},
       "--layout sbs cannot be written as WebP, which holds the wiggle only"},
      {{"--layout", "wiggle", "--lossless", missing, missing, png},
       "--lossless has no effect on '" + png +
           "', a PNG file: it is for WebP files"},
      {{"--layout", "wiggle", "--lossless", "--quality", "80", missing, missing,
        webp},
       "--quality has no effect with --lossless"},
      {{"--layout", "wiggle", "--subsampling", "420", missing, missing, webp},
       "--subsampling has no effect on '" + webp +
           "', a WebP file: it is for JPEG files"},
      {{"--quality", "80", missing, missing, png},
       "--quality has no effect on '" + png +
           "', a PNG file: it is for JPEG and WebP files"},
      {{"--split", missing, missing, webp, Path("r.tga")},
       "--split writes each eye as a still picture, not as WebP"},
      {{"--frames", "3", "--split", missing, missing, Path("l.tga"),
        Path("r.tga")},
       "--frames has no effect with --split"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    const BatchRun run = Batch(c.args);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_TRUE(Has(run.err, "tandem-batch: " + c.message));
    EXPECT_TRUE(Has(run.err, "Try 'tandem-batch --help'"));
    EXPECT_FALSE(fs::exists(webp));
    EXPECT_FALSE(fs::exists(Path("out")));
  }
}

} // namespace
