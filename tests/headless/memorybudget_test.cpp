#include "batch/memorybudget.h"
#include "batch/memoryreservation.h"
#include "batch/pairmemory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

// Waits until `state` holds; a minute is far more than any machine needs.
testing::AssertionResult Eventually(const std::function<bool()> &state) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!state()) {
    if (std::chrono::steady_clock::now() > deadline)
      return testing::AssertionFailure() << "the state never came";
    std::this_thread::yield();
  }
  return testing::AssertionSuccess();
}

TEST(MemoryBudget, ASecondReservationWaitsUntilTheFirstIsReleased) {
  MemoryBudget budget(100);
  ASSERT_TRUE(budget.Reserve(80));
  std::atomic<bool> got{false};
  std::thread second([&] {
    EXPECT_TRUE(budget.Reserve(50));
    got = true;
  });
  ASSERT_TRUE(Eventually([&] { return budget.Waiting() == 1; }));
  EXPECT_FALSE(got);
  budget.Release(80);
  second.join();
  EXPECT_TRUE(got);
  EXPECT_EQ(budget.Waiting(), 0);
  // What is left is free again.
  EXPECT_TRUE(budget.TryReserve(50));
  EXPECT_FALSE(budget.TryReserve(1));
}

// A small reservation that would fit waits behind a large one asked for
// first, which would otherwise never find enough free.
TEST(MemoryBudget, WaitingReservationsAreServedInTheirOrder) {
  MemoryBudget budget(100);
  ASSERT_TRUE(budget.Reserve(90));
  std::atomic<int> served{0};
  const auto reserve = [&](std::uint64_t bytes) {
    EXPECT_TRUE(budget.Reserve(bytes));
    ++served;
  };
  std::thread large(reserve, 60);
  ASSERT_TRUE(Eventually([&] { return budget.Waiting() == 1; }));
  // 10 are free, but the 60 were asked for first.
  std::thread small(reserve, 5);
  ASSERT_TRUE(Eventually([&] { return budget.Waiting() == 2; }));
  EXPECT_EQ(served, 0);
  budget.Release(90);
  large.join();
  small.join();
  EXPECT_EQ(served, 2);
  EXPECT_TRUE(budget.TryReserve(35));
  EXPECT_FALSE(budget.TryReserve(1));
}

TEST(MemoryBudget, RefusesAtOnceWhatNoWaitCanGive) {
  MemoryBudget budget(100);
  ASSERT_TRUE(budget.Reserve(100));
  EXPECT_FALSE(budget.Reserve(101));
  // Nothing is nothing, whoever holds the rest.
  EXPECT_TRUE(budget.Reserve(0));
  EXPECT_FALSE(budget.TryReserve(1));
  EXPECT_EQ(budget.Waiting(), 0);
  EXPECT_EQ(budget.Total(), 100u);
}

TEST(MemoryReservation, GrowsWithoutWaitingAndGivesBackWhenItGoes) {
  MemoryBudget budget(100);
  {
    MemoryReservation reservation(budget);
    ASSERT_TRUE(reservation.Take(30));
    EXPECT_TRUE(reservation.GrowTo(20));
    EXPECT_EQ(reservation.Held(), 30u);
    EXPECT_TRUE(reservation.GrowTo(90));
    EXPECT_FALSE(reservation.GrowTo(101));
    EXPECT_EQ(reservation.Held(), 90u);
    reservation.ShrinkTo(40);
    EXPECT_EQ(reservation.Held(), 40u);
    EXPECT_TRUE(budget.TryReserve(60));
    budget.Release(60);
    EXPECT_FALSE(reservation.Take(101));
    EXPECT_EQ(reservation.Held(), 0u);
    ASSERT_TRUE(reservation.Take(70));
  }
  EXPECT_TRUE(budget.TryReserve(100));
}

// A holder that must wait gives back what it holds first, so two holders
// that each want more than is left never wait for each other.
TEST(MemoryReservation, TakeGivesBackWhatItHoldsBeforeItWaits) {
  MemoryBudget budget(100);
  MemoryReservation first(budget);
  MemoryReservation second(budget);
  ASSERT_TRUE(first.Take(60));
  ASSERT_TRUE(second.Take(40));
  std::thread wanting([&] { EXPECT_TRUE(first.Take(80)); });
  ASSERT_TRUE(Eventually([&] { return budget.Waiting() == 1; }));
  // The 60 the first gave back.
  EXPECT_FALSE(second.GrowTo(101));
  EXPECT_TRUE(second.GrowTo(100));
  second.Release();
  wanting.join();
  EXPECT_EQ(first.Held(), 80u);
}

TEST(PairMemory, HoldsItsLargestStageAndNamesTheFirstNeedBeyond) {
  PairMemory needs;
  needs.Add(PairMemory::kDecoding, 10, "a", "read a");
  needs.Add(PairMemory::kDecoding, 40, "a", "decode a");
  needs.Add(PairMemory::kMaking, 40, "a", "keep a");
  needs.Add(PairMemory::kMaking, 30, "out", "compose");
  needs.Add(PairMemory::kEncoding, 30, "out", "picture");
  needs.Add(PairMemory::kEncoding, 0, "out", "nothing to encode");
  EXPECT_EQ(needs.From(), 70u);
  EXPECT_EQ(needs.From(PairMemory::kMaking), 70u);
  EXPECT_EQ(needs.From(PairMemory::kEncoding), 30u);
  EXPECT_EQ(needs.FirstBeyond(70), nullptr);
  ASSERT_NE(needs.FirstBeyond(69), nullptr);
  EXPECT_EQ(needs.FirstBeyond(69)->detail, "compose");
  ASSERT_NE(needs.FirstBeyond(45), nullptr);
  EXPECT_EQ(needs.FirstBeyond(45)->detail, "decode a");
  EXPECT_EQ(needs.FirstBeyond(5)->detail, "read a");
  EXPECT_EQ(PairMemory().From(), 0u);
}

} // namespace
