#include "batch/formats/bothatonce.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// What either side throws reaches the calling thread once both sides have
// ended, the first side's before the second's; run one after the other,
// the second side is not run once the first threw.
TEST(BothAtOnceTest, WhatEitherSideThrowsIsThrownHereOnceBothEnded) {
  const struct {
    bool atOnce;
    bool firstThrows;
    bool secondThrows;
    std::string thrown;
    bool secondRuns;
  } cases[] = {
      {true, false, false, "", true},
      {true, false, true, "second", true},
      {true, true, false, "first", true},
      {true, true, true, "first", true},
      {false, false, true, "second", true},
      {false, true, false, "first", false},
      {false, true, true, "first", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << (c.atOnce ? "at once" : "in turn")
                                    << ", thrown: '" << c.thrown << "'");
    std::atomic<bool> firstEnded{false};
    std::atomic<bool> secondEnded{false};
    // At once, the second side ends only after the first one has: a first
    // side that throws leaves while the other thread still runs.
    const auto first = [&] {
      firstEnded = true;
      if (c.firstThrows)
        throw std::runtime_error("first");
    };
    const auto second = [&] {
      while (c.atOnce && !firstEnded)
        std::this_thread::yield();
      secondEnded = true;
      if (c.secondThrows)
        throw std::runtime_error("second");
    };
    std::string thrown;
    try {
      RunBoth(c.atOnce, first, second);
    } catch (const std::runtime_error &failure) {
      thrown = failure.what();
    }
    EXPECT_EQ(thrown, c.thrown);
    EXPECT_TRUE(firstEnded);
    EXPECT_EQ(secondEnded, c.secondRuns);
  }
}

} // namespace
