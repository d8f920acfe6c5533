// Every allocation that tandem-batch makes on a thread of its own (a band
// worker, the decoder of the second eye, a --dir worker, the thread that
// syncs a file, a wiggle's frame encoders), failed in turn: the run makes its
// anaglyphs or fails as itself, never killed, no temporary file left, the old
// output as it was.

#include "batch/batchmain.h"
#include "image/tgafilereader.h"
#include "tests/support/batchfoldertest.h"
#include "tests/support/failingallocations.h"
#include "tests/support/outcomeranges.h"
#include "tests/support/tgafixture.h"
#include "tests/support/walkedbatchtest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using failingallocations::Counted;
using failingallocations::Failing;

// Wide enough rows that each picture is made in two bands.
constexpr int kWidth = 1200;
constexpr int kHeight = 500;
// Far more allocations than the tool makes, should killed runs never tell.
constexpr long kMost = 5000;

class ThreadAllocationsTest : public WalkedBatchTest {
protected:
  // Whose allocations the walks fail, and how.
  Counted counted = Counted::kOtherThreads;
  Failing failing = Failing::kOnce;

  // The tool in a child of this process whose allocation number `nth` on a
  // thread other than its main one (or on the main one, as `counted` says)
  // fails, as `failing` says; run/reached tells that the tool made that many
  // allocations there.
  pid_t Start(const std::string &run, long nth,
              std::vector<std::string> args) override {
    args.insert(args.begin(), "tandem-batch");
    std::vector<char *> argv = ArgvOf(args);
    const std::string err = run + "/err";
    const std::string reached = run + "/reached";
    // What this process printed is not printed again by a child's stdio.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child != 0)
      return child;
    const rlimit noCore{0, 0};
    if (setrlimit(RLIMIT_CORE, &noCore) != 0 ||
        !std::freopen(err.c_str(), "w", stderr) ||
        std::setvbuf(stderr, nullptr, _IONBF, 0) != 0)
      _exit(120);
    if (nth > 0)
      failingallocations::Arm(nth, counted, failing);
    int status = 0;
    try {
      status = BatchMain(static_cast<int>(args.size()), argv.data());
    } catch (...) {
      // As the program ends when nothing catches what it throws.
      std::abort();
    }
    if (failingallocations::Disarm())
      WriteBytes(reached, "");
    std::fflush(stderr);
    _exit(status);
  }

  // Fails each allocation in turn, alone and with every later one, until
  // the tool makes fewer. Prints each allocation's status.
  void Walk(const std::string &name, const Args &argsIn, const Prepare &prepare,
            const Check &check) override {
    WalkFailing(name + ", one failing", Failing::kOnce, argsIn, prepare, check);
    WalkFailing(name + ", all from one on", Failing::kFromThenOn, argsIn,
                prepare, check);
  }

  void WalkFailing(const std::string &name, Failing how, const Args &argsIn,
                   const Prepare &prepare, const Check &check) {
    failing = how;
    std::vector<long> allocations;
    for (long nth = 1; nth <= kMost; ++nth)
      allocations.push_back(nth);
    const std::vector<Walked> walked = WalkSteps(
        name, allocations,
        [](long nth) {
          return "allocation " + std::to_string(nth) + " failed";
        },
        argsIn, prepare, check,
        [](const std::string &run, int status) {
          return status >= 128 || fs::exists(run + "/reached");
        });
    std::vector<WalkedOutcome> table;
    for (const Walked &run : walked)
      table.push_back({std::to_string(run.step), std::to_string(run.status)});
    std::printf("%s: %s\n", name.c_str(), OutcomeRanges(table).c_str());
  }
};

TEST_F(ThreadAllocationsTest, EveryRunMakesItsAnaglyphOrFailsAsItself) {
  if (!failingallocations::kAvailable)
    GTEST_SKIP() << "the address sanitizer's operator new is not replaced";
  const std::string left = Write("l.tga", ShadedPicture(kWidth, kHeight, 3));
  const std::string right = Write("r.tga", ShadedPicture(kWidth, kHeight, 5));
  ASSERT_NO_FATAL_FAILURE(WalkEachOutput(left, right));
  // One of the two workers syncs a file while it makes its next pair.
  WalkFolderOfPairs(left, right);
}

// The same for the allocations of the main thread, which reads the command
// line, finds the pairs, writes the files and sums up: a run that cannot go
// on says so and ends with the memory status.
TEST_F(ThreadAllocationsTest, EveryAllocationOfTheMainThreadFailsAsItself) {
  if (!failingallocations::kAvailable)
    GTEST_SKIP() << "the address sanitizer's operator new is not replaced";
  counted = Counted::kThisThread;
  const std::string left = Write("l.tga", ShadedPicture(kWidth, kHeight, 3));
  const std::string right = Write("r.tga", ShadedPicture(kWidth, kHeight, 5));
  fs::create_directories(Path("in"));
  fs::create_symlink(left, Path("in/p_L.tga"));
  fs::create_symlink(right, Path("in/p_R.tga"));
  ASSERT_TRUE(Unhindered({left, right, Path("one.tga")}));
  ASSERT_TRUE(Unhindered({"--dir", Path("in"), Path("made")}));
  ASSERT_TRUE(Unhindered(
      {"--layout", "wiggle", "--frames", "3", left, right, Path("one.gif")}));
  const std::map<std::string, std::string> made = {
      {"out.tga", ReadBytes(Path("one.tga"))},
      {"out/p_3D.tga", ReadBytes(Path("one.tga"))},
      {"out.gif", ReadBytes(Path("one.gif"))}};
  const struct {
    const char *name;
    std::vector<std::string> args;
    std::string out;
  } runs[] = {
      {"main thread, one pair", {left, right}, "out.tga"},
      {"main thread, --dir", {"--dir", Path("in")}, "out/p_3D.tga"},
      {"main thread, gif wiggle",
       {"--layout", "wiggle", "--frames", "3", left, right},
       "out.gif"},
  };
  for (const auto &run : runs)
    Walk(
        run.name,
        [&](const std::string &folder) {
          std::vector<std::string> args = run.args;
          args.push_back(folder + "/" +
                         (run.out.starts_with("out/") ? "out" : run.out));
          return args;
        },
        [&](const std::string &folder) {
          fs::create_directories(folder + "/out");
          WriteBytes(folder + "/" + run.out, kOld);
        },
        [&](const std::string &folder, int status) {
          const std::string out = ReadBytes(folder + "/" + run.out);
          const std::string &unhindered = made.at(run.out);
          EXPECT_TRUE(out == unhindered || out == kOld)
              << "the output is damaged";
          if (status == 0) {
            EXPECT_TRUE(out == unhindered)
                << "not the anaglyph made unhindered";
          }
        });
}

class OpenFilesTest : public BatchFolderTest {};

// Each allocation of the main thread while files are opened, failed in
// turn: the open fails as a shortage of memory and the file is closed again.
TEST_F(OpenFilesTest, FailedAllocationLeavesNoFileOpen) {
  if (!failingallocations::kAvailable)
    GTEST_SKIP() << "the address sanitizer brings its own operator new";
  const std::string left = Write("l.tga", TgaFixture{});
  const std::string right = Write("r.tga", TgaFixture{});
  const std::string out = Path("out.tga");
  const struct {
    const char *name;
    // Fails the nth allocation of the open; false when it failed as
    // anything but a shortage of memory.
    std::function<bool(long nth)> open;
  } cases[] = {
      {"TgaFileReader::Open",
       [&](long nth) {
         TgaFileReader reader;
         failingallocations::Arm(nth, Counted::kThisThread);
         return reader.Open(left.c_str()) == Outcome::kSizeNotSupported;
       }},
      {"tandem-batch, one pair",
       [&](long nth) {
         std::vector<std::string> args = {"tandem-batch", left, right, out};
         std::vector<char *> argv;
         for (std::string &arg : args)
           argv.push_back(arg.data());
         failingallocations::Arm(nth, Counted::kThisThread);
         const int status =
             BatchMain(static_cast<int>(argv.size()), argv.data());
         return status == 0 || status == 6;
       }},
  };
  const auto openFiles = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"),
                         fs::directory_iterator());
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = openFiles();
    for (long nth = 1; nth < kMost; ++nth) {
      const bool failedAsItself = c.open(nth);
      if (!failingallocations::Disarm())
        break;
      EXPECT_TRUE(failedAsItself) << "allocation " << nth;
      EXPECT_EQ(openFiles(), before) << "allocation " << nth;
    }
  }
}

} // namespace
