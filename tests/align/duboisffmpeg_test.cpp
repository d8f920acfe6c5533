#include "anaglyph/anaglyphmethod.h"
#include "tests/support/bitmix.h"
#include "tests/support/temporarypattern.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool OnPath(const std::string &program) {
  const char *path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');)
    if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
      return true;
  return false;
}

constexpr int kWidth = 97;
constexpr int kHeight = 23;

// An aligned pair of random colours and every combination of 0 and 255
// between the eyes, given to FFmpeg side by side (the left eye on the left
// half), in a folder that goes with the test.
class Stereo3dTest : public testing::Test {
protected:
  void SetUp() override {
    if (!OnPath("ffmpeg"))
      GTEST_SKIP() << "ffmpeg is not installed (apt-get install ffmpeg): the "
                      "anaglyph rows are not compared with FFmpeg's";
    left.resize(kWidth * kHeight);
    right.resize(kWidth * kHeight);
    for (int i = 0; i < kWidth * kHeight; ++i) {
      left[i] = 0xFF000000u | (MixBits(2 * i) & 0xFFFFFFu);
      right[i] = 0xFF000000u | (MixBits(2 * i + 1) & 0xFFFFFFu);
    }
    for (int i = 0; i < 64; ++i) {
      const auto extreme = [](int bits) {
        return vPackPixel(bits & 1 ? 255 : 0, bits & 2 ? 255 : 0,
                          bits & 4 ? 255 : 0);
      };
      left[i] = extreme(i & 7);
      right[i] = extreme(i >> 3);
    }
    std::string folderName = TemporaryPattern("lumivex_dubois");
    ASSERT_NE(mkdtemp(folderName.data()), nullptr);
    folder = folderName;
    // Uncompressed 24-bit, top row first, left eye then right eye in each
    // row.
    std::string file(18, '\0');
    file[2] = 2;
    file[12] = static_cast<char>((2 * kWidth) & 0xFF);
    file[13] = static_cast<char>((2 * kWidth) >> 8);
    file[14] = static_cast<char>(kHeight);
    file[16] = 24;
    file[17] = 0x20;
    for (int y = 0; y < kHeight; ++y)
      for (const std::vector<vPixel> *eye : {&left, &right})
        for (int x = 0; x < kWidth; ++x) {
          const vPixel p = (*eye)[y * kWidth + x];
          file += static_cast<char>(vPixelBlue(p));
          file += static_cast<char>(vPixelGreen(p));
          file += static_cast<char>(vPixelRed(p));
        }
    std::ofstream(folder + "/sbs.tga", std::ios::binary) << file;
  }
  void TearDown() override {
    if (!folder.empty())
      std::filesystem::remove_all(folder);
  }

  // FFmpeg's anaglyph in stereo3d's `mode` of the pair, as RGB bytes.
  std::string Theirs(const std::string &mode) const {
    const std::string result = folder + "/" + mode + ".rgb";
    // TGA decodes to BGR; stereo3d must be given RGB or it swaps red and
    // blue.
    const std::string command =
        "ffmpeg -v error -nostdin -y -i '" + folder +
        "/sbs.tga' -vf format=rgb24,stereo3d=sbsl:" + mode +
        " -f rawvideo -pix_fmt rgb24 '" + result + "'";
    if (std::system(command.c_str()) != 0)
      return "failed: " + command;
    std::ifstream in(result, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // How many pixels `compose` makes otherwise than `theirs`, with the first
  // few named; the eyes exchanged when `swapped`.
  int Differences(AnaglyphComposer::RowFunction compose,
                  const std::string &theirs, bool swapped = false,
                  bool report = true) const {
    if (theirs.size() != std::size_t{3} * kWidth * kHeight) {
      ADD_FAILURE() << theirs.substr(0, 200);
      return -1;
    }
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
      std::vector<vPixel> row(kWidth);
      const vPixel *l = &left[y * kWidth];
      const vPixel *r = &right[y * kWidth];
      compose(swapped ? r : l, swapped ? l : r, kWidth, 0, 0, row.data());
      for (int x = 0; x < kWidth; ++x) {
        const auto *rgb = reinterpret_cast<const std::uint8_t *>(
            theirs.data() + 3 * (y * kWidth + x));
        const vPixel other = vPackPixel(rgb[0], rgb[1], rgb[2]);
        if (row[x] != other && ++wrong <= 10 && report)
          ADD_FAILURE() << "(" << x << ", " << y << "): " << std::hex << row[x]
                        << " where FFmpeg gives " << other;
      }
    }
    return wrong;
  }

  std::vector<vPixel> left, right;
  std::string folder;
};

// The Dubois anaglyph for each pair of glasses equals FFmpeg's byte for
// byte on the same aligned pair.
TEST_F(Stereo3dTest, DuboisEqualsFfmpegsForEveryGlasses) {
  const struct {
    Glasses glasses;
    const char *mode;
  } glasses[] = {{Glasses::kRedCyan, "arcd"},
                 {Glasses::kGreenMagenta, "agmd"},
                 {Glasses::kAmberBlue, "aybd"}};
  for (const auto &g : glasses) {
    SCOPED_TRACE(g.mode);
    EXPECT_EQ(Differences(RowFunctionFor(AnaglyphMethod::kDubois, g.glasses),
                          Theirs(g.mode)),
              0);
  }
}

// The colour anaglyph takes each channel from the eye behind its filter.
// FFmpeg's green/magenta one does too; its amber/blue one (aybc) takes red
// and green from the right eye and blue from the left, so it is ours of
// the eyes exchanged, not ours.
TEST_F(Stereo3dTest, ColourFollowsTheGlassesWhereFfmpegsAmberBlueDoesNot) {
  EXPECT_EQ(Differences(
                RowFunctionFor(AnaglyphMethod::kColor, Glasses::kGreenMagenta),
                Theirs("agmc")),
            0);
  const AnaglyphComposer::RowFunction amberBlue =
      RowFunctionFor(AnaglyphMethod::kColor, Glasses::kAmberBlue);
  const std::string aybc = Theirs("aybc");
  EXPECT_EQ(Differences(amberBlue, aybc, true), 0);
  EXPECT_GT(Differences(amberBlue, aybc, false, false), kWidth * kHeight / 2);
}

} // namespace
