#include "image/bandpipeline.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

// What the calling thread and the workers share, under `lock`.
struct Shared {
  std::mutex lock;
  std::condition_variable workReady;
  std::condition_variable bandDone;
  std::vector<char> done;
  int fetched = 0;
  int begun = 0;
  int delivered = 0;
  // Set once the run is over, or once a band failed: no band is begun after.
  bool finished = false;
  // What the first band that failed on a worker threw.
  std::exception_ptr failure;
};

} // namespace

bool BandPipeline::RunHere() const {
  for (int band = 0; band < bands; ++band) {
    if (fetch)
      fetch(band);
    make(band, 0);
    if (deliver && !deliver(band))
      return false;
  }
  return true;
}

bool BandPipeline::Run() const {
  if (bands <= 0)
    return true;
  const int workers = std::min(threads, bands);
  if (workers <= 1)
    return RunHere();

  Shared shared;
  std::vector<std::thread> pool;
  try {
    shared.done.assign(static_cast<std::size_t>(bands), 0);
    pool.reserve(static_cast<std::size_t>(workers));
  } catch (const std::bad_alloc &) {
    return RunHere();
  }
  const auto work = [this, &shared](int worker) {
    std::unique_lock<std::mutex> hold(shared.lock);
    for (;;) {
      shared.workReady.wait(hold, [&] {
        return shared.finished || shared.begun < shared.fetched;
      });
      if (shared.finished)
        return;
      const int band = shared.begun++;
      hold.unlock();
      std::exception_ptr thrown;
      try {
        make(band, worker);
      } catch (...) {
        thrown = std::current_exception();
      }
      hold.lock();
      if (thrown) {
        // The others stop after their band; the calling thread, which may
        // be waiting for this one, ends the run with what it threw.
        if (!shared.failure)
          shared.failure = thrown;
        shared.finished = true;
        shared.workReady.notify_all();
        shared.bandDone.notify_one();
        return;
      }
      shared.done[static_cast<std::size_t>(band)] = 1;
      if (band == shared.delivered)
        shared.bandDone.notify_one();
    }
  };
  for (int i = 0; i < workers; ++i) {
    try {
      pool.emplace_back(work, i);
    } catch (const std::exception &) {
      // No more threads to be had: the ones started share the bands.
      break;
    }
  }
  if (pool.empty())
    return RunHere();

  // Fetches and delivers in order here while the workers make the bands.
  const auto lead = [this, &shared] {
    std::unique_lock<std::mutex> hold(shared.lock);
    if (!fetch) {
      shared.fetched = ahead > 0 ? std::min(ahead, bands) : bands;
      shared.workReady.notify_all();
    }
    while (shared.delivered < bands && !shared.failure) {
      const int next = shared.delivered;
      if (shared.done[static_cast<std::size_t>(next)]) {
        hold.unlock();
        const bool delivered = !deliver || deliver(next);
        hold.lock();
        ++shared.delivered;
        if (!delivered)
          return false;
        if (!fetch && shared.fetched < bands) {
          ++shared.fetched;
          shared.workReady.notify_one();
        }
        continue;
      }
      if (fetch && shared.fetched < bands &&
          (ahead <= 0 || shared.fetched - shared.delivered < ahead)) {
        const int band = shared.fetched;
        hold.unlock();
        fetch(band);
        hold.lock();
        ++shared.fetched;
        shared.workReady.notify_one();
        continue;
      }
      shared.bandDone.wait(hold, [&] {
        return shared.failure ||
               shared.done[static_cast<std::size_t>(shared.delivered)] != 0;
      });
    }
    return !shared.failure;
  };
  bool delivering = false;
  std::exception_ptr failure;
  try {
    delivering = lead();
  } catch (...) {
    // The workers still use what this frame holds: they end first.
    failure = std::current_exception();
  }
  {
    const std::lock_guard<std::mutex> hold(shared.lock);
    shared.finished = true;
  }
  shared.workReady.notify_all();
  for (std::thread &worker : pool)
    worker.join();
  if (!failure)
    failure = shared.failure;
  if (failure)
    std::rethrow_exception(failure);
  return delivering;
}
