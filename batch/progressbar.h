#ifndef BATCH_PROGRESSBAR_H
#define BATCH_PROGRESSBAR_H

#include <chrono>
#include <cstdio>
#include <functional>

// A one-line bar on a terminal, as wide as the terminal: pairs done, of how
// many, the time since the start and, once a few pairs are done, about how
// long the rest will take. On anything but a terminal it writes nothing, so
// logs and pipes get only the summary.
class ProgressBar {
public:
  using Clock = std::chrono::steady_clock;

  // Shown when `out` is a terminal, as wide as it is now.
  ProgressBar(std::FILE *out, int total);
  // Shown on any `out`, `columns` wide, with the time `now` gives.
  ProgressBar(std::FILE *out, int total, int columns,
              std::function<Clock::time_point()> now);

  void Show(int done);
  // Clears the line, so the summary starts on a clean one.
  void Erase();

private:
  std::FILE *out;
  int total;
  bool shown;
  // 0: the terminal's width, asked for at each Show.
  int columns;
  std::function<Clock::time_point()> now;
  Clock::time_point start;
  // The length of the line last shown.
  int length = 0;
};

// The width of the terminal on `descriptor`; else the COLUMNS in the
// environment; else 80.
int TerminalColumns(int descriptor);

#endif
