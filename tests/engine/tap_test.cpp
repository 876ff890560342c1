#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <limits>
#include <thread>
#include <vector>

#include "dsp/tap.h"

namespace {

using plenvor::dsp::FxTap;
using plenvor::dsp::TapRing;
using plenvor::dsp::Traces;

TEST(TapRing, CapacityIsAPowerOfTwoOfAtLeastTwo) {
  struct Case {
    size_t n, capacity;
  };
  for (auto c : {Case{0, 2}, Case{1, 2}, Case{2, 2}, Case{3, 4}, Case{1000, 1024}, Case{1024, 1024}}) {
    EXPECT_EQ(TapRing(c.n).capacity(), c.capacity) << c.n;
  }
}

TEST(TapRing, LatestPadsWithZerosOldestFirst) {
  TapRing ring(4);
  for (int i = 1; i <= 6; ++i) ring.write(static_cast<float>(i));
  EXPECT_EQ(ring.written(), 6u);
  std::vector<float> out(10, -1.0f);
  ring.latest(out);
  EXPECT_EQ(out, (std::vector<float>{0, 0, 0, 0, 0, 0, 3, 4, 5, 6}));
  std::vector<float> two(2);
  ring.latest(two);
  EXPECT_EQ(two, (std::vector<float>{5, 6}));
  TapRing fresh(4);
  fresh.write(7);
  std::vector<float> three(3, -1.0f);
  fresh.latest(three);  // places never written read as the zeros of creation
  EXPECT_EQ(three, (std::vector<float>{0, 0, 7}));
}

TEST(Traces, DecimationRates) {
  struct Case {
    float sr;
    uint32_t factor;
  };
  for (auto c : {Case{48000, 400}, Case{44100, 368}, Case{96000, 800}, Case{60, 1}, Case{180, 2}}) {
    Traces t(2, 1);
    t.prepare(c.sr);
    for (const auto& d : t.decims()) EXPECT_EQ(d.factor, c.factor) << c.sr;
    EXPECT_FLOAT_EQ(t.tap()->hist_rate(), c.sr / static_cast<float>(c.factor));
    EXPECT_EQ(t.tap()->sr(), c.sr);
  }
}

TEST(Traces, LayoutAndFreshTap) {
  Traces t(3, 2);
  auto tap = t.tap();
  ASSERT_EQ(tap->rings().size(), 5u);
  EXPECT_EQ(tap->ring(0).capacity(), 1024u);
  EXPECT_EQ(tap->ring(2).capacity(), 1024u);
  EXPECT_EQ(tap->ring(3).capacity(), 8192u);
  EXPECT_EQ(tap->hist_rate(), 0.0f);
  EXPECT_EQ(tap->sr(), 48000.0f);
  Traces none(0, 0);
  EXPECT_TRUE(none.tap()->rings().empty());
  none.set_meter(47, 2.5f);
  EXPECT_EQ(none.tap()->meter(47), 2.5f);
  none.prepare(48000);
  EXPECT_EQ(none.tap()->hist_rate(), 120.0f);  // rates are stored even without history rings
  EXPECT_EQ(FxTap(2, 3).ring(1).capacity(), 4u);
}

TEST(Traces, OrdinaryTracePublishesThePeriodPeak) {
  Traces t(1, 1);
  t.prepare(48000);
  for (int period = 0; period < 3; ++period) {
    for (int i = 0; i < 399; ++i) t.push(0, 0.5f);
    t.push(0, period == 1 ? 0.2f : 0.9f);
  }
  auto& ring = t.tap()->ring(0);
  ASSERT_EQ(ring.written(), 3u);
  std::vector<float> out(3);
  ring.latest(out);
  EXPECT_EQ(out, (std::vector<float>{0.9f, 0.5f, 0.9f}));  // restarts from 0 every period
  t.push_audio(0, 0.25f);
  EXPECT_EQ(t.tap()->ring(1).written(), 1u);
}

TEST(Traces, SignedTracePublishesTheLatestSample) {
  Traces t(2, 0);
  t.signed_trace(1).prepare(48000);
  for (int i = 0; i < 398; ++i) t.push(1, -20.0f);
  t.push(1, -6.0f);
  t.push(1, -3.0f);
  float v[1];
  t.tap()->ring(1).latest(v);
  EXPECT_EQ(v[0], -3.0f);
  EXPECT_TRUE(t.decims()[1].is_signed());
  EXPECT_FALSE(t.decims()[0].is_signed());
}

// Runs of samples pushed at once publish exactly what the same samples pushed one by one do, NaN
// samples (passed over) and a new rate whose period is shorter than the count already taken included.
TEST(Traces, BlockPushesMatchSinglePushes) {
  Traces one(2, 1), block(2, 1);
  one.signed_trace(1).prepare(48000);
  block.signed_trace(1).prepare(48000);
  std::vector<float> values(3000);
  for (size_t i = 0; i < values.size(); ++i)
    values[i] =
        i % 97 == 5 ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>((i * 37) % 101) - 50.0f;
  for (size_t at = 0; at < values.size(); at += 123) {
    if (at == 123 * 11) {  // 1353 frames in: 153 into a period of 400, then periods of 100
      one.prepare(12000);
      block.prepare(12000);
    }
    auto run = std::span(values).subspan(at, std::min<size_t>(123, values.size() - at));
    for (size_t t = 0; t < 2; ++t) {
      for (float v : run) one.push(t, v);
      block.push_block(t, run);
    }
    for (float v : run) one.push_audio(0, v);
    block.push_audio_block(0, run);
  }
  for (size_t r = 0; r < 3; ++r) {
    const auto& a = one.tap()->ring(r);
    const auto& b = block.tap()->ring(r);
    ASSERT_EQ(a.written(), b.written()) << r;
    std::vector<float> va(a.capacity()), vb(b.capacity());
    a.latest(va);
    b.latest(vb);
    for (size_t k = 0; k < va.size(); ++k)
      ASSERT_EQ(std::bit_cast<uint32_t>(va[k]), std::bit_cast<uint32_t>(vb[k])) << r << " at " << k;
  }
  // Three periods of 400; the next sample closes the fourth, already past 100; then sixteen of 100.
  EXPECT_EQ(one.tap()->ring(0).written(), 3u + 1u + 16u);
  EXPECT_EQ(one.decims()[0].count, block.decims()[0].count);
  EXPECT_EQ(one.decims()[0].acc, block.decims()[0].acc);
}

// A reader on another thread while the writer wraps the ring: every value it sees is one the
// writer wrote (no torn words). Run under the tsan preset for the data-race check.
TEST(TapRing, ConcurrentReaderSeesOnlyWrittenValues) {
  auto tap = std::make_shared<FxTap>(1, 64);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 1; i <= 200000; ++i) {
      tap->ring(0).write(static_cast<float>(i % 1000));
      tap->set_meter(0, static_cast<float>(i));
    }
    done = true;
  });
  bool torn = false;
  std::vector<float> out(64);
  while (!done) {
    tap->ring(0).latest(out);
    for (float v : out) torn |= !(v >= 0.0f && v < 1000.0f && v == static_cast<float>(static_cast<int>(v)));
    float m = tap->meter(0);
    torn |= !(m >= 0.0f && m <= 200000.0f);
  }
  writer.join();
  EXPECT_FALSE(torn);
  EXPECT_EQ(tap->ring(0).written(), 200000u);
}

}  // namespace
