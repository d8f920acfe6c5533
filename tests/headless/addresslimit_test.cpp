// tandem-batch under an address-space limit walked across the range where
// its allocations start to fail. The limit decides which allocation fails
// and on which thread: the main one, a band worker, a --dir worker or the
// thread that syncs a file. Whichever it is, the run makes its anaglyphs or
// fails as itself: never killed, no temporary file left, the old output as
// it was.

#include "tests/support/outcomeranges.h"
#include "tests/support/tgafixture.h"
#include "tests/support/walkedbatchtest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr rlim_t kMiB = 1 << 20;
// Each thread's stack takes 8 MiB of the address space, so the limit decides
// how many threads start and how little is left for the ones that did: the
// allocations of the workers fail only where the rest is short of what they
// take for the rows of this wide picture, a band of some 256 KiB to 1 MiB in
// every 8 MiB. Steps of 256 KiB land in each band.
constexpr rlim_t kLowest = 16 * kMiB;
constexpr rlim_t kHighest = 72 * kMiB;
constexpr rlim_t kStep = kMiB / 4;
constexpr int kWidth = 16000;
constexpr int kHeight = 80;
// The children run on this many processors (or all there are, if fewer), so
// that the threads they start, and so where the limit bites, are the same
// on every machine.
constexpr int kProcessors = 4;

class AddressLimitTest : public WalkedBatchTest {
protected:
  void SetUp() override {
    WalkedBatchTest::SetUp();
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    CPU_ZERO(&processors);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < kProcessors;
         ++cpu)
      if (CPU_ISSET(cpu, &allowed)) {
        CPU_SET(cpu, &processors);
        ++taken;
      }
  }

  // The step of the walk is the limit in bytes of the child's address
  // space.
  pid_t Start(const std::string &run, long limit,
              std::vector<std::string> args) override {
    args.insert(args.begin(), TANDEM_BATCH);
    const std::vector<char *> argv = ArgvOf(args);
    const std::string err = run + "/err";
    const pid_t child = fork();
    if (child != 0)
      return child;
    const rlimit stack{8 * kMiB, 8 * kMiB};
    const rlimit noCore{0, 0};
    const rlimit space{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int nothing = open("/dev/null", O_RDWR);
    if (errFile < 0 || nothing < 0 || dup2(nothing, 0) < 0 ||
        dup2(nothing, 1) < 0 || dup2(errFile, 2) < 0 ||
        sched_setaffinity(0, sizeof processors, &processors) != 0 ||
        setrlimit(RLIMIT_STACK, &stack) != 0 ||
        setrlimit(RLIMIT_CORE, &noCore) != 0 ||
        (limit > 0 && setrlimit(RLIMIT_AS, &space) != 0))
      _exit(120);
    execv(argv[0], argv.data());
    _exit(121);
  }

  // Every limit from kLowest to kHighest; prints the limits as ranges of
  // one status: "16-21.25: 6, 21.5: 0" in MiB.
  void Walk(const std::string &name, const Args &argsIn, const Prepare &prepare,
            const Check &check) override {
    std::vector<long> limits;
    for (rlim_t limit = kLowest; limit <= kHighest; limit += kStep)
      limits.push_back(static_cast<long>(limit));
    const std::vector<Walked> walked = WalkSteps(
        name, limits,
        [](long limit) { return "at " + std::to_string(limit >> 10) + " KiB"; },
        argsIn, prepare, check);
    std::vector<WalkedOutcome> table;
    for (const Walked &run : walked) {
      std::ostringstream mib;
      mib << run.step / double(kMiB);
      table.push_back({mib.str(), std::to_string(run.status)});
    }
    std::printf("%s: %s\n", name.c_str(), OutcomeRanges(table).c_str());
  }

  cpu_set_t processors;
};

TEST_F(AddressLimitTest, EveryRunMakesItsAnaglyphOrFailsAsItself) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than "
                  "any of these limits";
#endif
  const std::string left = Write("l.tga", ShadedPicture(kWidth, kHeight, 3));
  const std::string right = Write("r.tga", ShadedPicture(kWidth, kHeight, 5));
  ASSERT_NO_FATAL_FAILURE(WalkEachOutput(left, right));
  // Each of the two workers makes its rows on two threads and syncs its
  // last file on a third.
  WalkFolderOfPairs(left, right);
}

} // namespace
