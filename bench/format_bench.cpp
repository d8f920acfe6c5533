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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string &message) {
  std::fprintf(stderr, "format_bench: %s\n", message.c_str());
  std::exit(1);
}

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start)
      .count();
}

// Runs `args` with its standard output in `outPath`; the wall time in ms.
double TimeProcess(std::vector<std::string> args, const std::string &outPath) {
  std::vector<char *> argv;
  for (std::string &arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto start = Clock::now();
  pid_t pid = 0;
  const int spawned =
      posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    Fail("cannot start " + args[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    Fail(args[0] + " failed");
  return MillisecondsSince(start);
}

bool HasProgram(const std::string &name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

struct Spread {
  double median;
  double low;
  double high;
};

Spread Summary(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median =
      n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {median, values.front(), values.back()};
}

void MakePair(const std::string &folder, int width, int height) {
  const std::string size =
      std::to_string(width) + "x" + std::to_string(height) + "!";
  for (const char *eye : {"L", "R"}) {
    // Mild noise, so that the pictures hold detail as a camera's do rather
    // than the smoothness of an enlargement.
    const std::string command =
        std::string("convert '" LUMIVEX_DATA_DIR "/aloe_") + eye +
        ".tga' -auto-orient -resize " + size +
        " -seed 1 -attenuate 0.4 +noise Gaussian -sampling-factor 2x2 "
        "-quality 92 '" +
        folder + "/" + eye + ".jpg'";
    if (std::system(command.c_str()) != 0)
      Fail("cannot make the pair with ImageMagick's convert");
  }
}

} // namespace

int main(int argc, char **argv) {
  int rounds = 7;
  int width = 6000;
  int height = 4000;
  std::string tempRoot = std::filesystem::temp_directory_path();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--size" && i + 2 < argc) {
      width = std::atoi(argv[++i]);
      height = std::atoi(argv[++i]);
    } else if (arg == "--dir" && i + 1 < argc)
      tempRoot = argv[++i];
    else
      Fail("usage: format_bench [--rounds N] [--size W H] [--dir TEMPDIR]");
  }
  if (!HasProgram("convert"))
    Fail("needs ImageMagick: apt-get install imagemagick");
  const bool withFfmpeg = HasProgram("ffmpeg");
  if (!withFfmpeg)
    std::printf("ffmpeg is not installed (apt-get install ffmpeg): timing "
                "ours only\n");

  std::string pattern = tempRoot + "/format_bench.XXXXXX";
  if (!mkdtemp(pattern.data()))
    Fail("cannot make a folder in " + tempRoot);
  const std::string folder = pattern;
  MakePair(folder, width, height);
  const std::string left = folder + "/L.jpg";
  const std::string right = folder + "/R.jpg";
  std::printf("pair: %d x %d, JPEG quality 92, %.1f + %.1f MB\n", width, height,
              std::filesystem::file_size(left) / 1e6,
              std::filesystem::file_size(right) / 1e6);

  std::vector<std::string> cases = {"jpg", "png", "tga"};
  if (withFfmpeg)
    cases.push_back("ffmpeg");
  std::map<std::string, std::vector<double>> wall;
  const std::string report = folder + "/output.txt";
  for (int round = 0; round < rounds; ++round) {
    // A different case goes first each round, so that none always meets a
    // cold or a warm cache.
    std::rotate(cases.begin(), cases.begin() + 1, cases.end());
    for (const std::string &c : cases) {
      if (c == "ffmpeg") {
        wall[c].push_back(
            TimeProcess({"ffmpeg", "-v", "error", "-y", "-i", left, "-i", right,
                         "-filter_complex", "[0][1]hstack,stereo3d=sbsl:arcc",
                         "-q:v", "2", folder + "/ffmpeg.jpg"},
                        report));
        continue;
      }
      wall[c].push_back(TimeProcess(
          {TANDEM_BATCH, "--colored", left, right, folder + "/ours." + c},
          report));
    }
  }

  std::printf("%d rounds, fresh processes; ms as median [min - max]\n", rounds);
  for (const std::string c : {"jpg", "png", "tga", "ffmpeg"}) {
    if (!wall.count(c))
      continue;
    const Spread w = Summary(wall[c]);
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
    const double ours = Summary(wall["jpg"]).median;
    const double theirs = Summary(wall["ffmpeg"]).median;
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
