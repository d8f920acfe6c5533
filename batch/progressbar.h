#ifndef BATCH_PROGRESSBAR_H
#define BATCH_PROGRESSBAR_H

#include <chrono>
#include <cstdio>

// A one-line bar on a terminal: pairs done, of how many, and the time since
// the start. On anything but a terminal it writes nothing, so logs and pipes
// get only the summary.
class ProgressBar {
public:
  ProgressBar(std::FILE *out, int total);

  void Show(int done);
  // Clears the line, so the summary starts on a clean one.
  void Erase();

private:
  std::FILE *out;
  int total;
  bool shown;
  std::chrono::steady_clock::time_point start =
      std::chrono::steady_clock::now();
};

#endif
