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
