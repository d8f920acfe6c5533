#include "batch/align/bandworkers.h"

#include "platform/usableprocessors.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

void RunInBands(int count, int threads, int minimumBand,
                const std::function<void(int begin, int end)> &work) {
  if (count <= 0)
    return;
  const int cores = UsableProcessors();
  const int most = threads > 0 ? threads : cores;
  const int bands = std::clamp(count / std::max(minimumBand, 1), 1, most);
  const auto bandStart = [count, bands](int band) {
    return static_cast<int>(static_cast<long long>(count) * band / bands);
  };
  // The first failure of any band is raised once every band has ended; no
  // band is begun after it.
  std::mutex failureLock;
  std::exception_ptr failure;
  const auto run = [&](int band) {
    {
      const std::lock_guard<std::mutex> hold(failureLock);
      if (failure)
        return;
    }
    try {
      work(bandStart(band), bandStart(band + 1));
    } catch (...) {
      const std::lock_guard<std::mutex> hold(failureLock);
      if (!failure)
        failure = std::current_exception();
    }
  };
  std::vector<std::thread> workers;
  int band = 1;
  // Where the system gives no more threads, the calling thread does the rest.
  try {
    workers.reserve(bands - 1);
    for (; band < bands; ++band)
      workers.emplace_back(run, band);
  } catch (const std::exception &) {
  }
  run(0);
  for (; band < bands; ++band)
    run(band);
  for (std::thread &worker : workers)
    worker.join();
  if (failure)
    std::rethrow_exception(failure);
}
