#include "batch/folderbatch.h"

#include "batch/batchstatus.h"
#include "batch/progressbar.h"
#include "batch/stereopairfinder.h"
#include "image/tgafilereader.h"
#include "platform/pixelmemory.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The pixels of the largest left picture, from the file headers alone,
// opened as a load opens them.
std::uint64_t LargestPicture(const std::vector<StereoPair> &pairs) {
  std::uint64_t largest = 0;
  for (const StereoPair &pair : pairs) {
    TgaFileReader reader;
    if (reader.Open(pair.leftPath.c_str()) != Outcome::kOk)
      continue;
    const TgaHeader &header = reader.Header();
    largest = std::max<std::uint64_t>(
        largest, static_cast<std::uint64_t>(header.width) * header.height);
  }
  return largest;
}

// Each worker holds three canvases of up to the largest picture; together
// they stay within three quarters of the free memory, and one always runs.
int WorkerCount(const std::vector<StereoPair> &pairs, int jobs) {
  int count =
      jobs > 0
          ? jobs
          : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  count = std::min<int>(count, static_cast<int>(pairs.size()));
  const std::uint64_t perWorker = 3 * sizeof(vPixel) * LargestPicture(pairs);
  if (perWorker > 0) {
    const std::uint64_t fits = AvailablePixelMemory() / 4 * 3 / perWorker;
    count = static_cast<int>(std::min<std::uint64_t>(count, fits));
  }
  return std::max(count, 1);
}

std::string OutputPath(const std::string &folder, const std::string &name) {
  return (std::filesystem::path(folder) / (name + "_3D.tga")).string();
}

// The pairs that can be made, in the order of their names.
std::vector<StereoPair> Complete(const std::vector<StereoPair> &entries) {
  std::vector<StereoPair> pairs;
  for (const StereoPair &entry : entries) {
    if (entry.problem.empty())
      pairs.push_back(entry);
  }
  return pairs;
}

// Makes every pair on a pool of workers, showing the progress meanwhile;
// gives each pair's outcome in the order of `pairs`.
std::vector<PairOutcome> MakePairs(const std::vector<StereoPair> &pairs,
                                   const std::string &outFolder,
                                   const AnaglyphSettings &settings, int jobs) {
  std::vector<PairOutcome> outcomes(pairs.size());
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::condition_variable finished;
  std::size_t done = 0;
  const auto work = [&] {
    AnaglyphMaker maker(settings);
    for (std::size_t i = next++; i < pairs.size(); i = next++) {
      const StereoPair &pair = pairs[i];
      PairOutcome outcome = maker.Make(pair.leftPath, pair.rightPath,
                                       OutputPath(outFolder, pair.name));
      const std::lock_guard lock(mutex);
      outcomes[i] = std::move(outcome);
      ++done;
      finished.notify_one();
    }
  };

  ProgressBar bar(stderr, static_cast<int>(pairs.size()));
  {
    std::vector<std::jthread> workers;
    const int count = pairs.empty() ? 0 : WorkerCount(pairs, jobs);
    for (int i = 0; i < count; ++i)
      workers.emplace_back(work);
    std::unique_lock lock(mutex);
    while (done < pairs.size()) {
      bar.Show(static_cast<int>(done));
      finished.wait_for(lock, std::chrono::milliseconds(250));
    }
    bar.Show(static_cast<int>(done));
  }
  bar.Erase();
  return outcomes;
}

// Prints how many were made and names every failure, lone pictures among
// them, in the order of the names.
int Summarise(const std::vector<StereoPair> &entries,
              const std::vector<PairOutcome> &outcomes,
              const std::string &outFolder, Clock::time_point start) {
  std::vector<std::string> failures;
  std::size_t pairIndex = 0;
  for (const StereoPair &entry : entries) {
    if (!entry.problem.empty()) {
      failures.push_back(entry.problem);
      continue;
    }
    const PairOutcome &outcome = outcomes[pairIndex++];
    if (outcome.outcome != Outcome::kOk)
      failures.push_back(outcome.files + ": " + outcome.Message());
  }
  const double seconds =
      std::chrono::duration<double>(Clock::now() - start).count();
  std::fprintf(stderr,
               "tandem-batch: %zu of %zu made in %s, %zu failed, %.1f s\n",
               entries.size() - failures.size(), entries.size(),
               outFolder.c_str(), failures.size(), seconds);
  for (const std::string &failure : failures)
    std::fprintf(stderr, "tandem-batch: failed: %s\n", failure.c_str());
  return failures.empty() ? kBatchOk : kBatchSomePairsFailed;
}

} // namespace

int MakeFolder(const std::string &inFolder, const std::string &outFolder,
               const AnaglyphSettings &settings, int jobs) {
  const auto start = Clock::now();
  std::vector<StereoPair> entries;
  if (!FindStereoPairs(inFolder, entries)) {
    std::fprintf(stderr, "tandem-batch: %s: cannot be opened\n",
                 inFolder.c_str());
    return InfoOf(Outcome::kCannotOpen).batchStatus;
  }
  // A missing folder for the anaglyphs is made; one that cannot be made
  // shows as every save failing.
  std::error_code ignored;
  std::filesystem::create_directories(outFolder, ignored);

  const std::vector<PairOutcome> outcomes =
      MakePairs(Complete(entries), outFolder, settings, jobs);
  return Summarise(entries, outcomes, outFolder, start);
}
