#ifndef BENCH_BENCHSUPPORT_H
#define BENCH_BENCHSUPPORT_H

#include <string>
#include <vector>

// What every benchmark here needs: figures as a median with its spread, and
// programs run in fresh processes.

// A median with the lowest and the highest value beside it.
struct Spread {
  double median = 0;
  double low = 0;
  double high = 0;
};
Spread SpreadOf(std::vector<double> values);

// A program run to its end in a process of its own, started from a small
// one (lumivex_freshrun), so that its peak memory is its own and not the
// benchmark's.
struct ProcessRun {
  double seconds = 0;
  // The process's highest resident size.
  double peakMiB = 0;
  // Its standard output and error together, when they were kept.
  std::string output;
};

// Runs `args` (the program found on PATH) and waits for its end. When it
// fails, the benchmark ends with a message and its output.
ProcessRun RunFresh(const std::vector<std::string> &args,
                    bool keepOutput = false);

bool HaveProgram(const std::string &name);

// The wall times of each of `commands`, by command and round, in ms, and
// its highest peak: each run `rounds` times in fresh processes, a different
// one first each round, so that none always meets a cold or a warm cache.
struct RoundTimes {
  std::vector<std::vector<double>> milliseconds;
  std::vector<double> peakMiB;
};
RoundTimes TimeInRounds(const std::vector<std::vector<std::string>> &commands,
                        int rounds);

// a / b round by round, as a median with its spread: both runs of a round
// met the same load.
Spread RatioByRound(const std::vector<double> &a, const std::vector<double> &b);

// Ends the benchmark: `message` on the standard error after the program's
// name, exit status 1.
[[noreturn]] void BenchFail(const std::string &message);

// The machine's load averages over 1, 5 and 15 minutes, as "0.52 0.58 0.59".
std::string MachineLoad();

// What the benchmarks of one large pair take from the command line.
struct PairBenchOptions {
  int rounds = 7;
  int width = 6000;
  int height = 4000;
  // Where the benchmark makes its folder.
  std::string tempRoot;
};

// The defaults, the temporary directory as TMPDIR names it.
PairBenchOptions DefaultPairBenchOptions();

// Takes argv[i] into `options` when it is --rounds N, --size W H or
// --dir TEMPDIR, and moves i onto the option's last value; false for any
// other argument.
bool TakePairBenchOption(PairBenchOptions &options, int argc, char **argv,
                         int &i);

// A new folder of its own in `root`, named after the benchmark; ends the
// benchmark when it cannot be made.
std::string MakeBenchFolder(const std::string &root, const std::string &bench);

// Has ImageMagick write the picture `source` enlarged to width x height as a
// camera's JPEG: mild noise, so that it holds detail as a camera's pictures
// do rather than the smoothness of an enlargement, quality 92 and 4:2:0.
// Ends the benchmark when it fails.
void MakeCameraJpeg(const std::string &source, int width, int height,
                    const std::string &out);

// The command that has FFmpeg make the anaglyph of two TGA eyes of
// width x height, the left moved by (dx, dy), into `out`: both eyes cropped
// to the overlap in upright coordinates, side by side, through stereo3d's
// colour (arcc) or grey (arcg) anaglyph.
std::vector<std::string> FfmpegAnaglyphArgs(const std::string &left,
                                            const std::string &right,
                                            const std::string &out, int width,
                                            int height, int dx, int dy,
                                            bool colored);

#endif
