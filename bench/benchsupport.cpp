/*
 * Runs external programs for benchmarks and turns their times and memory peaks into figures that
 * can be compared. RunFresh launches one command through a helper and reads its measurements back
 * over a pipe; TimeInRounds calls it repeatedly for several commands, and SpreadOf and
 * RatioByRound reduce the samples to median, low and high. The rest prepares a run: options, a
 * temporary folder, test images and the ffmpeg command line. Most failures print a message and
 * exit with status 1, so callers get usable results or do not continue.
 */
#include "bench/benchsupport.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

// Takes its own copy because it sorts. An even count averages the two middle values: 4, 1, 3, 2
// gives median 2.5, low 1, high 4. An empty input returns the Spread as constructed.
Spread SpreadOf(std::vector<double> values) {
  Spread s;
  if (values.empty())
    return s;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  s.low = values.front();
  s.high = values.back();
  return s;
}

// Blocks until the command ends. Output is captured only with keepOutput, stdout and stderr
// together; otherwise both go to /dev/null.
ProcessRun RunFresh(const std::vector<std::string> &args, bool keepOutput) {
  // The program is started through lumivex_freshrun, which reports its time
  // and peak on `figures`: one started straight from here would carry this
  // process's own peak into its figure.
  int fds[2] = {-1, -1};
  int figures[2] = {-1, -1};
  if ((keepOutput && pipe(fds) != 0) || pipe(figures) != 0) {
    std::perror("bench: pipe");
    std::exit(1);
  }
  constexpr int kFiguresDescriptor = 3;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (keepOutput) {
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null",
                                     O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null",
                                     O_WRONLY, 0);
  }
  // This close must precede the dup2: if the read end happened to be descriptor 3, closing it
  // afterwards would shut the copy the helper writes to.
  posix_spawn_file_actions_addclose(&actions, figures[0]);
  posix_spawn_file_actions_adddup2(&actions, figures[1], kFiguresDescriptor);
  // When the write end already is descriptor 3, closing it would leave the helper nowhere to
  // report.
  if (figures[1] != kFiguresDescriptor)
    posix_spawn_file_actions_addclose(&actions, figures[1]);
  const std::string descriptor = std::to_string(kFiguresDescriptor);
  // These pointers borrow from `descriptor` and `args`, which both outlive the spawn. The helper
  // sees the descriptor number first, then the command with its arguments.
  std::vector<char *> argv{const_cast<char *>(LUMIVEX_FRESHRUN),
                           const_cast<char *>(descriptor.c_str())};
  for (const std::string &arg : args)
    argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);

  ProcessRun run;
  pid_t pid = 0;
  const int error =
      posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (keepOutput)
    close(fds[1]);
  // The parent must drop its write ends, or the read loops below would never reach end of file.
  close(figures[1]);
  if (error != 0) {
    std::fprintf(stderr, "bench: cannot start %s: %s\n", argv[0],
                 std::strerror(error));
    std::exit(1);
  }
  // Drained before waiting, since a child blocked on a full pipe would never exit.
  if (keepOutput) {
    char chunk[4096];
    ssize_t got;
    while ((got = read(fds[0], chunk, sizeof chunk)) > 0 ||
           (got < 0 && errno == EINTR))
      if (got > 0)
        run.output.append(chunk, static_cast<std::size_t>(got));
    close(fds[0]);
  }
  std::string reported;
  char chunk[128];
  ssize_t got;
  while ((got = read(figures[0], chunk, sizeof chunk)) > 0 ||
         (got < 0 && errno == EINTR))
    if (got > 0)
      reported.append(chunk, static_cast<std::size_t>(got));
  close(figures[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  long peakKiB = 0;
  // Both numbers must parse, seconds and then the peak in KiB; 2048 KiB becomes 2 MiB.
  const bool measured =
      std::sscanf(reported.c_str(), "%lf %ld", &run.seconds, &peakKiB) == 2;
  run.peakMiB = peakKiB / 1024.0;
  if (!measured || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string line;
    for (const std::string &arg : args)
      line += " " + arg;
    std::fprintf(stderr, "bench: failed:%s\n%s", line.c_str(),
                 run.output.c_str());
    std::exit(1);
  }
  return run;
}

bool HaveProgram(const std::string &name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Results are indexed like `commands`, whatever order they ran in: every time is kept, but only
// the highest peak. `commands` must not be empty, since the rotation steps past its first element.
RoundTimes TimeInRounds(const std::vector<std::vector<std::string>> &commands,
                        int rounds) {
  RoundTimes times;
  times.milliseconds.resize(commands.size());
  times.peakMiB.resize(commands.size());
  std::vector<std::size_t> order(commands.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  for (int round = 0; round < rounds; ++round) {
    // Three commands run as 1 2 0, then 2 0 1, then 0 1 2, so no command keeps the same place in
    // successive rounds.
    std::rotate(order.begin(), order.begin() + 1, order.end());
    for (const std::size_t i : order) {
      const ProcessRun run = RunFresh(commands[i]);
      times.milliseconds[i].push_back(run.seconds * 1000);
      times.peakMiB[i] = std::max(times.peakMiB[i], run.peakMiB);
    }
  }
  return times;
}

// Divides within each round before taking the median, so drift that slows both sides of a round
// largely cancels. Times 10, 30 against 5, 10 give ratios 2 and 3, median 2.5. Surplus rounds of
// the longer list are ignored.
Spread RatioByRound(const std::vector<double> &a,
                    const std::vector<double> &b) {
  std::vector<double> ratios;
  for (std::size_t r = 0; r < a.size() && r < b.size(); ++r)
    ratios.push_back(a[r] / b[r]);
  return SpreadOf(ratios);
}

void BenchFail(const std::string &message) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name,
               message.c_str());
  std::exit(1);
}

std::string MachineLoad() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

PairBenchOptions DefaultPairBenchOptions() {
  PairBenchOptions options;
  options.tempRoot = std::filesystem::temp_directory_path();
  return options;
}

// On success `i` rests on the last value consumed, ready for the caller's own increment. An
// unknown option or one lacking its values returns false with `i` and `options` untouched.
bool TakePairBenchOption(PairBenchOptions &options, int argc, char **argv,
                         int &i) {
  const std::string arg = argv[i];
  if (arg == "--rounds" && i + 1 < argc) {
    // Zero, negative or non-numeric text becomes one round.
    options.rounds = std::max(1, std::atoi(argv[++i]));
    return true;
  }
  if (arg == "--size" && i + 2 < argc) {
    options.width = std::atoi(argv[++i]);
    options.height = std::atoi(argv[++i]);
    return true;
  }
  if (arg == "--dir" && i + 1 < argc) {
    options.tempRoot = argv[++i];
    return true;
  }
  return false;
}

std::string MakeBenchFolder(const std::string &root, const std::string &bench) {
  std::string pattern = root + "/" + bench + ".XXXXXX";
  // mkdtemp replaces the X's in place, so `pattern` then holds the real folder name.
  if (!mkdtemp(pattern.data()))
    BenchFail("cannot make a folder in " + root);
  return pattern;
}

void MakeCameraJpeg(const std::string &source, int width, int height,
                    const std::string &out) {
  // The `!` forces the exact size even if proportions change, and the fixed seed keeps the noise
  // repeatable.
  const std::string command =
      "convert '" + source + "' -auto-orient -resize " + std::to_string(width) +
      "x" + std::to_string(height) +
      "! -seed 1 -attenuate 0.4 +noise Gaussian -sampling-factor 2x2 "
      "-quality 92 '" +
      out + "'";
  if (std::system(command.c_str()) != 0)
    BenchFail("cannot make " + out + " with ImageMagick's convert");
}

std::vector<std::string> FfmpegAnaglyphArgs(const std::string &left,
                                            const std::string &right,
                                            const std::string &out, int width,
                                            int height, int dx, int dy,
                                            bool colored) {
  // Only the overlap of the shifted pair is kept: 6000 x 4000 with dx 12, dy -3 leaves 5988 x
  // 3997. The left crop then starts at (0, 3) and the right at (12, 0).
  const int columns = width - std::abs(dx);
  const int rows = height - std::abs(dy);
  const auto crop = [&](int x, int y) {
    return "crop=" + std::to_string(columns) + ":" + std::to_string(rows) +
           ":" + std::to_string(x) + ":" + std::to_string(y);
  };
  // hstack puts the left eye first, which is the layout `sbsl` declares to stereo3d.
  const std::string graph =
      "[0:v]format=rgb24," + crop(std::max(-dx, 0), std::max(-dy, 0)) +
      "[l];[1:v]format=rgb24," + crop(std::max(dx, 0), std::max(dy, 0)) +
      "[r];[l][r]hstack=inputs=2,stereo3d=in=sbsl:out=" +
      (colored ? "arcc" : "arcg");
  return {"ffmpeg",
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
          graph,
          "-frames:v",
          "1",
          "-rle",
          "0",
          out};
}
