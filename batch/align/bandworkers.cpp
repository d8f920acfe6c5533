#include "batch/align/bandworkers.h"

#include "platform/usableprocessors.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <pthread.h>
#include <vector>

namespace {

// The stack of a worker: a few hundred kilobytes at most are used (FFTW
// keeps up to 64 KiB of buffers on it).
constexpr std::size_t kWorkerStack = std::size_t{1} << 20;

} // namespace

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
  // Each worker with a stack of its own size rather than the system's
  // default of several megabytes, which would take the address space the
  // work needs where that is limited.
  struct Worker {
    const decltype(run) *band;
    int index;
    pthread_t thread;
  };
  std::vector<Worker> workers;
  const auto start = [](void *worker) -> void * {
    const auto *w = static_cast<const Worker *>(worker);
    (*w->band)(w->index);
    return nullptr;
  };
  int band = 1;
  pthread_attr_t attributes;
  const bool sized = pthread_attr_init(&attributes) == 0;
  if (sized)
    pthread_attr_setstacksize(&attributes, kWorkerStack);
  // Where the system gives no more threads, the calling thread does the rest.
  try {
    workers.reserve(bands - 1);
    for (; band < bands; ++band) {
      workers.push_back({&run, band, {}});
      if (pthread_create(&workers.back().thread, sized ? &attributes : nullptr,
                         start, &workers.back()) != 0) {
        workers.pop_back();
        break;
      }
    }
  } catch (const std::exception &) {
  }
  if (sized)
    pthread_attr_destroy(&attributes);
  run(0);
  for (; band < bands; ++band)
    run(band);
  for (Worker &worker : workers)
    pthread_join(worker.thread, nullptr);
  if (failure)
    std::rethrow_exception(failure);
}
