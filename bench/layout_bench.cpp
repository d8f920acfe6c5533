// Times tandem-batch making each layout for screens from a 24-megapixel
// pair against its own anaglyph of the same pair to the same format, and
// against FFmpeg's stereo3d making the same layout, in the same rounds.
// Each timing is a fresh process; the figures are medians with the lowest
// and highest run.
//
//   layout_bench [--rounds N] [--size W H] [--dir TEMPDIR] [--no-ffmpeg]
//                [--only tga|jpeg]
//
// The pair is the shared stereo pair enlarged to W x H (6000 x 4000) with
// ImageMagick, with mild noise as a camera's pictures have, as TGA files
// and as JPEG files (quality 92, 4:2:0, as cameras write them). From the
// TGA pair it writes TGA and PNG, from the JPEG pair TGA, PNG and JPEG.
// FFmpeg is given the two eyes side by side (hstack) and makes sbs2l, ab2l,
// irl and icl; its sbs2l and ab2l keep each eye whole and only mark the
// picture's aspect, and its irl and icl hold each eye whole, twice our
// pixels, so the squeezed pictures are also made by FFmpeg with a scale
// (area average) after stereo3d, which is the picture ours is. The
// interleaved pictures are checked against FFmpeg's pixel for pixel, the
// squeezed ones against its area scale within 1 a channel. tandem-batch
// syncs its file to the disk, FFmpeg does not: give a TEMPDIR on tmpfs
// (/dev/shm) to leave the disk out.

#include "batch/formats/picturereader.h"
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

// One layout of ours and FFmpeg's stereo3d modes for it.
struct Layout {
  std::string name;       // as --layout takes it; empty for the anaglyph
  std::string method;     // the anaglyph's
  std::string ffmpegMode; // stereo3d's output; empty for none
  // The filter after stereo3d that makes the same picture as ours.
  bool squeezeWidth = false;
  bool squeezeHeight = false;
};

struct Job {
  std::string label;
  std::vector<std::string> args;
  std::string out;
};

std::vector<std::string> Ours(const std::string &left, const std::string &right,
                              const Layout &layout, const std::string &out) {
  std::vector<std::string> args = {TANDEM_BATCH};
  if (layout.name.empty())
    args.insert(args.end(), {"--method", layout.method});
  else
    args.insert(args.end(), {"--layout", layout.name});
  args.insert(args.end(), {left, right, out});
  return args;
}

std::vector<std::string> Ffmpeg(const std::string &left,
                                const std::string &right,
                                const std::string &mode,
                                const std::string &after,
                                const std::string &out) {
  std::vector<std::string> args = {
      "ffmpeg",
      "-hide_banner",
      "-loglevel",
      "error",
      "-nostdin",
      "-y",
      "-i",
      left,
      "-i",
      right,
      "-filter_complex",
      "[0:v]format=rgb24[l];[1:v]format=rgb24[r];[l][r]"
      "hstack=inputs=2,stereo3d=in=sbsl:out=" +
          mode + after,
      "-frames:v",
      "1"};
  if (out.ends_with(".tga"))
    args.insert(args.end(), {"-rle", "0"});
  if (out.ends_with(".jpg"))
    args.insert(args.end(), {"-pix_fmt", "yuvj444p", "-q:v", "2"});
  args.push_back(out);
  return args;
}

DecodedPicture Read(const std::string &path) {
  DecodedPicture picture;
  if (!ReadPictureFile(path, picture).Ok())
    BenchFail("cannot read " + path);
  return picture;
}

// The largest difference of a channel between ours at (x, y) and FFmpeg's
// at where(x, y); -1 when a pixel is outside FFmpeg's picture.
template <typename Where>
int LargestDifference(const DecodedPicture &ours, const DecodedPicture &theirs,
                      Where where) {
  int largest = 0;
  for (int y = 0; y < ours.height; ++y)
    for (int x = 0; x < ours.width; ++x) {
      const auto [tx, ty] = where(x, y);
      if (tx >= theirs.width || ty >= theirs.height)
        return -1;
      const std::uint8_t *a = ours.Row(y) + 3 * x;
      const std::uint8_t *b = theirs.Row(ty) + 3 * tx;
      for (int c = 0; c < 3; ++c)
        largest = std::max(largest, std::abs(int(a[c]) - int(b[c])));
    }
  return largest;
}

} // namespace

int main(int argc, char **argv) {
  PairBenchOptions options = DefaultPairBenchOptions();
  options.rounds = 5;
  bool ffmpeg = true;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (TakePairBenchOption(options, argc, argv, i))
      continue;
    if (arg == "--no-ffmpeg")
      ffmpeg = false;
    else if (arg == "--only" && i + 1 < argc)
      only = argv[++i];
    else
      BenchFail("usage: layout_bench [--rounds N] [--size W H] [--dir TEMPDIR] "
                "[--no-ffmpeg] [--only tga|jpeg]");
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

  const std::string folder = MakeBenchFolder(options.tempRoot, "layout_bench");
  const std::string size =
      std::to_string(width) + "x" + std::to_string(height) + "!";
  for (const char *eye : {"L", "R"}) {
    const std::string tga = folder + "/" + eye + ".tga";
    Run(std::string("convert '" LUMIVEX_DATA_DIR "/aloe_") + eye +
        ".tga' -auto-orient -resize " + size +
        " -seed 1 -attenuate 0.4 +noise Gaussian -orient TopLeft -alpha off "
        "-type TrueColor -compress None '" +
        tga + "'");
    Run("convert '" + tga + "' -sampling-factor 2x2 -quality 92 '" + folder +
        "/" + eye + ".jpg'");
  }

  const std::vector<Layout> layouts = {
      {"", "color", "", false, false},
      {"", "gray", "", false, false},
      {"sbs-half", "", "sbs2l", true, false},
      {"over-under-half", "", "ab2l", false, true},
      {"rows", "", "irl", false, false},
      {"columns", "", "icl", false, false},
  };
  const struct {
    std::string pair;
    std::vector<std::string> outputs;
  } inputs[] = {{"tga", {"tga", "png"}}, {"jpg", {"tga", "png", "jpg"}}};

  std::vector<Job> jobs;
  const auto labelOf = [](const Layout &layout) {
    return layout.name.empty() ? "anaglyph " + layout.method : layout.name;
  };
  for (const auto &input : inputs) {
    if (!only.empty() && input.pair != (only == "jpeg" ? "jpg" : only))
      continue;
    const std::string left = folder + "/L." + input.pair;
    const std::string right = folder + "/R." + input.pair;
    for (const std::string &ext : input.outputs)
      for (const Layout &layout : layouts) {
        const std::string key = input.pair + ">" + ext + " ";
        const std::string stem =
            folder + "/" + input.pair + "_" +
            (layout.name.empty() ? layout.method : layout.name);
        jobs.push_back({key + labelOf(layout),
                        Ours(left, right, layout, stem + "." + ext),
                        stem + "." + ext});
        if (!ffmpeg || layout.ffmpegMode.empty())
          continue;
        jobs.push_back({key + "ffmpeg " + layout.ffmpegMode,
                        Ffmpeg(left, right, layout.ffmpegMode, "",
                               stem + "_ffmpeg." + ext),
                        stem + "_ffmpeg." + ext});
        if (layout.squeezeWidth || layout.squeezeHeight) {
          const std::string scale =
              ",scale=" + std::string(layout.squeezeWidth ? "iw/2" : "iw") +
              ":" + (layout.squeezeHeight ? "ih/2" : "ih") + ":flags=area";
          jobs.push_back({key + "ffmpeg " + layout.ffmpegMode + "+area",
                          Ffmpeg(left, right, layout.ffmpegMode, scale,
                                 stem + "_ffmpeg_area." + ext),
                          stem + "_ffmpeg_area." + ext});
        }
      }
  }

  std::printf("pair: %d x %d, TGA and JPEG (quality 92, 4:2:0); %u cores; "
              "%d rounds, fresh processes\n",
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
  const auto megabytes = [](const std::string &path) {
    return std::filesystem::file_size(path) / 1e6;
  };
  std::printf("%-30s %21s %7s %8s %19s %7s %7s\n", "", "ms: median [min - max]",
              "MB", "peak MiB", "x colour [min-max]", "x gray", "x ffmpeg");
  for (const auto &input : inputs)
    for (const std::string &ext : input.outputs) {
      const std::string key = input.pair + ">" + ext + " ";
      if (!wall.count(key + "anaglyph color"))
        continue;
      for (const Job &job : jobs) {
        if (!job.label.starts_with(key))
          continue;
        const Spread s = SpreadOf(wall[job.label]);
        std::printf("%-30s %7.0f [%5.0f - %5.0f] %7.1f %8.0f",
                    job.label.c_str(), s.median, s.low, s.high,
                    megabytes(job.out), peak[job.label]);
        const Layout *layout = nullptr;
        for (const Layout &l : layouts)
          if (job.label == key + labelOf(l))
            layout = &l;
        if (layout) {
          const Spread colour = ratio(job.label, key + "anaglyph color");
          std::printf(" %7.2f [%4.2f-%4.2f] %7.2f", colour.median, colour.low,
                      colour.high,
                      ratio(job.label, key + "anaglyph gray").median);
          if (!layout->ffmpegMode.empty() && ffmpeg)
            std::printf(" %7.2f",
                        ratio(job.label,
                              key + "ffmpeg " + layout->ffmpegMode +
                                  (layout->squeezeWidth || layout->squeezeHeight
                                       ? "+area"
                                       : ""))
                            .median);
        }
        std::printf("\n");
      }
      std::printf("\n");
    }
  std::printf("(x colour, x gray: against tandem-batch's colour and grey "
              "anaglyphs of the same pair to the same format, x ffmpeg: "
              "against FFmpeg making the same picture, +area for the squeezed "
              "ones, its irl and icl holding twice the pixels; each the median "
              "of the ratios round by round)\n");

  // Checked only now: the processes timed start from this one, whose memory
  // would count in their peaks. The TGA outputs hold the pictures exactly.
  if (ffmpeg && (only.empty() || only == "tga")) {
    const auto check = [&](const std::string &name, const std::string &theirs,
                           auto where, int tolerance) {
      const DecodedPicture ours = Read(folder + "/tga_" + name + ".tga");
      const int largest =
          LargestDifference(ours, Read(folder + "/" + theirs), where);
      std::printf("%s against FFmpeg's %s: largest difference %d\n",
                  name.c_str(), theirs.c_str(), largest);
      if (largest < 0 || largest > tolerance)
        BenchFail(name + " is not FFmpeg's picture");
    };
    const auto same = [](int x, int y) { return std::pair{x, y}; };
    check(
        "rows", "tga_rows_ffmpeg.tga",
        [](int x, int y) {
          return std::pair{x, 2 * y + y % 2};
        },
        0);
    check(
        "columns", "tga_columns_ffmpeg.tga",
        [](int x, int y) {
          return std::pair{2 * x + x % 2, y};
        },
        0);
    check("sbs-half", "tga_sbs-half_ffmpeg_area.tga", same, 1);
    check("over-under-half", "tga_over-under-half_ffmpeg_area.tga", same, 1);
  }
  std::filesystem::remove_all(folder);
  return 0;
}
