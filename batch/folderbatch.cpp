#include "batch/folderbatch.h"

#include "batch/batchstatus.h"
#include "batch/memorybudget.h"
#include "batch/outputformat.h"
#include "batch/pairreport.h"
#include "batch/progressbar.h"
#include "batch/runfiles.h"
#include "batch/stereopairfinder.h"
#include "platform/pixelmemory.h"
#include "platform/quotedname.h"
#include "platform/signalsblocked.h"
#include "platform/usableprocessors.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <future>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLargeBlock = 1 << 20;

// One worker per core, or as many as asked, and never more than the pairs.
int WorkerCount(std::size_t pairs, int jobs) {
  const int count = jobs > 0 ? jobs : UsableProcessors();
  return static_cast<int>(std::min<std::size_t>(count, pairs));
}

std::string OutputPath(const std::string &folder, const std::string &name,
                       OutputFormat format) {
  return (std::filesystem::path(folder) / (name + "_3D" + ExtensionOf(format)))
      .string();
}

// The kind of an eye's file, by its name: MPO and JPS files are JPEG ones.
OutputFormat KindOf(const std::string &path) {
  return FormatOfName(path).value_or(OutputFormat::kJpeg);
}

// What a pair's anaglyph is written as by default: its files' own kind, or
// PNG, which loses nothing, for eyes of two kinds.
OutputFormat OwnFormat(const StereoPair &pair) {
  if (!pair.stereoPath.empty())
    return OutputFormat::kJpeg;
  const OutputFormat left = KindOf(pair.leftPath);
  return left == KindOf(pair.rightPath) ? left : OutputFormat::kPng;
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

// A pair whose file waits for its commit on a thread of its own, while the
// worker goes on with its next pair.
struct Committing {
  std::size_t index = 0;
  PairOutcome outcome;
  std::string outPath;
  std::future<SaveResult> committed;
};

std::future<SaveResult> CommitApart(PendingCommit pending) {
  // Shared with the thread, so that the file is still here to be committed
  // when no thread can be started.
  const auto file = std::make_shared<PendingCommit>(std::move(pending));
  const auto commit = [file] { return file->Commit(); };
  try {
    return std::async(std::launch::async, commit);
  } catch (const std::system_error &) {
    // No thread to be had: it is committed when its outcome is asked for.
    return std::async(std::launch::deferred, commit);
  }
}

// What a pair whose making or commit threw comes to. It takes no memory,
// for there may be none left: the pair's files are named once every worker
// is done (see NameThrown).
PairOutcome Thrown() {
  PairOutcome failed;
  try {
    throw;
  } catch (const std::bad_alloc &) {
    failed.outcome = Outcome::kSizeNotSupported;
  } catch (...) {
    failed.outcome = Outcome::kWriteFailed;
  }
  return failed;
}

// Names the files of the pairs that failed as Thrown, and says why where
// the window's notice would not.
void NameThrown(const std::vector<StereoPair> &pairs,
                std::vector<PairOutcome> &outcomes) {
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    PairOutcome &outcome = outcomes[i];
    if (outcome.outcome == Outcome::kOk || !outcome.files.empty())
      continue;
    const StereoPair &pair = pairs[i];
    outcome.files = pair.stereoPath.empty() ? QuotedName(pair.leftPath) + ", " +
                                                  QuotedName(pair.rightPath)
                                            : QuotedName(pair.stereoPath);
    if (outcome.outcome == Outcome::kSizeNotSupported)
      outcome.detail = "not enough memory to make this anaglyph now";
  }
}

// Makes every pair on a pool of workers, showing the progress meanwhile;
// gives each pair's outcome in the order of `pairs`. A pair counts as made
// only once its file is on the disk under its name.
std::vector<PairOutcome> MakePairs(const std::vector<StereoPair> &pairs,
                                   const std::vector<std::string> &outPaths,
                                   const AnaglyphSettings &settings, int jobs) {
  std::vector<PairOutcome> outcomes(pairs.size());
  const RunFiles runFiles(pairs, outPaths);
  // The workers take the memory of their files and pictures from one
  // budget, so that however the pictures' sizes fall, together they fit in
  // what is free. What a pair gives back must go back to the system for that:
  // with its threshold fixed, the allocator maps every large block apart and
  // unmaps it when it is freed, rather than raise the threshold to the size
  // of blocks freed and keep later ones in the threads' own heaps.
  mallopt(M_MMAP_THRESHOLD, kLargeBlock);
  MemoryBudget budget(AvailablePixelMemory());
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::condition_variable finished;
  std::size_t done = 0;
  // The workers share the cores for their rows.
  AnaglyphSettings each = settings;
  const int workerCount = WorkerCount(pairs.size(), jobs);
  if (workerCount > 1)
    each.save.threads = std::max(1, UsableProcessors() / workerCount);
  const auto record = [&](std::size_t i, PairOutcome outcome) {
    const std::lock_guard lock(mutex);
    outcomes[i] = std::move(outcome);
    ++done;
    finished.notify_one();
  };
  // What a worker's pair throws is that pair's failure: every pair is
  // recorded, and the worker goes on with the next one.
  const auto finish = [&](Committing &pair) {
    try {
      const SaveResult saved = pair.committed.get();
      if (saved.outcome != Outcome::kOk) {
        PairOutcome failed = SaveFailure(saved, pair.outPath);
        failed.warnings = std::move(pair.outcome.warnings);
        pair.outcome = std::move(failed);
      }
    } catch (...) {
      pair.outcome = Thrown();
    }
    record(pair.index, std::move(pair.outcome));
  };
  const auto work = [&] {
    // The sync of one file runs while the next pair is made.
    std::optional<Committing> previous;
    for (std::size_t i = next++; i < pairs.size(); i = next++) {
      const StereoPair &pair = pairs[i];
      PairOutcome outcome;
      std::optional<Committing> current;
      try {
        const std::string &outPath = outPaths[i];
        AnaglyphSettings own = each;
        own.save.format = FormatOfName(outPath).value_or(OutputFormat::kTga);
        AnaglyphMaker maker(own, &budget);
        PendingCommit pending;
        outcome = runFiles.Refusal(i);
        if (outcome.outcome == Outcome::kOk)
          outcome = maker.Make({pair.leftPath, pair.rightPath, pair.stereoPath},
                               outPath, &pending);
        if (pending.Pending())
          current = Committing{i, std::move(outcome), outPath,
                               CommitApart(std::move(pending))};
      } catch (...) {
        outcome = Thrown();
      }
      if (previous)
        finish(*previous);
      previous = std::move(current);
      if (!previous)
        record(i, std::move(outcome));
    }
    if (previous)
      finish(*previous);
  };

  ProgressBar bar(stderr, static_cast<int>(pairs.size()));
  {
    std::vector<std::jthread> workers;
    try {
      // The workers and the threads they start leave the signals that end
      // the run to this thread.
      const SignalsBlocked blocked;
      for (int i = 0; i < workerCount; ++i)
        workers.emplace_back(work);
    } catch (const std::system_error &) {
      // The system gives no more threads (a process limit): the workers
      // that started do the rest; with none, this thread does it all.
      if (workers.empty())
        work();
    }
    std::unique_lock lock(mutex);
    while (done < pairs.size()) {
      bar.Show(static_cast<int>(done));
      finished.wait_for(lock, std::chrono::milliseconds(250));
    }
    bar.Show(static_cast<int>(done));
  }
  bar.Erase();
  NameThrown(pairs, outcomes);
  return outcomes;
}

// Tells each pair's report and warnings, then how many were made, how many
// of them could not be aligned, how many failed and how many entries were
// passed over, and names every failure, lone pictures among them, in the
// order of the names.
int Summarise(const std::vector<StereoPair> &entries,
              const std::vector<PairOutcome> &outcomes,
              const std::vector<std::string> &outPaths,
              const std::vector<SkippedEntry> &skipped,
              const std::string &outFolder, const AnaglyphSettings &settings,
              const FolderRun &run, Clock::time_point start) {
  const Reporting &reporting = run.reporting;
  const bool json = reporting.style == ReportStyle::kJson;
  std::vector<std::string> failures;
  std::size_t made = 0;
  std::size_t notAligned = 0;
  std::size_t pairIndex = 0;
  for (const StereoPair &entry : entries) {
    if (!entry.problem.empty()) {
      failures.push_back(entry.problem);
      if (json)
        std::printf("%s\n", ProblemJson(entry.name, entry.problem).c_str());
      continue;
    }
    const std::size_t i = pairIndex++;
    const PairOutcome &outcome = outcomes[i];
    if (json)
      std::printf("%s\n", PairJson(outcome, {entry.name,
                                             {entry.leftPath, entry.rightPath,
                                              entry.stereoPath},
                                             {outPaths[i]},
                                             settings.dx,
                                             settings.dy})
                              .c_str());
    else
      for (const std::string &line : outcome.report)
        PrintLine(stderr, reporting,
                  "tandem-batch: " + QuotedName(entry.name) + ": ", line);
    for (const std::string &warning : outcome.warnings)
      PrintLine(stderr, reporting, "tandem-batch: warning: ", warning);
    if (outcome.outcome != Outcome::kOk) {
      failures.push_back(outcome.files + ": " + outcome.Message());
      continue;
    }
    ++made;
    if (outcome.alignment && !outcome.alignment->found.found)
      ++notAligned;
  }
  std::fflush(stdout);
  const double seconds =
      std::chrono::duration<double>(Clock::now() - start).count();
  std::string counts = std::to_string(made) + " made";
  if (settings.autoAlign)
    counts += " (" + std::to_string(notAligned) + " not aligned)";
  counts += ", " + std::to_string(failures.size()) + " failed, " +
            std::to_string(skipped.size()) +
            (skipped.size() == 1 ? " file" : " files") + " skipped";
  std::fprintf(stderr, "tandem-batch: %s (%s, %.1f s)\n", counts.c_str(),
               QuotedName(outFolder).c_str(), seconds);
  for (const std::string &failure : failures)
    PrintLine(stderr, reporting, "tandem-batch: failed: ", failure);
  if (run.verbose)
    for (const SkippedEntry &entry : skipped)
      std::fprintf(stderr, "tandem-batch: skipped: %s%s\n",
                   QuotedName(entry.path).c_str(),
                   entry.folder ? " (a folder)" : "");
  return failures.empty() ? kBatchOk : kBatchSomePairsFailed;
}

// The one correction of a fixed rig, from the matches of all its pairs, one
// pair after the other; nothing, and each pair aligned on its own, when
// they do not agree on one.
std::optional<RigCorrection>
RigCorrectionOf(const std::vector<StereoPair> &pairs,
                const AnaglyphSettings &settings, const Reporting &reporting) {
  AnaglyphMaker maker(settings);
  std::vector<PairMatches> matches;
  for (const StereoPair &pair : pairs) {
    PairMatches matched;
    maker.Match({pair.leftPath, pair.rightPath, pair.stereoPath}, matched);
    matches.push_back(std::move(matched));
  }
  const RigCorrection rig = FitRig(matches);
  PrintLine(stderr, reporting, "tandem-batch: ", RigReport(rig));
  if (!rig.fit.found)
    return std::nullopt;
  return rig;
}

} // namespace

int MakeFolder(const std::string &inFolder, const std::string &outFolder,
               const AnaglyphSettings &settings, const FolderRun &run) {
  const auto start = Clock::now();
  std::vector<StereoPair> entries;
  std::vector<SkippedEntry> skipped;
  if (!FindStereoPairs(inFolder, entries, &skipped)) {
    std::fprintf(stderr, "tandem-batch: %s: cannot be opened\n",
                 QuotedName(inFolder).c_str());
    return InfoOf(Outcome::kCannotOpen).batchStatus;
  }
  // A missing folder for the anaglyphs is made; one that cannot be made is
  // told once, not as every pair's failure. (The overloads that take an
  // error code may not throw, so a failed allocation in them would end the
  // program.)
  std::string whyNot = "not a folder";
  try {
    std::filesystem::create_directories(outFolder);
  } catch (const std::filesystem::filesystem_error &error) {
    whyNot = error.code().message();
  }
  if (struct stat info;
      stat(outFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    std::fprintf(stderr, "tandem-batch: %s: the folder cannot be made (%s)\n",
                 QuotedName(outFolder).c_str(), whyNot.c_str());
    return InfoOf(Outcome::kCannotCreate).batchStatus;
  }

  if (entries.empty()) {
    std::fprintf(stderr,
                 "tandem-batch: %s: no stereo pairs: no files named %s\n",
                 QuotedName(inFolder).c_str(), StereoPairPatterns());
    return kBatchSomePairsFailed;
  }
  const std::vector<StereoPair> pairs = Complete(entries);
  std::vector<std::string> outPaths;
  for (const StereoPair &pair : pairs)
    outPaths.push_back(
        OutputPath(outFolder, pair.name, run.format.value_or(OwnFormat(pair))));
  AnaglyphSettings made = settings;
  if (run.rig)
    made.rig = RigCorrectionOf(pairs, settings, run.reporting);
  const std::vector<PairOutcome> outcomes =
      MakePairs(pairs, outPaths, made, run.jobs);
  return Summarise(entries, outcomes, outPaths, skipped, outFolder, settings,
                   run, start);
}
