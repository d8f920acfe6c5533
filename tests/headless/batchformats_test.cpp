// tandem-batch on camera files: each format in and out, stereo files, the
// folder of mixed pairs, and the files it must refuse.

#include "batch/formats/decodedpicture.h"
#include "batch/formats/picturereader.h"
#include "tests/support/batchfoldertest.h"
#include "tests/support/controlgroup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kSamples = LUMIVEX_SOURCE_DIR "/samples/";

// The pixels of a picture file as the batch tool's own readers give them.
std::string Pixels(const std::string &path) {
  DecodedPicture picture;
  const DecodeStatus status = ReadPictureFile(path, picture);
  if (!status.Ok())
    return "unreadable: " + status.Message();
  return std::to_string(picture.width) + "x" + std::to_string(picture.height) +
         std::string(reinterpret_cast<const char *>(picture.pixels.get()),
                     picture.RowBytes() * picture.height);
}

std::uint32_t Crc32(const std::string &bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const unsigned char c : bytes) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit)
      crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

std::string BigEndian(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// A PNG file of a few dozen bytes whose header declares a huge picture.
std::string PngDeclaring(std::uint32_t width, std::uint32_t height) {
  const std::string ihdr = "IHDR" + BigEndian(width) + BigEndian(height) +
                           std::string("\x08\x02\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + BigEndian(13) + ihdr +
         BigEndian(Crc32(ihdr)) + BigEndian(0) + "IEND" +
         BigEndian(Crc32("IEND"));
}

class BatchFormatsTest : public BatchFolderTest {
protected:
  // ImageMagick's convert with these arguments; false when it failed.
  static bool Convert(const std::string &arguments) {
    return std::system(("convert " + arguments + " 2>/dev/null").c_str()) == 0;
  }
};

// The same anaglyph in every format OUT's name asks for, and on the
// standard output in the --format given.
TEST_F(BatchFormatsTest, WritesTheFormatTheNameAsksFor) {
  const std::vector<std::string> pair = {kSamples + "aloe_L.jpg",
                                         kSamples + "aloe_R.jpg"};
  const auto make = [&](const std::vector<std::string> &extra) {
    std::vector<std::string> args{"--colored", "--dx", "-27"};
    args.insert(args.end(), pair.begin(), pair.end());
    args.insert(args.end(), extra.begin(), extra.end());
    return Batch(args);
  };
  for (const char *name : {"out.tga", "out.png", "OUT.JPG", "out.jpeg"})
    ASSERT_EQ(make({Path(name)}).status, 0) << name;
  const std::string tga = Pixels(Path("out.tga"));
  EXPECT_EQ(tga.substr(0, 7), "613x554") << "cropped by the shift";
  EXPECT_EQ(Pixels(Path("out.png")), tga);
  // JPEG loses a little: only the size is the same.
  EXPECT_EQ(Pixels(Path("OUT.JPG")).substr(0, 7), "613x554");
  EXPECT_EQ(ReadBytes(Path("out.jpeg")).substr(0, 2), "\xFF\xD8");

  const BatchRun png = make({"--format", "png", "-"});
  EXPECT_EQ(png.status, 0) << png.err;
  EXPECT_TRUE(png.out == ReadBytes(Path("out.png")));
  const BatchRun tgaOut = make({"-"});
  EXPECT_TRUE(tgaOut.out == ReadBytes(Path("out.tga")));
}

// An MPO file holds the pair itself; a JPS both eyes side by side, the right
// eye on the left half unless --jps-parallel says otherwise.
TEST_F(BatchFormatsTest, StereoFilesSplitIntoTheirEyes) {
  ASSERT_EQ(Batch({"--split", kSamples + "aloe.mpo", Path("mpo_L.tga"),
                   Path("mpo_R.tga")})
                .status,
            0);
  ASSERT_EQ(Batch({"--split", kSamples + "aloe_L.jpg", kSamples + "aloe_R.jpg",
                   Path("jpg_L.png"), Path("jpg_R.png")})
                .status,
            0);
  EXPECT_EQ(Pixels(Path("mpo_L.tga")), Pixels(kSamples + "aloe_L.jpg"));
  EXPECT_EQ(Pixels(Path("mpo_R.tga")), Pixels(kSamples + "aloe_R.jpg"));
  EXPECT_EQ(Pixels(Path("jpg_L.png")), Pixels(Path("mpo_L.tga")));

  // Lossless halves: a JPS made of two PNG eyes, saved at the best quality,
  // then split both ways.
  if (!Convert(Path("jpg_R.png") + " " + Path("jpg_L.png") +
               " +append -quality 100 " + Path("pair.jps")))
    GTEST_SKIP() << "ImageMagick's convert is not installed";
  ASSERT_EQ(
      Batch({"--split", Path("pair.jps"), Path("x_L.tga"), Path("x_R.tga")})
          .status,
      0);
  ASSERT_EQ(Batch({"--split", "--jps-parallel", Path("pair.jps"),
                   Path("p_L.tga"), Path("p_R.tga")})
                .status,
            0);
  EXPECT_EQ(Pixels(Path("x_L.tga")), Pixels(Path("p_R.tga")));
  EXPECT_EQ(Pixels(Path("x_R.tga")), Pixels(Path("p_L.tga")));
  EXPECT_EQ(Pixels(Path("x_L.tga")).substr(0, 7), "640x554");
}

TEST_F(BatchFormatsTest, FolderTakesEveryKindOfPair) {
  fs::create_directories(Path("in"));
  fs::copy_file(kSamples + "aloe_L.jpg", Path("in/a_L.jpg"));
  fs::copy_file(kSamples + "aloe_R.jpg", Path("in/a_r.JPEG"));
  fs::copy_file(kSamples + "aloe.mpo", Path("in/b.MPO"));
  fs::copy_file(kSamples + "aloe_L.tga", Path("in/c_L.tga"));
  fs::copy_file(kSamples + "aloe_R.jpg", Path("in/c_R.jpg"));
  const BatchRun run =
      Batch({"--format", "png", "--dir", Path("in"), Path("out")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Has(run.err, "3 made, 0 failed"));
  ASSERT_EQ(Batch({kSamples + "aloe.mpo", Path("one.png")}).status, 0);
  EXPECT_TRUE(ReadBytes(Path("out/a_3D.png")) == ReadBytes(Path("one.png")));
  EXPECT_TRUE(ReadBytes(Path("out/b_3D.png")) == ReadBytes(Path("one.png")));
  EXPECT_EQ(Pixels(Path("out/c_3D.png")).substr(0, 7), "640x554");
}

// Each file that cannot be used is refused with the reason and its own exit
// status, and nothing is written.
TEST_F(BatchFormatsTest, BadFilesAreRefusedWithTheirReasons) {
  const std::string jpeg = ReadBytes(kSamples + "aloe_L.jpg");
  WriteBytes(Path("cut.jpg"), jpeg.substr(0, jpeg.size() / 3));
  WriteBytes(Path("notes.txt"), "not a picture at all");
  WriteBytes(Path("bomb.png"), PngDeclaring(20000, 20000));
  WriteBytes(Path("tall.png"), PngDeclaring(10, 40000));
  const std::string right = kSamples + "aloe_R.jpg";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  std::vector<Case> cases = {
      {{Path("cut.jpg"), right, Path("o.tga")},
       12,
       Path("cut.jpg") + ": cannot be decoded: "},
      {{Path("notes.txt"), right, Path("o.tga")},
       11,
       Path("notes.txt") + ": not a TGA, JPEG, PNG or MPO picture"},
      {{kSamples + "aloe_L.jpg", Path("o.tga")},
       13,
       "holds one picture, not a stereo pair"},
      {{Path("tall.png"), right, Path("o.tga")},
       6,
       "picture size not supported (each side 1 to 32767 pixels)"},
      {{LUMIVEX_DATA_DIR "/aloe_L.tga", right, Path("o.tga")},
       7,
       "Left & Right not same size!!!"},
  };
  if (Convert(kSamples + "aloe_L.jpg -colorspace CMYK " + Path("cmyk.jpg")))
    cases.push_back({{Path("cmyk.jpg"), right, Path("o.tga")},
                     14,
                     "a CMYK JPEG, only RGB and grey pictures can be read"});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args.front());
    const BatchRun run = Batch(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(Has(run.err, c.message));
    EXPECT_FALSE(fs::exists(Path("o.tga")));
  }

  // A small file declaring a huge picture is refused from its header, before
  // any pixel memory is taken: the group's limit is never reached. (Beside a
  // right eye of another size it would be refused for that.)
  ControlGroup group(ControlGroup::kMemory, 256ull << 20);
  if (!group.Problem().empty())
    GTEST_SKIP() << group.Problem();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!group.Enter() || !freopen("/dev/null", "w", stderr))
      _exit(120);
    execl(TANDEM_BATCH, TANDEM_BATCH, Path("bomb.png").c_str(),
          Path("bomb.png").c_str(), Path("o.tga").c_str(), nullptr);
    _exit(121);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 6) << status;
  EXPECT_FALSE(fs::exists(Path("o.tga")));
}

} // namespace
