#include "batch/orderedbands.h"

#include "platform/usableprocessors.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Bands made on many threads at once, of sizes that do not divide the rows,
// reach the writer whole and in order; a writer that refuses stops the run.
TEST(OrderedBandsTest, BandsAreHandedOnInOrder) {
  for (const int threads : {1, 2, 7}) {
    for (const std::size_t bandBytes : {1u, 10u, 33u, 1000u}) {
      SCOPED_TRACE(testing::Message()
                   << threads << " threads, bands of " << bandBytes);
      const OrderedBands bands{23, 4, threads, bandBytes};
      std::string written;
      const bool done = bands.Run(
          [](int first, int count, std::uint8_t *out) {
            std::this_thread::yield();
            for (int row = first; row < first + count; ++row)
              for (int i = 0; i < 4; ++i)
                *out++ = static_cast<std::uint8_t>('a' + row);
          },
          [&](const std::uint8_t *bytes, std::size_t size) {
            written.append(reinterpret_cast<const char *>(bytes), size);
            return true;
          });
      EXPECT_TRUE(done);
      std::string expected;
      for (int row = 0; row < 23; ++row)
        expected += std::string(4, static_cast<char>('a' + row));
      EXPECT_EQ(written, expected);

      int calls = 0;
      EXPECT_FALSE(bands.Run([](int, int, std::uint8_t *) {},
                             [&](const std::uint8_t *, std::size_t) {
                               ++calls;
                               return false;
                             }));
      EXPECT_EQ(calls, 1);
    }
  }
}

// Pinned to one core (as by taskset), the tool counts one, so that its
// workers and bands do not outnumber the cores it has.
TEST(UsableProcessorsTest, FollowsTheAffinity) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    _exit(sched_setaffinity(0, sizeof one, &one) == 0 && UsableProcessors() == 1
              ? 0
              : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_GE(UsableProcessors(), 1);
}

} // namespace
