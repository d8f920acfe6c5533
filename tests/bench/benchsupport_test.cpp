#include "bench/benchsupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

TEST(RunFreshTest, PeakIsTheProgramsOwnNotTheBenchmarks) {
  // The benchmark holds large pictures while it runs its programs.
  constexpr std::size_t kHeld = std::size_t{256} << 20;
  std::vector<unsigned char> held(kHeld, 1);
  const ProcessRun small = RunFresh({"true"});
  // dd holds one block of 96 MiB.
  const ProcessRun large =
      RunFresh({"dd", "if=/dev/zero", "of=/dev/null", "bs=96M", "count=1"});
  EXPECT_EQ(held[kHeld / 2], 1);
  EXPECT_GT(small.peakMiB, 0);
  EXPECT_LT(small.peakMiB, 32);
  EXPECT_GT(large.peakMiB, 96);
  EXPECT_LT(large.peakMiB, 128);
  EXPECT_GT(large.seconds, 0);
}

TEST(RunFreshTest, KeepsWhatTheProgramWrites) {
  const ProcessRun run = RunFresh({"sh", "-c", "echo out; echo err >&2"}, true);
  EXPECT_EQ(run.output, "out\nerr\n");
}

} // namespace
