#include "image/bandpipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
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

// A band that throws on a worker (a failed allocation, say) ends the run on
// the calling thread with its exception once every worker has ended, whether
// the calling thread was fetching or waiting for that very band: the bands
// before it are delivered in order, no band after it, and no more bands are
// begun than the ones in flight allow. Several bands throwing at once give
// one exception.
TEST(BandPipelineTest, ExceptionOfAWorkerEndsTheRunOnTheCallingThread) {
  constexpr int kBands = 41;
  constexpr int kEvery = -1;
  const struct {
    int failing;
    bool fetching;
    int ahead;
  } cases[] = {
      {0, false, 0},  {0, true, 1},       {0, true, 3},
      {17, false, 2}, {17, true, 0},      {40, false, 0},
      {40, true, 3},  {kEvery, false, 0}, {kEvery, true, 2},
  };
  for (const int threads : {2, 7}) {
    for (const auto &c : cases) {
      SCOPED_TRACE(testing::Message()
                   << threads << " threads, band " << c.failing << " fails, "
                   << (c.fetching ? "fetched, " : "") << c.ahead << " ahead");
      std::atomic<int> inside{0};
      std::atomic<int> begun{0};
      std::vector<int> delivered;
      BandPipeline pipeline;
      pipeline.bands = kBands;
      pipeline.threads = threads;
      pipeline.ahead = c.ahead;
      if (c.fetching)
        pipeline.fetch = [](int) {};
      pipeline.make = [&](int band, int) {
        ++inside;
        ++begun;
        std::this_thread::yield();
        --inside;
        if (c.failing == kEvery || band == c.failing)
          throw std::bad_alloc();
      };
      pipeline.deliver = [&](int band) {
        delivered.push_back(band);
        return true;
      };
      bool threw = false;
      try {
        pipeline.Run();
      } catch (const std::bad_alloc &) {
        threw = true;
        EXPECT_EQ(inside, 0) << "a worker still makes a band";
      }
      EXPECT_TRUE(threw);
      const int before = c.failing == kEvery ? 0 : c.failing;
      EXPECT_LE(static_cast<int>(delivered.size()), before);
      for (std::size_t i = 0; i < delivered.size(); ++i)
        EXPECT_EQ(delivered[i], static_cast<int>(i));
      if (c.ahead > 0) {
        EXPECT_LE(begun, before + c.ahead);
      }
    }
  }
}

} // namespace
