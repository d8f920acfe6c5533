// tandem-batch's MPO and JPS outputs, read back by Pillow, exiftool and the
// tool itself: an MPO file holds the two eyes an anaglyph of the same
// options would use, the left eye's picture first, with an MP index whose
// sizes and offsets are right; a JPS file holds them side by side,
// cross-eyed unless --jps-parallel; and the options that have no effect on
// them are usage errors.

#include "tests/support/batchfoldertest.h"
#include "tests/support/filebytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// A picture as Pillow reads it, red, green and blue.
struct Pixels {
  int width = 0;
  int height = 0;
  // The frames the file holds.
  int frames = 0;
  std::vector<Rgb> at;
  Rgb At(int x, int y) const {
    return at[static_cast<std::size_t>(y) * width + x];
  }
  // The columns x rows part at left, top.
  Pixels Part(int left, int top, int columns, int rows) const {
    Pixels part{columns, rows, frames, {}};
    for (int y = top; y < top + rows; ++y)
      for (int x = left; x < left + columns; ++x)
        part.at.push_back(At(x, y));
    return part;
  }
};

// Whether `made` is `want` within what JPEG at quality 100 loses: a few
// levels a pixel, more only where a sharp edge runs through a block.
testing::AssertionResult Near(const Pixels &made, const Pixels &want) {
  if (made.width != want.width || made.height != want.height)
    return testing::AssertionFailure()
           << made.width << " x " << made.height << " instead of " << want.width
           << " x " << want.height;
  long total = 0;
  for (std::size_t i = 0; i < made.at.size(); ++i) {
    const Rgb p = made.at[i];
    const Rgb q = want.at[i];
    const int worst = std::max(
        {std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
    total += worst;
    if (worst > 48)
      return testing::AssertionFailure()
             << "(" << i % made.width << ", " << i / made.width << "): " << p.r
             << " " << p.g << " " << p.b << " instead of " << q.r << " " << q.g
             << " " << q.b;
  }
  if (total > 3 * static_cast<long>(made.at.size()))
    return testing::AssertionFailure()
           << "a mean error of " << double(total) / double(made.at.size());
  return testing::AssertionSuccess();
}

// The eyes' corners, 8 x 8 blocks each of its own colour, the left eye's
// unlike the right eye's; between them, each eye's own gentle gradient.
constexpr int kWidth = 48;
constexpr int kHeight = 32;
const std::uint32_t kCorners[2][4] = {{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00},
                                      {0x00FFFF, 0xFF00FF, 0xFFFFFF, 0x202020}};

std::uint32_t EyeColour(bool leftEye, int x, int y) {
  const bool right = x >= kWidth - 8;
  const bool bottom = y >= kHeight - 8;
  if ((x < 8 || right) && (y < 8 || bottom))
    return kCorners[leftEye ? 0 : 1][2 * bottom + right];
  return static_cast<std::uint32_t>((leftEye ? 60 + 2 * x : 200 - 2 * x) << 16 |
                                    (leftEye ? 90 + 3 * y : 180 - 3 * y) << 8 |
                                    (leftEye ? 120 : 40));
}

Rgb AsRgb(std::uint32_t rgb) {
  return {static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF),
          static_cast<int>(rgb & 0xFF)};
}

testing::AssertionResult HasCorners(const Pixels &eye, bool leftEye) {
  if (eye.width != kWidth || eye.height != kHeight)
    return testing::AssertionFailure()
           << eye.width << " x " << eye.height << " instead of one eye";
  const int places[4][2] = {
      {3, 3}, {kWidth - 4, 3}, {3, kHeight - 4}, {kWidth - 4, kHeight - 4}};
  for (int corner = 0; corner < 4; ++corner) {
    const Rgb p = eye.At(places[corner][0], places[corner][1]);
    const Rgb q = AsRgb(kCorners[leftEye ? 0 : 1][corner]);
    if (std::abs(p.r - q.r) > 8 || std::abs(p.g - q.g) > 8 ||
        std::abs(p.b - q.b) > 8)
      return testing::AssertionFailure()
             << "corner " << corner << " is " << p.r << " " << p.g << " " << p.b
             << ", not the " << (leftEye ? "left" : "right") << " eye's";
  }
  return testing::AssertionSuccess();
}

class BatchStereoOutputsTest : public BatchFolderTest {
protected:
  void SetUp() override {
    BatchFolderTest::SetUp();
    for (const bool leftEye : {true, false}) {
      TgaFixture eye;
      eye.width = kWidth;
      eye.height = kHeight;
      eye.color = [=](int x, int y) { return EyeColour(leftEye, x, y); };
      Write(leftEye ? "l.tga" : "r.tga", eye);
    }
  }

  // Frame `frame` of the picture as Pillow reads it, and how many it has.
  Pixels Pillow(const std::string &picture, int frame = 0) const {
    const std::string raw = Path("pillow.raw");
    const std::string command =
        "/usr/bin/python3 -c \"import sys; from PIL import Image; "
        "im = Image.open(sys.argv[1]); n = getattr(im, 'n_frames', 1); "
        "im.seek(int(sys.argv[3])); im = im.convert('RGB'); "
        "open(sys.argv[2], 'wb').write(b'%d %d %d ' % (im.size + (n,)) + "
        "im.tobytes())\" '" +
        picture + "' '" + raw + "' " + std::to_string(frame);
    Pixels read;
    if (std::system(command.c_str()) != 0)
      return read;
    const std::string bytes = ReadBytes(raw);
    fs::remove(raw);
    std::istringstream header(bytes);
    header >> read.width >> read.height >> read.frames;
    std::size_t start = 0;
    for (int spaces = 0; spaces < 3; ++start)
      spaces += bytes[start] == ' ';
    for (std::size_t i = start; i + 2 < bytes.size(); i += 3)
      read.at.push_back({static_cast<unsigned char>(bytes[i]),
                         static_cast<unsigned char>(bytes[i + 1]),
                         static_cast<unsigned char>(bytes[i + 2])});
    return read;
  }

  // The tags exiftool reads from `file`, as numbers (-n), by name.
  std::map<std::string, std::string> Tags(const std::string &file) const {
    const std::string command = "exiftool -a -s -s -n -MPImageType "
                                "-NumberOfImages -MPImageFlags -MPImageLength "
                                "-MPImageStart -MPIndividualNum '" +
                                file + "' > '" + Path("tags.txt") + "'";
    std::map<std::string, std::string> tags;
    if (std::system(command.c_str()) != 0)
      return tags;
    std::istringstream lines(ReadBytes(Path("tags.txt")));
    // A tag exiftool finds twice, once for each picture, is kept as both
    // values, the first picture's first.
    for (std::string line; std::getline(lines, line);)
      if (const std::size_t colon = line.find(": ");
          colon != std::string::npos) {
        std::string &value = tags[line.substr(0, colon)];
        if (!value.empty())
          value += ' ';
        value.append(line, colon + 2);
      }
    return tags;
  }

  // Runs the tool, which must succeed.
  void Made(std::vector<std::string> args) {
    const BatchRun run = Batch(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
  }
};

std::vector<std::string> Joined(std::vector<std::string> a,
                                const std::vector<std::string> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string Shown(const std::vector<std::string> &args) {
  std::string shown;
  for (const std::string &arg : args)
    shown += arg + " ";
  return shown;
}

// Each picture is the eye that the over-under layout of the same options
// shows, within JPEG's error: shifted, lighter, exchanged.
TEST_F(BatchStereoOutputsTest, MpoHoldsTheEyesAnAnaglyphWouldUseLeftFirst) {
  const std::vector<std::string> settings[] = {
      {},
      {"--dx", "3", "--dy", "-2"},
      {"--dx", "-5"},
      {"--brightness", "20"},
      {"--swap"},
  };
  for (const auto &options : settings) {
    SCOPED_TRACE(Shown(options));
    const std::vector<std::string> eyes{Path("l.tga"), Path("r.tga")};
    Made(Joined(Joined(Joined({"--quality", "100"}, options), eyes),
                {Path("o.mpo")}));
    Made(Joined(Joined(Joined({"--layout", "over-under"}, options), eyes),
                {Path("o.png")}));
    const Pixels overUnder = Pillow(Path("o.png"));
    ASSERT_GT(overUnder.height, 0);
    const int height = overUnder.height / 2;
    for (int frame = 0; frame < 2; ++frame) {
      const Pixels picture = Pillow(Path("o.mpo"), frame);
      EXPECT_EQ(picture.frames, 2);
      EXPECT_TRUE(Near(
          picture, overUnder.Part(0, frame * height, overUnder.width, height)))
          << "picture " << frame;
    }
  }
  // Unshifted, the first picture is the left eye, the second the right.
  Made({Path("l.tga"), Path("r.tga"), Path("o.mpo")});
  EXPECT_TRUE(HasCorners(Pillow(Path("o.mpo"), 0), true));
  EXPECT_TRUE(HasCorners(Pillow(Path("o.mpo"), 1), false));
  Made({"--swap", Path("l.tga"), Path("r.tga"), Path("o.mpo")});
  EXPECT_TRUE(HasCorners(Pillow(Path("o.mpo"), 0), false));
  EXPECT_TRUE(HasCorners(Pillow(Path("o.mpo"), 1), true));
}

// The index that exiftool reads names two disparity pictures, the first the
// representative one, whose sizes add up to the file and whose offsets lead
// to each; the second picture carries its own number. The file is the same
// whether it is written new, in place (a file with another hard link) or to
// the standard output, which cannot take back the index.
TEST_F(BatchStereoOutputsTest, MpoIndexGivesEachPicturesTypeSizeAndPlace) {
  Made({Path("l.tga"), Path("r.tga"), Path("o.mpo")});
  const std::string file = ReadBytes(Path("o.mpo"));
  std::map<std::string, std::string> tags = Tags(Path("o.mpo"));
  EXPECT_EQ(tags["NumberOfImages"], "2");
  EXPECT_EQ(tags["MPImageType"], "131074 131074");
  EXPECT_EQ(tags["MPImageFlags"], "4 0");
  EXPECT_EQ(tags["MPIndividualNum"], "1");
  std::istringstream lengths(tags["MPImageLength"]);
  std::istringstream starts(tags["MPImageStart"]);
  std::size_t first = 0, second = 0, firstStart = 1, secondStart = 0;
  lengths >> first >> second;
  starts >> firstStart >> secondStart;
  EXPECT_EQ(firstStart, 0u);
  EXPECT_EQ(secondStart, first);
  ASSERT_EQ(first + second, file.size());
  // Each picture is a JPEG file, SOI to EOI.
  for (const std::size_t start : {std::size_t{0}, first}) {
    EXPECT_EQ(file.substr(start, 2), "\xFF\xD8") << start;
  }
  EXPECT_EQ(file.substr(first - 2, 2), "\xFF\xD9");
  EXPECT_EQ(file.substr(file.size() - 2, 2), "\xFF\xD9");
  // The second picture's MP Attribute IFD: the version, then its number.
  const std::string attributes("MPF\0MM\0\x2A\0\0\0\x08\0\x02"
                               "\xB0\0\0\x07\0\0\0\x04"
                               "0100"
                               "\xB1\x01\0\x04\0\0\0\x01\0\0\0\x02",
                               38);
  EXPECT_NE(file.find(attributes, first), std::string::npos);
  EXPECT_EQ(file.find(attributes), file.find(attributes, first));

  fs::create_hard_link(Path("o.mpo"), Path("link.mpo"));
  Made({"--dx", "1", Path("l.tga"), Path("r.tga"), Path("o.mpo")});
  const std::string shifted = ReadBytes(Path("o.mpo"));
  EXPECT_EQ(ReadBytes(Path("link.mpo")), shifted);
  Made({"--dx", "1", Path("l.tga"), Path("r.tga"), Path("new.mpo")});
  EXPECT_EQ(ReadBytes(Path("new.mpo")), shifted);
  const BatchRun out = RunBatch(folder, {"--format", "mpo", "--dx", "1",
                                         Path("l.tga"), Path("r.tga"), "-"});
  ASSERT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.out, shifted);
}

// Side by side at full width, the right eye on the left half by default and
// the left eye there with --jps-parallel: the cross and sbs layouts.
TEST_F(BatchStereoOutputsTest, JpsHoldsTheEyesSideBySideCrossEyedByDefault) {
  const struct {
    std::vector<std::string> options;
    const char *layout;
    bool leftEyeFirst;
  } cases[] = {
      {{}, "cross", false},
      {{"--jps-parallel"}, "sbs", true},
      {{"--jps-parallel", "--swap"}, "sbs", false},
      {{"--dx", "4", "--brightness", "-10"}, "cross", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(Shown(c.options));
    const std::vector<std::string> eyes{Path("l.tga"), Path("r.tga")};
    Made(Joined(Joined(Joined({"--quality", "100"}, c.options), eyes),
                {Path("o.jps")}));
    std::vector<std::string> layout{"--layout", c.layout};
    for (const std::string &option : c.options)
      if (option != "--jps-parallel")
        layout.push_back(option);
    Made(Joined(Joined(layout, eyes), {Path("o.png")}));
    const Pixels jps = Pillow(Path("o.jps"));
    EXPECT_EQ(jps.frames, 1);
    EXPECT_TRUE(Near(jps, Pillow(Path("o.png"))));
    if (c.options.size() <= 2 && jps.width == 2 * kWidth) {
      EXPECT_TRUE(HasCorners(jps.Part(0, 0, kWidth, kHeight), c.leftEyeFirst));
      EXPECT_TRUE(
          HasCorners(jps.Part(kWidth, 0, kWidth, kHeight), !c.leftEyeFirst));
    }
  }
}

// What the tool writes it reads back as a STEREO file: --split gives each
// eye in its place, within JPEG's error, as it split the eyes written.
TEST_F(BatchStereoOutputsTest, StereoFilesWrittenReadBackAsTheirEyes) {
  const struct {
    std::vector<std::string> write;
    std::string out;
    std::vector<std::string> read;
  } cases[] = {
      {{}, "o.mpo", {}},
      {{"--dx", "-3", "--dy", "2"}, "o.mpo", {}},
      {{}, "o.jps", {}},
      {{"--jps-parallel"}, "o.jps", {"--jps-parallel"}},
      {{"--dy", "5"}, "o.jps", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(Shown(c.write) + c.out);
    Made(Joined(Joined(Joined({"--quality", "100"}, c.write),
                       {Path("l.tga"), Path("r.tga")}),
                {Path(c.out)}));
    Made(Joined(Joined({"--split"}, c.read),
                {Path(c.out), Path("back_l.tga"), Path("back_r.tga")}));
    // The eyes lined up as the options say, without any loss.
    Made(Joined(Joined({"--split"}, c.write),
                {Path("l.tga"), Path("r.tga"), Path("want_l.tga"),
                 Path("want_r.tga")}));
    EXPECT_TRUE(Near(Pillow(Path("back_l.tga")), Pillow(Path("want_l.tga"))));
    EXPECT_TRUE(Near(Pillow(Path("back_r.tga")), Pillow(Path("want_r.tga"))));
  }
  // Lined up by --auto, and cropped, as --split lines them up.
  const std::string samples = LUMIVEX_SOURCE_DIR "/samples/";
  const std::vector<std::string> pair{samples + "aloe_L.jpg",
                                      samples + "aloe_R.jpg"};
  for (const char *out : {"o.mpo", "o.jps"}) {
    SCOPED_TRACE(out);
    Made(Joined(Joined({"--auto", "--quality", "100"}, pair), {Path(out)}));
    Made({"--split", Path(out), Path("back_l.tga"), Path("back_r.tga")});
    Made(Joined(Joined({"--auto", "--split"}, pair),
                {Path("want_l.tga"), Path("want_r.tga")}));
    EXPECT_TRUE(Near(Pillow(Path("back_l.tga")), Pillow(Path("want_l.tga"))));
    EXPECT_TRUE(Near(Pillow(Path("back_r.tga")), Pillow(Path("want_r.tga"))));
  }
  // The eyes as they are: each in its own place.
  Made({Path("l.tga"), Path("r.tga"), Path("o.mpo")});
  Made({"--split", Path("o.mpo"), Path("back_l.tga"), Path("back_r.tga")});
  EXPECT_TRUE(HasCorners(Pillow(Path("back_l.tga")), true));
  EXPECT_TRUE(HasCorners(Pillow(Path("back_r.tga")), false));
}

// --split with one file to write that holds both eyes writes them into it,
// lined up as the two files would be.
TEST_F(BatchStereoOutputsTest, SplitIntoOneStereoFileWritesBothEyes) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> same;
  } cases[] = {
      {{"--split", "--dx", "2", "l.tga", "r.tga", "s.mpo"},
       {"--dx", "2", "l.tga", "r.tga", "s.mpo"}},
      {{"--split", "o.mpo", "s.mpo"}, {"o.mpo", "s.mpo"}},
      {{"--split", "--quality", "80", "o.mpo", "s.jps"},
       {"--quality", "80", "o.mpo", "s.jps"}},
  };
  Made({Path("l.tga"), Path("r.tga"), Path("o.mpo")});
  for (const auto &c : cases) {
    SCOPED_TRACE(Shown(c.args));
    std::vector<std::string> args, same;
    for (const std::string &arg : c.args)
      args.push_back(arg.find('.') != std::string::npos ? Path(arg) : arg);
    for (const std::string &arg : c.same)
      same.push_back(arg.find('.') != std::string::npos ? Path(arg) : arg);
    Made(args);
    const std::string split = ReadBytes(args.back());
    Made(same);
    EXPECT_EQ(split, ReadBytes(same.back()));
    EXPECT_FALSE(split.empty());
  }
}

// With --dir, --format names each file's format, MPO and JPS too.
TEST_F(BatchStereoOutputsTest, FolderWritesEveryFormatThatFormatNames) {
  fs::create_directories(Path("in"));
  fs::copy_file(Path("l.tga"), Path("in/pair_L.tga"));
  fs::copy_file(Path("r.tga"), Path("in/pair_R.tga"));
  const struct {
    const char *format;
    const char *file;
    int width, height, frames;
  } cases[] = {
      {"tga", "pair_3D.tga", kWidth, kHeight, 1},
      {"png", "pair_3D.png", kWidth, kHeight, 1},
      {"jpeg", "pair_3D.jpg", kWidth, kHeight, 1},
      {"jpg", "pair_3D.jpg", kWidth, kHeight, 1},
      {"mpo", "pair_3D.mpo", kWidth, kHeight, 2},
      {"jps", "pair_3D.jps", 2 * kWidth, kHeight, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.format);
    fs::remove_all(Path("out"));
    Made({"--format", c.format, "--dir", Path("in"), Path("out")});
    std::vector<std::string> names;
    for (const fs::directory_entry &entry : fs::directory_iterator(Path("out")))
      names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{c.file});
    const Pixels made = Pillow(Path("out/") + c.file);
    EXPECT_EQ(made.width, c.width);
    EXPECT_EQ(made.height, c.height);
    EXPECT_EQ(made.frames, c.frames);
  }
}

// Options that change nothing in a file of the two eyes, layouts it cannot
// hold and one-eye files that cannot hold both are refused before any file
// is read: the pictures named here do not exist.
TEST_F(BatchStereoOutputsTest, ConflictsAreUsageErrorsThatNameThem) {
  const std::string l = Path("missing_l.tga");
  const std::string r = Path("missing_r.tga");
  const std::string mpo = Path("o.mpo");
  const std::string jps = Path("o.jps");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--method", "dubois", l, r, mpo},
       "--method has no effect on '" + mpo +
           "', an MPO file, made of the two eyes, not an anaglyph"},
      {{"--colored", l, r, jps},
       "--colored has no effect on '" + jps +
           "', a JPS file, made of the two eyes, not an anaglyph"},
      {{"--glasses", "amber-blue", l, r, mpo},
       "--glasses has no effect on '" + mpo + "', an MPO file"},
      {{"--format", "mpo", "--method", "half", l, r, "-"},
       "--method has no effect on the standard output, an MPO file"},
      {{"--format", "jps", "--colored", "--dir", Path("in"), Path("out")},
       "--colored has no effect on the JPS files --format asks for, made of "
       "the two eyes, not an anaglyph"},
      {{"--layout", "sbs", l, r, mpo},
       "--layout sbs cannot be written as MPO, which lays the eyes out itself"},
      {{"--layout", "cross", l, r, jps},
       "--layout cross cannot be written as JPS, which lays the eyes out "
       "itself"},
      {{"--layout", "rows", "--format", "mpo", "--dir", Path("in"),
        Path("out")},
       "--layout rows cannot be written as MPO"},
      {{"--split", l, r, mpo, Path("o.tga")},
       "'" + mpo +
           "': an MPO file holds both eyes: give it as --split's one "
           "output"},
      {{"--split", l, r, Path("o.tga"), jps},
       "'" + jps + "': a JPS file holds both eyes"},
      {{"--split", mpo}, "--split needs STEREO or LEFT RIGHT before '" + mpo},
      {{"--split", l, r, l, mpo}, "'" + mpo + "': an MPO file holds both eyes"},
      {{"--split", l, r, l, r, mpo}, "too many arguments: '" + mpo + "'"},
      {{"--split", "--brightness", "5", l, mpo},
       "--brightness has no effect with --split"},
      {{"--quality", "50", l, r, Path("o.png")},
       "--quality has no effect on '" + Path("o.png") + "', a PNG file"},
      {{"--format", "mpo", l, r, jps}, "--format does not match the name"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(Shown(c.args));
    const BatchRun run = Batch(c.args);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_TRUE(Has(run.err, "tandem-batch: " + c.message));
    EXPECT_TRUE(Has(run.err, "Try 'tandem-batch --help'"));
    EXPECT_FALSE(fs::exists(mpo));
    EXPECT_FALSE(fs::exists(jps));
    EXPECT_FALSE(fs::exists(Path("out")));
  }
  // What they do take.
  for (const std::vector<std::string> &args :
       std::vector<std::vector<std::string>>{
           {"--quality", "60", "--subsampling", "420", "--strip",
            "--brightness", "5", "--swap", "--layout", "anaglyph",
            Path("l.tga"), Path("r.tga"), mpo},
           {"--quality", "60", "--jps-parallel", Path("l.tga"), Path("r.tga"),
            jps},
           {"--split", "--quality", "70", Path("l.tga"), Path("r.tga"), mpo}}) {
    SCOPED_TRACE(Shown(args));
    Made(args);
  }
}

} // namespace
