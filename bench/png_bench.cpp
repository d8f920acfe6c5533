// Times tandem-batch writing a 24-megapixel anaglyph as PNG against the PNG
// writers of libvips, FFmpeg and ImageMagick given the same anaglyph, and
// against another build of tandem-batch (today's main, say). Each timing is
// a fresh process; the figures are medians with their spread, and every
// file's size. Every PNG is read back and checked against the anaglyph,
// pixel for pixel.
//
//   png_bench [--rounds N] [--size W H] [--dir TEMPDIR] [--before OLD]
//             [--method M] [--smooth]
//
// The pair is the shared stereo pair enlarged to W x H (6000 x 4000) with
// ImageMagick, with mild noise as a camera's pictures have (--smooth: none,
// the smoothness of an enlargement), written as TGA files. tandem-batch
// reads the pair, makes the anaglyph (--method, color by default) and
// writes it; the others only convert the anaglyph, made beforehand by
// tandem-batch, from an uncompressed file: `vips copy` from libvips' own .v
// file, `ffmpeg -i` and ImageMagick's `convert` from a PPM, each at its own
// default settings. The peers are found on PATH (vips from libvips-tools,
// ffmpeg, convert from imagemagick); one that is missing is named and
// skipped. tandem-batch syncs its file to the disk before it renames it
// into place, the others do not: give a TEMPDIR on tmpfs (/dev/shm) to leave
// the disk out.

#include "batch/formats/picturereader.h"
#include "bench/benchsupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

void Run(const std::string &command) {
  if (std::system(command.c_str()) != 0)
    BenchFail("failed: " + command);
}

struct Writer {
  std::string name;
  std::vector<std::string> args;
  std::string out;
};

} // namespace

int main(int argc, char **argv) {
  PairBenchOptions options = DefaultPairBenchOptions();
  std::string before;
  std::string method = "color";
  bool smooth = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (TakePairBenchOption(options, argc, argv, i))
      continue;
    if (arg == "--before" && i + 1 < argc)
      before = argv[++i];
    else if (arg == "--method" && i + 1 < argc)
      method = argv[++i];
    else if (arg == "--smooth")
      smooth = true;
    else
      BenchFail("usage: png_bench [--rounds N] [--size W H] [--dir TEMPDIR] "
                "[--before OLD] [--method M] [--smooth]");
  }
  const int rounds = options.rounds;
  const int width = options.width;
  const int height = options.height;
  if (!HaveProgram("convert"))
    BenchFail(
        "needs ImageMagick to make the pair: apt-get install imagemagick");

  const std::string folder = MakeBenchFolder(options.tempRoot, "png_bench");
  const std::string size =
      std::to_string(width) + "x" + std::to_string(height) + "!";
  for (const char *eye : {"L", "R"})
    Run(std::string("convert '" LUMIVEX_DATA_DIR "/aloe_") + eye +
        ".tga' -auto-orient -resize " + size +
        (smooth ? "" : " -seed 1 -attenuate 0.4 +noise Gaussian") +
        " -orient TopLeft -alpha off -type TrueColor -compress None '" +
        folder + "/" + eye + ".tga'");
  const std::string left = folder + "/L.tga";
  const std::string right = folder + "/R.tga";
  const std::string anaglyph = folder + "/anaglyph.tga";
  RunFresh({TANDEM_BATCH, "--method", method, left, right, anaglyph});
  Run("convert '" + anaglyph + "' '" + folder + "/anaglyph.ppm'");

  std::vector<Writer> writers = {
      {"tandem-batch",
       {TANDEM_BATCH, "--method", method, left, right, folder + "/ours.png"},
       folder + "/ours.png"}};
  if (!before.empty())
    writers.push_back(
        {"tandem-batch before",
         {before, "--method", method, left, right, folder + "/before.png"},
         folder + "/before.png"});
  if (HaveProgram("vips")) {
    Run("vips copy '" + folder + "/anaglyph.ppm' '" + folder + "/anaglyph.v'");
    writers.push_back(
        {"libvips (vips copy)",
         {"vips", "copy", folder + "/anaglyph.v", folder + "/vips.png"},
         folder + "/vips.png"});
  } else {
    std::printf("vips is not installed (apt-get install libvips-tools): "
                "skipped\n");
  }
  if (HaveProgram("ffmpeg"))
    writers.push_back({"FFmpeg",
                       {"ffmpeg", "-v", "error", "-y", "-i",
                        folder + "/anaglyph.ppm", folder + "/ffmpeg.png"},
                       folder + "/ffmpeg.png"});
  else
    std::printf("ffmpeg is not installed (apt-get install ffmpeg): skipped\n");
  writers.push_back(
      {"ImageMagick (convert)",
       {"convert", folder + "/anaglyph.ppm", folder + "/magick.png"},
       folder + "/magick.png"});

  std::printf("pair: %d x %d, method %s, %s\n", width, height, method.c_str(),
              smooth ? "smooth" : "mild noise");
  std::printf("load average before: %s\n", MachineLoad().c_str());
  std::map<std::string, std::vector<double>> wall;
  std::map<std::string, double> peak;
  std::vector<std::size_t> order(writers.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  for (int round = 0; round < rounds; ++round) {
    // A different writer goes first each round, so that none always meets
    // a cold or a warm cache.
    std::rotate(order.begin(), order.begin() + 1, order.end());
    for (const std::size_t i : order) {
      const ProcessRun run = RunFresh(writers[i].args);
      wall[writers[i].name].push_back(run.seconds * 1000);
      peak[writers[i].name] = std::max(peak[writers[i].name], run.peakMiB);
    }
  }
  std::printf("load average after: %s\n", MachineLoad().c_str());

  // Read only now: the processes timed start from this one, whose memory
  // would count in their peaks.
  DecodedPicture reference;
  if (!ReadPictureFile(anaglyph, reference).Ok())
    BenchFail("cannot read the anaglyph back");
  for (const Writer &w : writers) {
    DecodedPicture back;
    const DecodeStatus read = ReadPictureFile(w.out, back);
    if (!read.Ok() || back.width != reference.width ||
        back.height != reference.height ||
        !std::equal(back.pixels.get(),
                    back.pixels.get() + back.RowBytes() * back.height,
                    reference.pixels.get()))
      BenchFail(w.name + " did not write the anaglyph's pixels");
  }
  std::printf("%d rounds, fresh processes; every PNG holds the %d x %d "
              "anaglyph's pixels (%zu bytes uncompressed)\n",
              rounds, reference.width, reference.height,
              reference.RowBytes() * reference.height);
  std::printf("%-24s %21s %9s %8s %8s %9s\n", "", "ms: median [min - max]",
              "MB", "x size", "x time", "peak MiB");
  const Spread ours = SpreadOf(wall["tandem-batch"]);
  const double ourSize = std::filesystem::file_size(writers[0].out);
  for (const Writer &w : writers) {
    const Spread s = SpreadOf(wall[w.name]);
    const double bytes = std::filesystem::file_size(w.out);
    std::printf("%-24s %7.0f [%5.0f - %5.0f] %9.2f %8.3f %8.2f %9.0f\n",
                w.name.c_str(), s.median, s.low, s.high, bytes / 1e6,
                bytes / ourSize, s.median / ours.median, peak[w.name]);
  }
  std::printf("(x size and x time: against tandem-batch; above 1 means "
              "larger or slower than it)\n");
  std::filesystem::remove_all(folder);
  return 0;
}
