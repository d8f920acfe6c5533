// Times tandem-batch on a 24-megapixel JPEG pair (quality 92, made with
// ImageMagick from the shared stereo pair), a colour anaglyph written as JPEG
// (quality 92), PNG and TGA; against FFmpeg reading the same two JPEGs into
// its stereo3d filter and writing a JPEG, in the same run. Each timing is a
// fresh process; the figures are medians with their spread.
//
//   format_bench [--rounds N] [--size W H] [--dir TEMPDIR]
//
// tandem-batch syncs its file to the disk before it renames it into place;
// FFmpeg does not. Give a TEMPDIR on tmpfs (/dev/shm) to leave the disk out.

#include "bench/benchsupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

int main(int argc, char **argv) {
  PairBenchOptions options = DefaultPairBenchOptions();
  for (int i = 1; i < argc; ++i)
    if (!TakePairBenchOption(options, argc, argv, i))
      BenchFail(
          "usage: format_bench [--rounds N] [--size W H] [--dir TEMPDIR]");
  if (!HaveProgram("convert"))
    BenchFail("needs ImageMagick: apt-get install imagemagick");
  const bool withFfmpeg = HaveProgram("ffmpeg");
  if (!withFfmpeg)
    std::printf("ffmpeg is not installed (apt-get install ffmpeg): timing "
                "ours only\n");

  const std::string folder = MakeBenchFolder(options.tempRoot, "format_bench");
  for (const char *eye : {"L", "R"})
    MakeCameraJpeg(std::string(LUMIVEX_DATA_DIR "/aloe_") + eye + ".tga",
                   options.width, options.height, folder + "/" + eye + ".jpg");
  const std::string left = folder + "/L.jpg";
  const std::string right = folder + "/R.jpg";
  std::printf("pair: %d x %d, JPEG quality 92, %.1f + %.1f MB\n", options.width,
              options.height, std::filesystem::file_size(left) / 1e6,
              std::filesystem::file_size(right) / 1e6);

  std::vector<std::string> cases = {"jpg", "png", "tga"};
  if (withFfmpeg)
    cases.push_back("ffmpeg");
  std::map<std::string, std::vector<double>> wall;
  for (int round = 0; round < options.rounds; ++round) {
    // A different case goes first each round, so that none always meets a
    // cold or a warm cache.
    std::rotate(cases.begin(), cases.begin() + 1, cases.end());
    for (const std::string &c : cases) {
      if (c == "ffmpeg") {
        wall[c].push_back(
            RunFresh({"ffmpeg", "-v", "error", "-y", "-i", left, "-i", right,
                      "-filter_complex", "[0][1]hstack,stereo3d=sbsl:arcc",
                      "-q:v", "2", folder + "/ffmpeg.jpg"})
                .seconds *
            1000);
        continue;
      }
      wall[c].push_back(RunFresh({TANDEM_BATCH, "--colored", left, right,
                                  folder + "/ours." + c})
                            .seconds *
                        1000);
    }
  }

  std::printf("%d rounds, fresh processes; ms as median [min - max]\n",
              options.rounds);
  for (const std::string c : {"jpg", "png", "tga", "ffmpeg"}) {
    if (!wall.count(c))
      continue;
    const Spread w = SpreadOf(wall[c]);
    std::printf("%-26s %7.0f [%5.0f - %5.0f]",
                c == "ffmpeg" ? "ffmpeg stereo3d to JPEG"
                              : ("tandem-batch to " + c).c_str(),
                w.median, w.low, w.high);
    if (c != "ffmpeg")
      std::printf("  (%.1f MB)",
                  std::filesystem::file_size(folder + "/ours." + c) / 1e6);
    std::printf("\n");
  }
  if (withFfmpeg) {
    const double ours = SpreadOf(wall["jpg"]).median;
    const double theirs = SpreadOf(wall["ffmpeg"]).median;
    std::printf("JPEG pair to JPEG anaglyph: tandem-batch (which also syncs "
                "its file to the disk) is %.2f x as fast as ffmpeg (%.1f MB "
                "against %.1f MB)\n",
                theirs / ours,
                std::filesystem::file_size(folder + "/ours.jpg") / 1e6,
                std::filesystem::file_size(folder + "/ffmpeg.jpg") / 1e6);
  }
  std::filesystem::remove_all(folder);
  return 0;
}
