// Times tandem-batch making the wiggle of a 24-megapixel JPEG pair as an
// animated WebP (lossy and lossless) and GIF file, beside the anaglyph of
// the same pair to JPEG as the reference, and FFmpeg making the same
// two-frame animations as a peer, in the same rounds. Each timing is a
// fresh process; the figures are medians with the lowest and highest run.
//
//   wiggle_bench [--rounds N] [--size W H] [--dir TEMPDIR] [--no-ffmpeg]
//
// The pair is the shared stereo pair enlarged to W x H (6000 x 4000) with
// ImageMagick, with mild noise as a camera's pictures have, as JPEG files
// (quality 92, 4:2:0, as cameras write them); every run shifts the left
// eye 20 pixels. FFmpeg is given the two eyes cropped to the same overlap
// as two JPEG frames of their own (made beforehand, outside the timing),
// and makes an animated WebP through libwebp_anim (libwebp's
// WebPAnimEncoder, at its default method 4) and a GIF through palettegen
// and paletteuse (its dithering, one palette). tandem-batch syncs its file
// to the disk, FFmpeg does not: give a TEMPDIR on tmpfs (/dev/shm) to leave
// the disk out.

#include "bench/benchsupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

void Run(const std::string &command) {
  if (std::system(command.c_str()) != 0)
    BenchFail("failed: " + command);
}

struct Job {
  std::string label;
  std::vector<std::string> args;
  std::string out;
};

} // namespace

int main(int argc, char **argv) {
  PairBenchOptions options = DefaultPairBenchOptions();
  options.rounds = 5;
  bool ffmpeg = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (TakePairBenchOption(options, argc, argv, i))
      continue;
    if (arg == "--no-ffmpeg")
      ffmpeg = false;
    else
      BenchFail("usage: wiggle_bench [--rounds N] [--size W H] [--dir TEMPDIR] "
                "[--no-ffmpeg]");
  }
  const int rounds = options.rounds;
  const int width = options.width;
  const int height = options.height;
  if (!HaveProgram("convert"))
    BenchFail(
        "needs ImageMagick to make the pair: apt-get install imagemagick");
  if (ffmpeg && !HaveProgram("ffmpeg")) {
    std::printf("ffmpeg is not installed (apt-get install ffmpeg): ours "
                "only\n");
    ffmpeg = false;
  }

  const std::string folder = MakeBenchFolder(options.tempRoot, "wiggle_bench");
  for (const char *eye : {"L", "R"})
    MakeCameraJpeg(std::string(LUMIVEX_DATA_DIR "/aloe_") + eye + ".tga", width,
                   height, folder + "/" + eye + ".jpg");
  // FFmpeg's frames: the left eye's part of the overlap of a shift of 20
  // (its columns 0 .. width - 21) and the right eye's (20 .. width - 1).
  constexpr int kShift = 20;
  const std::string crop =
      std::to_string(width - kShift) + "x" + std::to_string(height) + "+";
  Run("convert '" + folder + "/L.jpg' -crop " + crop + "0+0 -quality 92 '" +
      folder + "/frame1.jpg'");
  Run("convert '" + folder + "/R.jpg' -crop " + crop + std::to_string(kShift) +
      "+0 -quality 92 '" + folder + "/frame2.jpg'");

  const std::string left = folder + "/L.jpg";
  const std::string right = folder + "/R.jpg";
  const std::string shift = std::to_string(kShift);
  std::vector<Job> jobs = {
      {"anaglyph to JPEG",
       {TANDEM_BATCH, "--dx", shift, left, right, folder + "/anaglyph.jpg"},
       folder + "/anaglyph.jpg"},
      {"wiggle WebP",
       {TANDEM_BATCH, "--layout", "wiggle", "--dx", shift, left, right,
        folder + "/wiggle.webp"},
       folder + "/wiggle.webp"},
      {"wiggle WebP lossless",
       {TANDEM_BATCH, "--layout", "wiggle", "--lossless", "--dx", shift, left,
        right, folder + "/lossless.webp"},
       folder + "/lossless.webp"},
      {"wiggle GIF",
       {TANDEM_BATCH, "--layout", "wiggle", "--dx", shift, left, right,
        folder + "/wiggle.gif"},
       folder + "/wiggle.gif"},
      {"wiggle WebP --frames 4",
       {TANDEM_BATCH, "--layout", "wiggle", "--frames", "4", "--dx", shift,
        left, right, folder + "/frames4.webp"},
       folder + "/frames4.webp"},
  };
  if (ffmpeg) {
    const std::vector<std::string> input = {
        "ffmpeg",     "-hide_banner",
        "-loglevel",  "error",
        "-nostdin",   "-y",
        "-framerate", "7",
        "-i",         folder + "/frame%d.jpg"};
    std::vector<std::string> webp = input;
    webp.insert(webp.end(),
                {"-c:v", "libwebp_anim", "-lossless", "0", "-quality", "92",
                 "-loop", "0", folder + "/ffmpeg.webp"});
    jobs.push_back(
        {"ffmpeg WebP (WebPAnimEncoder)", webp, folder + "/ffmpeg.webp"});
    std::vector<std::string> gif = input;
    gif.insert(gif.end(), {"-filter_complex",
                           "split[a][b];[a]palettegen[p];[b][p]paletteuse",
                           "-loop", "0", folder + "/ffmpeg.gif"});
    jobs.push_back({"ffmpeg GIF (palettegen)", gif, folder + "/ffmpeg.gif"});
  }

  std::printf("pair: %d x %d JPEG (quality 92, 4:2:0), shifted %d; %u "
              "cores; %d rounds, fresh processes\n",
              width, height, kShift, std::thread::hardware_concurrency(),
              rounds);
  std::printf("load average before: %s\n", MachineLoad().c_str());
  std::vector<std::vector<std::string>> commands;
  for (const Job &job : jobs)
    commands.push_back(job.args);
  const RoundTimes times = TimeInRounds(commands, rounds);
  std::map<std::string, std::vector<double>> wall;
  std::map<std::string, double> peak;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    wall[jobs[i].label] = times.milliseconds[i];
    peak[jobs[i].label] = times.peakMiB[i];
  }
  std::printf("load average after: %s\n\n", MachineLoad().c_str());

  const std::string reference = jobs[0].label;
  std::printf("%-30s %21s %8s %8s %19s\n", "", "ms: median [min - max]", "MB",
              "peak MiB", "x anaglyph [min-max]");
  for (const Job &job : jobs) {
    const Spread s = SpreadOf(wall[job.label]);
    const Spread ratio = RatioByRound(wall[job.label], wall[reference]);
    std::printf("%-30s %7.0f [%5.0f - %5.0f] %8.1f %8.0f %7.2f [%4.2f-%4.2f]\n",
                job.label.c_str(), s.median, s.low, s.high,
                std::filesystem::file_size(job.out) / 1e6, peak[job.label],
                ratio.median, ratio.low, ratio.high);
  }
  std::filesystem::remove_all(folder);
  return 0;
}
