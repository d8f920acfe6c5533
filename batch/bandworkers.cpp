/*
 * Cuts 0..count into adjoining bands, runs the first on the calling thread and the others on
 * threads of their own, and returns once all are joined.
 */
#include "batch/bandworkers.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

void RunInBands(int count, int threads, int minimumBand,
                const std::function<void(int begin, int end)> &work) {
  if (count <= 0)
    return;
  const int cores =
      static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int most = threads > 0 ? threads : cores;
  // 100 items with a minimum of 30 give 3 bands; fewer than 30 still give one.
  const int bands = std::clamp(count / std::max(minimumBand, 1), 1, most);
  const auto bandStart = [count, bands](int band) {
    // Multiplied in 64 bits against overflow; 10 items in 3 bands start at 0, 3 and 6.
    return static_cast<int>(static_cast<long long>(count) * band / bands);
  };
  std::vector<std::thread> workers;
  workers.reserve(bands - 1);
  int band = 1;
  // Where the system gives no more threads, the calling thread does the rest.
  try {
    for (; band < bands; ++band)
      workers.emplace_back(work, bandStart(band), bandStart(band + 1));
  } catch (const std::system_error &) {
  }
  work(0, bandStart(1));
  for (; band < bands; ++band)
    work(bandStart(band), bandStart(band + 1));
  for (std::thread &worker : workers)
    worker.join();
}
