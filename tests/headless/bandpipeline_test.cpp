#include "image/bandpipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// However many threads make the bands, each band is fetched, made once and
// delivered in order, the fetched ones never further ahead of the delivered
// ones than allowed; a delivery that refuses stops the run.
TEST(BandPipelineTest, BandsArriveInOrderAndNeverTooFarAhead) {
  for (const int threads : {1, 2, 7}) {
    for (const int ahead : {0, 1, 3}) {
      SCOPED_TRACE(testing::Message()
                   << threads << " threads, " << ahead << " ahead");
      constexpr int kBands = 41;
      std::vector<std::atomic<int>> made(kBands);
      std::atomic<int> fetched{0};
      int delivered = 0;
      bool inOrder = true;
      bool tooFar = false;
      BandPipeline pipeline;
      pipeline.bands = kBands;
      pipeline.threads = threads;
      pipeline.ahead = ahead;
      pipeline.fetch = [&](int band) {
        inOrder = inOrder && band == fetched;
        tooFar = tooFar || (ahead > 0 && band - delivered >= ahead);
        ++fetched;
      };
      pipeline.make = [&](int band, int worker) {
        EXPECT_LT(band, fetched.load());
        EXPECT_GE(worker, 0);
        EXPECT_LT(worker, threads);
        std::this_thread::yield();
        ++made[band];
      };
      pipeline.deliver = [&](int band) {
        inOrder = inOrder && band == delivered && made[band] == 1;
        ++delivered;
        return true;
      };
      EXPECT_TRUE(pipeline.Run());
      EXPECT_TRUE(inOrder);
      EXPECT_FALSE(tooFar);
      EXPECT_EQ(delivered, kBands);
      for (int band = 0; band < kBands; ++band)
        EXPECT_EQ(made[band], 1) << band;

      std::atomic<int> begun{0};
      int calls = 0;
      pipeline.fetch = nullptr;
      pipeline.make = [&](int, int) { ++begun; };
      pipeline.deliver = [&](int) {
        ++calls;
        return false;
      };
      EXPECT_FALSE(pipeline.Run());
      EXPECT_EQ(calls, 1);
      if (ahead > 0) {
        EXPECT_LE(begun, ahead + 1);
      }
    }
  }
}

// A step on the calling thread that throws ends the run with its exception,
// once the workers have stopped, not the whole program.
TEST(BandPipelineTest, ExceptionOfADeliveryEndsTheRunCleanly) {
  std::atomic<int> made{0};
  BandPipeline pipeline;
  pipeline.bands = 50;
  pipeline.threads = 4;
  pipeline.make = [&](int, int) { ++made; };
  pipeline.deliver = [](int band) {
    if (band == 3)
      throw std::runtime_error("no room on the screen");
    return true;
  };
  EXPECT_THROW(pipeline.Run(), std::runtime_error);
  EXPECT_GE(made, 4);
}

} // namespace
