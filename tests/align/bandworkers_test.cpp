#include "batch/align/bandworkers.h"

#include "tests/support/controlgroup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A band that throws ends the work with its exception once the bands begun
// have ended. Where the system gives no thread, the calling thread makes
// every band, and begins none after one failed.
TEST(BandWorkersTest, NoBandIsBegunAfterOneFailed) {
  std::atomic<int> begun{0};
  const auto work = [&](int begin, int) {
    ++begun;
    if (begin == 0)
      throw std::bad_alloc();
  };
  EXPECT_THROW(RunInBands(64, 4, 1, work), std::bad_alloc);
  EXPECT_LE(begun, 4);

  ControlGroup group(ControlGroup::kPids, 1);
  if (!group.Problem().empty())
    GTEST_SKIP() << group.Problem();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!group.Enter())
      _exit(10);
    begun = 0;
    try {
      RunInBands(64, 4, 1, work);
    } catch (const std::bad_alloc &) {
      _exit(begun == 1 ? 0 : 20 + begun);
    }
    _exit(11);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "20 + the bands begun";
}

} // namespace
