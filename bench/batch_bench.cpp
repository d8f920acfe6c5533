// Times tandem-batch --dir on a folder of 8 stereo pairs of 6000 x 4000 at one
// job and at one job per core, and prints pairs per second for each and their
// ratio: how the folder mode scales with the cores of this machine.

#include "bench/benchsupport.h"
#include "image/tgacodec.h"
#include "tests/support/tgafixture.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string &message) {
  std::fprintf(stderr, "batch_bench: %s\n", message.c_str());
  std::exit(1);
}

// A scene with gradients and per-pixel noise, seen from (shiftX, shiftY), as
// an uncompressed 24-bit file stored bottom row first.
void WriteEye(const std::string &path, int width, int height, int shiftX,
              int shiftY) {
  TgaFixture eye;
  eye.width = width;
  eye.height = height;
  eye.color = [=](int column, int row) {
    const int x = column + shiftX;
    const int y = row + shiftY;
    const std::uint32_t noise = (static_cast<std::uint32_t>(x) * 0x9E3779B1u ^
                                 static_cast<std::uint32_t>(y) * 0x85EBCA77u) >>
                                24;
    const std::uint32_t blue = (x / 7 + y / 5) * 3 + noise;
    const std::uint32_t green = y * 255 / height + (noise & 15);
    const std::uint32_t red = x * 255 / width + (noise >> 4);
    return (red & 0xFF) << 16 | (green & 0xFF) << 8 | (blue & 0xFF);
  };
  if (!eye.Write(path))
    Fail("cannot write " + path);
}

// Seconds that one run of tandem-batch --dir took.
double TimeBatch(const std::string &in, const std::string &out, int jobs) {
  std::filesystem::remove_all(out);
  const std::string jobText = std::to_string(jobs);
  std::vector<std::string> args = {TANDEM_BATCH, "--jobs", jobText, "--dx",
                                   "12",         "--dy",   "-3",    "--dir",
                                   in,           out};
  return RunFresh(args).seconds;
}

// Seconds to write and sync `count` files of `bytes` each, all at once: what
// the disk alone costs the folder run, since every save syncs its file.
double TimeDiskFloor(const std::string &folder, int count, std::size_t bytes) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::vector<char> data(bytes, 'x');
  const auto start = std::chrono::steady_clock::now();
  {
    std::vector<std::jthread> writers;
    for (int i = 0; i < count; ++i)
      writers.emplace_back([&, i] {
        const std::string path = folder + "/" + std::to_string(i);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 ||
            write(fd, data.data(), data.size()) !=
                static_cast<ssize_t>(data.size()) ||
            fdatasync(fd) != 0 || close(fd) != 0)
          Fail("cannot write " + path);
      });
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

} // namespace

int main(int argc, char **argv) {
  int rounds = 3;
  std::string base = std::filesystem::temp_directory_path().string();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--dir" && i + 1 < argc)
      base = argv[++i];
    else
      Fail("usage: batch_bench [--rounds N] [--dir TEMPDIR]");
  }
  constexpr int kPairs = 8;
  constexpr int kWidth = 6000;
  constexpr int kHeight = 4000;
  const int cores =
      static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

  const std::string folder = base + "/batch_bench." + std::to_string(getpid());
  const std::string in = folder + "/in";
  const std::string out = folder + "/out";
  std::filesystem::create_directories(in);
  std::printf("writing %d pairs of %d x %d in %s\n", kPairs, kWidth, kHeight,
              in.c_str());
  for (int i = 0; i < kPairs; ++i) {
    const std::string name = in + "/pair" + std::to_string(i);
    WriteEye(name + "_L.tga", kWidth, kHeight, i, 0);
    WriteEye(name + "_R.tga", kWidth, kHeight, i - 12, 3);
  }

  // Rounds alternate the two, so the shared machine's noise hits both alike.
  // The anaglyphs are cropped by the shift, 12 columns and 3 rows.
  const std::size_t outBytes =
      kTgaHeaderSize + 3ull * (kWidth - 12) * (kHeight - 3);
  std::vector<double> single;
  std::vector<double> all;
  std::vector<double> disk;
  for (int round = 0; round < rounds; ++round) {
    single.push_back(TimeBatch(in, out, 1));
    all.push_back(TimeBatch(in, out, cores));
    disk.push_back(TimeDiskFloor(out, kPairs, outBytes));
  }
  std::filesystem::remove_all(folder);

  const double singleRate = kPairs / SpreadOf(single).median;
  const double allRate = kPairs / SpreadOf(all).median;
  std::printf("median of %d rounds, %d pairs:\n", rounds, kPairs);
  std::printf("  1 job:    %6.2f pairs/s (%.2f s)\n", singleRate,
              SpreadOf(single).median);
  std::printf("  %2d jobs:  %6.2f pairs/s (%.2f s)\n", cores, allRate,
              SpreadOf(all).median);
  std::printf("  speed-up: %.2fx with %d cores (at most %d pairs at once)\n",
              allRate / singleRate, cores, std::min(cores, kPairs));
  std::printf("  disk floor: %6.2f pairs/s (writing and syncing the %d files "
              "alone, at once); all jobs reach %.0f%% of it\n",
              kPairs / SpreadOf(disk).median, kPairs,
              100 * allRate / (kPairs / SpreadOf(disk).median));
  return 0;
}
