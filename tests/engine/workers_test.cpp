// The engine's worker threads: counted by name, cancelled through their tokens (and the pools
// that serve them with them), stopped and joined all at once as a bundle's deinit does; the
// interest that keeps a load wanted; objects freed at unload and made again on the next use.
#include "workers/workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "dsp/file_jobs.h"
#include "workers/bundle_static.h"

namespace plenvor::workers {
namespace {

using namespace std::chrono_literals;

// Spins until its work is cancelled, at most 10 s; counts the threads that saw the cancel.
void until_cancelled(std::atomic<int>& saw) {
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (!cancelled() && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(1ms);
  if (cancelled()) saw.fetch_add(1);
}

TEST(Workers, StopAllCancelsEveryWorkerAndThePoolsServingThem) {
  std::atomic<int> saw{0};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(start("test-spin", [&] { until_cancelled(saw); }));
  // A worker whose pool of four threads works under its token.
  ASSERT_TRUE(start("test-pool", [&] { dsp::run_pool(4, [&] { until_cancelled(saw); }); }));
  EXPECT_EQ(running("test-spin"), 3u);
  EXPECT_EQ(running("test-pool"), 1u);
  EXPECT_FALSE(cancelled()) << "a thread the registry did not start has nothing to cancel";
  EXPECT_FALSE(wait_idle("test-", 20ms));
  const auto began = std::chrono::steady_clock::now();
  stop_all();
  EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
  EXPECT_EQ(running(), 0u);
  EXPECT_EQ(saw.load(), 7);
  // Workers start again afterwards, with tokens of their own.
  std::atomic<bool> ran{false};
  ASSERT_TRUE(start("test-after", [&] { ran = !cancelled(); }));
  EXPECT_TRUE(wait_idle("test-after", 10s));
  EXPECT_TRUE(ran.load());
}

TEST(Workers, OneTokenCancelsOnlyItsWorkAndInterestCancelsWhenTheLastHolderGoes) {
  std::atomic<int> saw{0};
  auto interest = std::make_shared<const Interest>();
  auto other = std::make_shared<const Interest>();
  ASSERT_TRUE(start("test-wanted", [&] { until_cancelled(saw); }, interest->token));
  ASSERT_TRUE(start("test-other", [&] { until_cancelled(saw); }, other->token));
  auto second_holder = interest;
  interest.reset();
  EXPECT_FALSE(wait_idle("test-wanted", 50ms)) << "still held by one";
  second_holder.reset();
  EXPECT_TRUE(wait_idle("test-wanted", 10s));
  EXPECT_EQ(running("test-other"), 1u);
  other.reset();
  EXPECT_TRUE(wait_idle("test-other", 10s));
  EXPECT_EQ(saw.load(), 2);
}

struct Counted {
  static inline int alive = 0;
  Counted() { ++alive; }
  ~Counted() { --alive; }
  int value = 7;
};

BundleStatic<Counted> counted;

TEST(Workers, BundleStaticsAreFreedAtUnloadAndMadeAgainOnUse) {
  EXPECT_EQ(Counted::alive, 0) << "made on first use only";
  EXPECT_EQ(counted.get().value, 7);
  EXPECT_EQ(&counted.get(), &counted.get());
  EXPECT_EQ(Counted::alive, 1);
  free_bundle_statics();
  EXPECT_EQ(Counted::alive, 0);
  counted.get().value = 9;
  EXPECT_EQ(Counted::alive, 1);
  free_bundle_statics();
  EXPECT_EQ(counted.get().value, 7);
}

}  // namespace
}  // namespace plenvor::workers
