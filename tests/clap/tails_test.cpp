// Replaced cores measured on the output: an effect's old core crossfades into the new one over
// 20 ms; an instrument's rings out for 3 s and fades over 50 ms, or retires once silent; the
// audio thread hands every retired core back and frees none.
#include <gtest/gtest.h>

#include <vector>

#include "clap/driver.h"
#include "clap/test_processors.h"

namespace {

using plenvor::clap::FLAG_RETIRED;
using namespace plenvor::test;

class Tails : public ::testing::Test {
 protected:
  void SetUp() override { use_test_processors(); }
  // Runs blocks of n frames, appending the left output; answers the retired cores drained
  // after each block.
  std::vector<int> run(Driver& d, int blocks, uint32_t n, std::vector<float>& out) {
    std::vector<int> drained;
    for (int b = 0; b < blocks; ++b) {
      d.run(n);
      out.insert(out.end(), d.out_left.begin(), d.out_left.begin() + n);
      drained.push_back(d.drain_retired());
    }
    return drained;
  }
};

TEST_F(Tails, AReplacedEffectCrossfadesLinearlyOverTwentyMilliseconds) {
  Driver d("gate");  // the old core passes its input
  ASSERT_TRUE(d.activate(48000));
  std::fill(d.in_left.begin(), d.in_left.end(), 0.5f);
  std::fill(d.in_right.begin(), d.in_right.end(), 0.5f);
  next_build.gain = 0.0f;  // the new one is silent
  d.send_core(true);
  std::vector<float> out;
  auto drained = run(d, 5, 256, out);
  for (size_t i = 0; i < out.size(); ++i) {
    float expected = i < 960 ? 0.5f * (1.0f - static_cast<float>(i) / 960.0f) : 0.0f;
    ASSERT_NEAR(out[i], expected, 1e-6f) << "frame " << i;
  }
  EXPECT_EQ(drained, (std::vector<int>{0, 0, 0, 1, 0}));  // retired once 960 frames have run
  EXPECT_TRUE(d.shared().is_set(FLAG_RETIRED));
}

TEST_F(Tails, CoresSentWithoutTheFadeMarkRetireAtOnce) {
  for (const char* row : {"gate", "lindell"}) {
    Driver d(row);
    ASSERT_TRUE(d.activate());
    std::fill(d.in_left.begin(), d.in_left.end(), 0.5f);
    next_build.gain = 0.0f;
    d.send_core(row == std::string("lindell"));  // a note effect never keeps a tail
    d.run(64);
    EXPECT_EQ(d.drain_retired(), 1) << row;
    if (row == std::string("gate")) {
      EXPECT_EQ(d.out_left[0], 0.0f);
    }
    next_build = {};
  }
}

TEST_F(Tails, AnInstrumentRingsOutForThreeSecondsThenFades) {
  Driver d("synth");  // the old core sounds 0.25 until a note-off
  ASSERT_TRUE(d.activate(48000));
  next_build.level = 0.0f;
  d.send_core(true);
  std::vector<float> out;
  auto drained = run(d, 150, 1000, out);
  for (size_t t = 0; t < out.size(); ++t) {
    float expected = t < 144000 ? 0.25f : t < 146400 ? 0.25f * (1.0f - (t - 144000) / 2400.0f) : 0.0f;
    ASSERT_NEAR(out[t], expected, 1e-6f) << "frame " << t;
  }
  // Retired in the block where 3.05 s (146400 frames) have run.
  for (int b = 0; b < 150; ++b) EXPECT_EQ(drained[b], b == 146 ? 1 : 0) << "block " << b;
}

TEST_F(Tails, ASilentInstrumentTailRetiresAfter4096QuietFrames) {
  Driver d("synth");
  ASSERT_TRUE(d.activate(48000));
  next_build.level = 0.0f;
  d.send_core(true);
  HostEvents off, on;
  off.midi(0, 0x80, 60, 0);
  on.midi(10, 0x90, 60, 100).midi(20, 0xB0, 1, 0);  // neither reaches the tail
  std::vector<int> drained;
  for (int b = 0; b < 20; ++b) {
    d.run(256, b == 0 ? &off : b == 3 ? &on : nullptr);
    EXPECT_EQ(d.out_left[0], 0.0f);
    drained.push_back(d.drain_retired());
  }
  for (int b = 0; b < 20; ++b) EXPECT_EQ(drained[b], b == 15 ? 1 : 0) << "block " << b;
}

TEST_F(Tails, AFifthFadingCoreEvictsTheOldestTail) {
  Driver d("gate");
  ASSERT_TRUE(d.activate());
  for (int k = 1; k <= 5; ++k) {
    next_build.gain = static_cast<float>(k + 1);
    d.send_core(true);
    d.run(64);
  }
  auto& rt = d.rt();
  auto popped = d.inst().ends->retired.pop();
  ASSERT_TRUE(popped);
  EXPECT_EQ(dynamic_cast<Probe&>(*(*popped)->processor).gain, 1.0f);  // the activation's core
  EXPECT_FALSE(d.inst().ends->retired.pop());
  for (const auto& slot : rt.tails) ASSERT_TRUE(slot.has_value());
  EXPECT_EQ(rt.tails[0]->elapsed, 64u);  // the newest tail took the freed slot
  EXPECT_EQ(rt.tails[1]->elapsed, 256u);
}

TEST_F(Tails, ResetSendsEveryTailBackWithoutRaisingFlags) {
  Driver d("gate");
  d.plugin->reset(d.plugin);  // inactive: nothing happens
  ASSERT_TRUE(d.activate());
  d.send_core(true);
  d.run(64);
  d.send_core(true);
  d.run(64);
  d.shared().clear(~0u);
  uint32_t callbacks = d.host.callbacks;
  dynamic_cast<Probe&>(*d.rt().core->processor).forget();
  d.plugin->reset(d.plugin);
  EXPECT_EQ(dynamic_cast<Probe&>(*d.rt().core->processor).calls()[0].kind, Call::RESET);
  for (const auto& slot : d.rt().tails) EXPECT_FALSE(slot.has_value());
  EXPECT_EQ(d.drain_retired(), 2);
  EXPECT_EQ(d.shared().flags.load(), 0u);
  EXPECT_EQ(d.host.callbacks, callbacks);
}

TEST_F(Tails, CoresThatFindTheReturnRingFullWaitAndAreNeverLost) {
  {
    Driver d("gate");
    ASSERT_TRUE(d.activate());
    for (int k = 0; k < 20; ++k) {
      d.send_core(false);
      d.run(16);
    }
    EXPECT_EQ(d.rt().retired.held(), 12u);  // 20 retired, 8 on the ring
    EXPECT_EQ(d.drain_retired(), 8);
    d.shared().clear(FLAG_RETIRED);
    d.run(16);
    EXPECT_TRUE(d.shared().is_set(FLAG_RETIRED));
    EXPECT_EQ(d.rt().retired.held(), 4u);
    EXPECT_EQ(d.drain_retired(), 8);
    d.run(16);
    EXPECT_EQ(d.drain_retired(), 4);
    EXPECT_EQ(processors_alive.load(), 1);
    for (int k = 0; k < 20; ++k) {
      d.send_core(false);
      d.run(16);
    }
  }
  EXPECT_EQ(processors_alive.load(), 0);  // held and queued cores freed on deactivation
}

}  // namespace
