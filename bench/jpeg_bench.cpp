// Times tandem-batch making a colour anaglyph of a 24-megapixel JPEG pair
// (quality 92, 4:2:0, as a camera writes it; made with ImageMagick from the
// shared stereo pair) as a 4:4:4 JPEG at quality 92, every run a fresh
// process, against what the same bytes cost elsewhere in the same rounds:
//   - the floor: libjpeg-turbo decoding one eye, then encoding and syncing
//     a picture of the output's size (jpeg_floor), one after the other;
//   - libvips making the same anaglyph (vips_anaglyph, where libvips-dev
//     was installed at build time), at the same quality and subsampling;
//   - FFmpeg's stereo3d colour anaglyph (arcc) written as a 4:4:4 JPEG;
//   - with --before, another build of tandem-batch (today's main, say).
// Then with --auto (ours and the older build) on that pair, whose left eye
// it turns, and on one whose left eye is only moved (the right eye cut and
// moved by 40 and 6 pixels); and --dir on PAIRS pairs with one job and with
// one job per core: the peak memory per job.
//
//   jpeg_bench [--rounds N] [--size W H] [--dir TEMPDIR] [--pairs N]
//              [--before OLD_TANDEM_BATCH] [--no-dir]
//
// Medians with the lowest and highest run; the ratios are the medians of
// each round's ratio. tandem-batch and the floor sync their files; libvips
// and FFmpeg do not: give a TEMPDIR on tmpfs (/dev/shm) to leave the disk
// out. The machine's load is printed before and after.

#include "batch/formats/jpegdecoder.h"
#include "bench/benchsupport.h"
#include "tests/support/filebytes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

void MakePair(const std::string &folder, int width, int height) {
  for (const char *eye : {"L", "R"})
    MakeCameraJpeg(std::string(LUMIVEX_DATA_DIR "/aloe_") + eye + ".tga", width,
                   height, folder + "/" + eye + ".jpg");
  const std::string size =
      std::to_string(width) + "x" + std::to_string(height) + "!";
  // The left eye moved by whole pixels alone: a pair that --auto lines up
  // without turning or scaling the left eye.
  const std::string moved =
      "convert '" + folder + "/R.jpg' -crop " + std::to_string(width - 40) +
      "x" + std::to_string(height - 6) +
      "+40+6 +repage -background black -extent " + size +
      " -sampling-factor 2x2 -quality 92 '" + folder + "/M.jpg'";
  if (std::system(moved.c_str()) != 0)
    BenchFail("cannot make the moved eye with ImageMagick's convert");
}

DecodedPicture Decode(const std::string &path) {
  const std::string bytes = ReadBytes(path);
  DecodedPicture picture;
  if (!JpegDecoder()
           .Decode(reinterpret_cast<const std::uint8_t *>(bytes.data()),
                   bytes.size(), picture)
           .Ok())
    BenchFail("cannot decode " + path);
  return picture;
}

// How far another tool's anaglyph lies from ours: the mean and the largest
// difference of a channel, after both were encoded at the same quality.
void Compare(const std::string &name, const DecodedPicture &ours,
             const std::string &path) {
  const DecodedPicture theirs = Decode(path);
  if (theirs.width != ours.width || theirs.height != ours.height) {
    std::printf("  %-18s %d x %d, not %d x %d\n", name.c_str(), theirs.width,
                theirs.height, ours.width, ours.height);
    return;
  }
  double sum = 0;
  int most = 0;
  for (int y = 0; y < ours.height; ++y)
    for (std::size_t i = 0; i < ours.RowBytes(); ++i) {
      const int d = std::abs(int(ours.Row(y)[i]) - theirs.Row(y)[i]);
      sum += d;
      most = std::max(most, d);
    }
  std::printf("  %-18s mean difference %.2f, largest %d (of 255)\n",
              name.c_str(), sum / (double(ours.height) * ours.RowBytes()),
              most);
}

struct Runs {
  std::vector<double> ms;
  std::vector<double> mib;
};

} // namespace

int main(int argc, char **argv) {
  PairBenchOptions options = DefaultPairBenchOptions();
  int pairs = 15;
  bool withDir = true;
  std::string before;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (TakePairBenchOption(options, argc, argv, i))
      continue;
    if (arg == "--pairs" && i + 1 < argc)
      pairs = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--before" && i + 1 < argc)
      before = argv[++i];
    else if (arg == "--no-dir")
      withDir = false;
    else
      BenchFail("usage: jpeg_bench [--rounds N] [--size W H] [--dir TEMPDIR] "
                "[--pairs N] [--before OLD_TANDEM_BATCH] [--no-dir]");
  }
  const int rounds = options.rounds;
  const int width = options.width;
  const int height = options.height;
  if (!HaveProgram("convert"))
    BenchFail("needs ImageMagick: apt-get install imagemagick");
  const bool withFfmpeg = HaveProgram("ffmpeg");
  if (!withFfmpeg)
    std::printf("ffmpeg is not installed (apt-get install ffmpeg): left out\n");
#ifdef VIPS_ANAGLYPH
  const bool withVips = true;
#else
  const bool withVips = false;
  std::printf("libvips-dev was not installed when this was built (apt-get "
              "install libvips-dev, then build again): libvips left out\n");
#endif

  const std::string folder = MakeBenchFolder(options.tempRoot, "jpeg_bench");
  MakePair(folder, width, height);
  const std::string left = folder + "/L.jpg";
  const std::string right = folder + "/R.jpg";
  const std::string moved = folder + "/M.jpg";
  const auto out = [&](const std::string &name) {
    return folder + "/" + name + ".jpg";
  };
  std::printf("pair: %d x %d, JPEG quality 92, 4:2:0, %.1f + %.1f MB; "
              "output 4:4:4 at quality 92\n",
              width, height, fs::file_size(left) / 1e6,
              fs::file_size(right) / 1e6);
  std::printf("load average before: %s (%u cores)\n", MachineLoad().c_str(),
              std::thread::hardware_concurrency());

  std::map<std::string, std::vector<std::string>> commands;
  commands["tandem-batch"] = {TANDEM_BATCH, "--colored", left, right,
                              out("ours")};
  commands["tandem-batch --auto"] = {TANDEM_BATCH, "--colored", "--auto",
                                     left,         right,       out("auto")};
  commands["tandem-batch --auto, moved"] = {
      TANDEM_BATCH, "--colored", "--auto", moved, right, out("automoved")};
  if (!before.empty()) {
    commands["before"] = {before, "--colored", left, right, out("before")};
    commands["before --auto"] = {before, "--colored", "--auto",
                                 left,   right,       out("beforeauto")};
    commands["before --auto, moved"] = {
        before, "--colored", "--auto", moved, right, out("beforemoved")};
  }
  commands["floor"] = {JPEG_FLOOR, left, out("floor"), "92"};
#ifdef VIPS_ANAGLYPH
  commands["libvips"] = {VIPS_ANAGLYPH, left, right, out("vips"), "92"};
#endif
  if (withFfmpeg) {
    std::vector<std::string> ffmpeg = FfmpegAnaglyphArgs(
        left, right, out("ffmpeg"), width, height, 0, 0, true);
    // A JPEG without chroma subsampling at FFmpeg's finest quantiser scale.
    ffmpeg.erase(ffmpeg.end() - 3, ffmpeg.end() - 1);
    ffmpeg.insert(ffmpeg.end() - 1,
                  {"-pix_fmt", "yuvj444p", "-q:v", "2", "-qmin", "1"});
    commands["FFmpeg"] = ffmpeg;
  }

  std::vector<std::string> order;
  for (const auto &[name, command] : commands)
    order.push_back(name);
  std::map<std::string, Runs> runs;
  for (int round = 0; round < rounds; ++round) {
    // A different case goes first each round, so that none always meets a
    // cold or a warm cache.
    std::rotate(order.begin(), order.begin() + 1, order.end());
    for (const std::string &name : order) {
      const ProcessRun run = RunFresh(commands[name]);
      runs[name].ms.push_back(1000 * run.seconds);
      runs[name].mib.push_back(run.peakMiB);
    }
  }
  const auto ratio = [&](const std::string &a, const std::string &b) {
    std::vector<double> each;
    for (int r = 0; r < rounds; ++r)
      each.push_back(runs[a].ms[r] / runs[b].ms[r]);
    return SpreadOf(each);
  };

  std::printf("\n%d rounds, fresh processes; ms and peak MiB as median "
              "[lowest - highest]\n",
              rounds);
  std::printf("%-22s %22s %20s %14s %14s\n", "", "time (ms)", "peak (MiB)",
              "x ours", "x floor");
  for (const auto &[name, run] : runs) {
    const Spread t = SpreadOf(run.ms);
    const Spread m = SpreadOf(run.mib);
    std::printf("%-22s %6.0f [%5.0f - %5.0f] %6.1f [%5.1f - %5.1f] %6.2f "
                "[%4.2f-%4.2f] %6.2f\n",
                name.c_str(), t.median, t.low, t.high, m.median, m.low, m.high,
                ratio(name, "tandem-batch").median,
                ratio(name, "tandem-batch").low,
                ratio(name, "tandem-batch").high, ratio(name, "floor").median);
  }

  std::printf("\ngoals (medians of the rounds' ratios):\n");
  std::printf("  tandem-batch / floor  %.2f  (goal <= 1.2)\n",
              ratio("tandem-batch", "floor").median);
  if (withVips)
    std::printf("  libvips / tandem-batch  %.2f  (goal >= 1.5)\n",
                ratio("libvips", "tandem-batch").median);
  if (withFfmpeg)
    std::printf("  FFmpeg / tandem-batch  %.2f  (goal >= 4)\n",
                ratio("FFmpeg", "tandem-batch").median);
  std::printf("  peak memory  %.1f MiB  (goal <= 64), with --auto %.1f MiB "
              "turning the left eye, %.1f MiB moving it (goal <= 128)\n",
              SpreadOf(runs["tandem-batch"].mib).median,
              SpreadOf(runs["tandem-batch --auto"].mib).median,
              SpreadOf(runs["tandem-batch --auto, moved"].mib).median);
  if (!before.empty())
    std::printf(
        "  before / tandem-batch  %.2f, with --auto %.2f, moved "
        "%.2f\n",
        ratio("before", "tandem-batch").median,
        ratio("before --auto", "tandem-batch --auto").median,
        ratio("before --auto, moved", "tandem-batch --auto, moved").median);

  if (withDir) {
    const std::string in = folder + "/in";
    fs::create_directories(in);
    for (int i = 0; i < pairs; ++i) {
      fs::create_hard_link(left, in + "/p" + std::to_string(i) + "_L.jpg");
      fs::create_hard_link(right, in + "/p" + std::to_string(i) + "_R.jpg");
    }
    const unsigned cores = std::thread::hardware_concurrency();
    std::printf("\n--dir on %d pairs, --format jpeg, %d rounds:\n", pairs,
                std::max(1, rounds / 2));
    std::printf("%-28s %22s %20s %16s\n", "", "time (ms)", "peak (MiB)",
                "MiB a job");
    std::vector<std::string> tools = {TANDEM_BATCH};
    if (!before.empty())
      tools.push_back(before);
    for (const std::string &tool : tools)
      for (const unsigned jobs :
           {1u, std::max(1u, std::min<unsigned>(cores, pairs))}) {
        Runs dir;
        for (int round = 0; round < std::max(1, rounds / 2); ++round) {
          fs::remove_all(folder + "/out");
          const ProcessRun run =
              RunFresh({tool, "--colored", "--format", "jpeg", "--jobs",
                        std::to_string(jobs), "--dir", in, folder + "/out"});
          dir.ms.push_back(1000 * run.seconds);
          dir.mib.push_back(run.peakMiB);
        }
        const Spread t = SpreadOf(dir.ms);
        const Spread m = SpreadOf(dir.mib);
        const std::string name =
            std::string(tool == before ? "before" : "tandem-batch") +
            " --jobs " + std::to_string(jobs);
        std::printf(
            "%-28s %6.0f [%5.0f - %5.0f] %6.1f [%5.1f - %5.1f] %10.1f\n",
            name.c_str(), t.median, t.low, t.high, m.median, m.low, m.high,
            m.median / jobs);
      }
  }
  // Last, as a spawned process's peak counts this one's (the exec keeps the
  // highest resident size of the memory it started in), and the pictures
  // compared are large.
  std::printf("\nthe same anaglyph? against tandem-batch's, decoded:\n");
  const DecodedPicture ours = Decode(out("ours"));
  if (!before.empty())
    Compare("before", ours, out("before"));
  if (withVips)
    Compare("libvips", ours, out("vips"));
  if (withFfmpeg)
    Compare("FFmpeg", ours, out("ffmpeg"));

  std::printf("\nload average after: %s\n", MachineLoad().c_str());
  fs::remove_all(folder);
  return 0;
}
