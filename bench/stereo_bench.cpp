// Times tandem-batch writing a 24-megapixel JPEG pair as one MPO file
// against --split into two JPEG files of the same quality and subsampling,
// and as a JPS file against the colour anaglyph of the same pair as a JPEG
// file and against FFmpeg's stereo3d making the same side-by-side picture,
// in the same rounds. Each timing is a fresh process; the figures are
// medians with the lowest and highest run.
//
//   stereo_bench [--rounds N] [--size W H] [--dir TEMPDIR] [--no-ffmpeg]
//
// The pair is the shared stereo pair enlarged to W x H (6000 x 4000) with
// ImageMagick, with mild noise as a camera's pictures have, as JPEG files
// (quality 92, 4:2:0, as cameras write them). Ours are written at the
// default quality 92 and 4:4:4; FFmpeg's at -q:v 2 in 4:4:4. FFmpeg is
// given the two eyes side by side (hstack) and makes sbsr, the cross-eyed
// picture a JPS file holds. The MPO file's two pictures are checked to be
// the two JPEG files --split writes, pixel for pixel. tandem-batch syncs its
// files to the disk, FFmpeg does not: give a TEMPDIR on tmpfs (/dev/shm) to
// leave the disk out.

#include "batch/formats/picturereader.h"
#include "bench/benchsupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Job {
  std::string label;
  std::vector<std::string> args;
  // The files it writes.
  std::vector<std::string> outs;
};

DecodedPicture Read(const std::string &path) {
  DecodedPicture picture;
  if (!ReadPictureFile(path, picture).Ok())
    BenchFail("cannot read " + path);
  return picture;
}

bool SamePixels(const DecodedPicture &a, const DecodedPicture &b) {
  if (a.width != b.width || a.height != b.height)
    return false;
  for (int y = 0; y < a.height; ++y)
    if (std::memcmp(a.Row(y), b.Row(y), a.RowBytes()) != 0)
      return false;
  return true;
}

} // namespace

int main(int argc, char **argv) {
  PairBenchOptions options = DefaultPairBenchOptions();
  bool ffmpeg = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (TakePairBenchOption(options, argc, argv, i))
      continue;
    if (arg == "--no-ffmpeg")
      ffmpeg = false;
    else
      BenchFail("usage: stereo_bench [--rounds N] [--size W H] [--dir TEMPDIR] "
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

  const std::string folder = MakeBenchFolder(options.tempRoot, "stereo_bench");
  for (const char *eye : {"L", "R"})
    MakeCameraJpeg(std::string(LUMIVEX_DATA_DIR "/aloe_") + eye + ".tga", width,
                   height, folder + "/" + eye + ".jpg");
  const std::string left = folder + "/L.jpg";
  const std::string right = folder + "/R.jpg";
  const auto at = [&](const std::string &name) { return folder + "/" + name; };

  std::vector<Job> jobs = {
      {"mpo", {TANDEM_BATCH, left, right, at("o.mpo")}, {at("o.mpo")}},
      {"split to two jpeg",
       {TANDEM_BATCH, "--split", left, right, at("s_L.jpg"), at("s_R.jpg")},
       {at("s_L.jpg"), at("s_R.jpg")}},
      {"jps", {TANDEM_BATCH, left, right, at("o.jps")}, {at("o.jps")}},
      {"anaglyph jpeg",
       {TANDEM_BATCH, "--colored", left, right, at("a.jpg")},
       {at("a.jpg")}},
  };
  if (ffmpeg)
    jobs.push_back(
        {"ffmpeg sbsr jpeg",
         {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
          "-i", left, "-i", right, "-filter_complex",
          "[0:v][1:v]hstack=inputs=2,stereo3d=in=sbsl:out=sbsr", "-frames:v",
          "1", "-pix_fmt", "yuvj444p", "-q:v", "2", at("f.jpg")},
         {at("f.jpg")}});

  std::printf("pair: %d x %d JPEG (quality 92, 4:2:0); ours written at "
              "quality 92, 4:4:4; %u cores; %d rounds, fresh processes\n",
              width, height, std::thread::hardware_concurrency(), rounds);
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

  const auto ratio = [&](const std::string &label, const std::string &to) {
    return RatioByRound(wall[label], wall[to]);
  };
  std::printf("%-20s %22s %7s %8s\n", "", "ms: median [min - max]", "MB",
              "peak MiB");
  for (const Job &job : jobs) {
    const Spread s = SpreadOf(wall[job.label]);
    double bytes = 0;
    for (const std::string &out : job.outs)
      bytes += static_cast<double>(std::filesystem::file_size(out));
    std::printf("%-20s %8.0f [%5.0f - %5.0f] %7.1f %8.0f\n", job.label.c_str(),
                s.median, s.low, s.high, bytes / 1e6, peak[job.label]);
  }
  std::printf("\n");
  const struct {
    const char *label, *to;
    double goal;
    bool below;
  } goals[] = {{"mpo", "split to two jpeg", 1.2, false},
               {"jps", "anaglyph jpeg", 1.3, false},
               {"jps", "ffmpeg sbsr jpeg", 1.0, true}};
  for (const auto &goal : goals) {
    if (!wall.count(goal.to))
      continue;
    const Spread r = ratio(goal.label, goal.to);
    const bool met = goal.below ? r.median < goal.goal : r.median <= goal.goal;
    std::printf("%s / %s: %.2f [%.2f - %.2f], goal %s %.1f: %s\n", goal.label,
                goal.to, r.median, r.low, r.high,
                goal.below ? "<" : "<=", goal.goal, met ? "met" : "NOT met");
  }
  std::printf("(each the median of the ratios round by round)\n");

  // Checked only now: the processes timed start from this one, whose memory
  // would count in their peaks.
  DecodedPicture eyes[2];
  if (!ReadStereoFile(at("o.mpo"), JpsOrder::kCrossEyed, eyes[0], eyes[1]).Ok())
    BenchFail("cannot read the MPO file back");
  if (!SamePixels(eyes[0], Read(at("s_L.jpg"))) ||
      !SamePixels(eyes[1], Read(at("s_R.jpg"))))
    BenchFail("the MPO file's pictures are not the split eyes");
  std::printf("the MPO file's pictures are the split eyes, pixel for pixel\n");
  std::filesystem::remove_all(folder);
  return 0;
}
