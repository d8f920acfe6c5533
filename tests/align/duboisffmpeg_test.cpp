#include "anaglyph/anaglyphmethod.h"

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

std::uint32_t Mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  return x ^ (x >> 16);
}

// FFmpeg's stereo3d filter makes the Dubois anaglyph of a side-by-side
// picture (left eye on the left half) for each pair of glasses; ours must
// equal it byte for byte on the same aligned pair. The pair covers random
// colours and every combination of 0 and 255 between the eyes.
TEST(DuboisFfmpegTest, EqualsStereo3dForEveryGlasses) {
  if (!OnPath("ffmpeg"))
    GTEST_SKIP() << "ffmpeg is not installed (apt-get install ffmpeg): the "
                    "Dubois rows are not compared with FFmpeg's";
  constexpr int kWidth = 97;
  constexpr int kHeight = 23;
  std::vector<vPixel> left(kWidth * kHeight);
  std::vector<vPixel> right(kWidth * kHeight);
  for (int i = 0; i < kWidth * kHeight; ++i) {
    left[i] = 0xFF000000u | (Mix(2 * i) & 0xFFFFFFu);
    right[i] = 0xFF000000u | (Mix(2 * i + 1) & 0xFFFFFFu);
  }
  for (int i = 0; i < 64; ++i) {
    const auto extreme = [](int bits) {
      return vPackPixel(bits & 1 ? 255 : 0, bits & 2 ? 255 : 0,
                        bits & 4 ? 255 : 0);
    };
    left[i] = extreme(i & 7);
    right[i] = extreme(i >> 3);
  }

  char folderName[] = "/tmp/lumivex_dubois_XXXXXX";
  ASSERT_NE(mkdtemp(folderName), nullptr);
  const std::string folder = folderName;
  // The folder goes with the test, whichever way it ends.
  const struct Removal {
    std::string path;
    ~Removal() { std::filesystem::remove_all(path); }
  } removal{folder};
  const std::string picture = folder + "/sbs.tga";
  {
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
    std::ofstream(picture, std::ios::binary) << file;
  }
  const struct {
    Glasses glasses;
    const char *mode;
  } glasses[] = {{Glasses::kRedCyan, "arcd"},
                 {Glasses::kGreenMagenta, "agmd"},
                 {Glasses::kAmberBlue, "aybd"}};
  for (const auto &g : glasses) {
    SCOPED_TRACE(g.mode);
    const std::string result = folder + "/" + g.mode + ".rgb";
    // TGA decodes to BGR; stereo3d must be given RGB or it swaps red and
    // blue.
    const std::string command = "ffmpeg -v error -nostdin -y -i '" + picture +
                                "' -vf format=rgb24,stereo3d=sbsl:" + g.mode +
                                " -f rawvideo -pix_fmt rgb24 '" + result + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(result, std::ios::binary);
    const std::string made(std::istreambuf_iterator<char>(in), {});
    ASSERT_EQ(made.size(), std::size_t{3} * kWidth * kHeight);

    int wrong = 0;
    const AnaglyphComposer::RowFunction compose =
        RowFunctionFor(AnaglyphMethod::kDubois, g.glasses);
    for (int y = 0; y < kHeight; ++y) {
      std::vector<vPixel> row(kWidth);
      compose(&left[y * kWidth], &right[y * kWidth], kWidth, 0, 0, row.data());
      for (int x = 0; x < kWidth && wrong < 10; ++x) {
        const auto *rgb = reinterpret_cast<const std::uint8_t *>(
            made.data() + 3 * (y * kWidth + x));
        const vPixel theirs = vPackPixel(rgb[0], rgb[1], rgb[2]);
        if (row[x] != theirs) {
          ++wrong;
          ADD_FAILURE() << "(" << x << ", " << y << "): " << std::hex << row[x]
                        << " where FFmpeg gives " << theirs;
        }
      }
    }
  }
}

} // namespace
