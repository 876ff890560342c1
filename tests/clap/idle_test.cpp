// An effect that has nothing to say through silence is put to sleep by the plug-in: exact zeros
// come out without running it, and the first sound wakes it. Checked for every effect of the suite
// beside the same processor run directly on the same blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "clap/desc.h"
#include "clap/driver.h"
#include "dsp/denormals.h"
#include "dsp/factory.h"

namespace {

using namespace plenvor;

constexpr uint32_t BLOCK = 256;
constexpr double RATE = 48000.0;

float peak(const std::vector<float>& v, uint32_t n) {
  float p = 0.0f;
  for (uint32_t i = 0; i < n; ++i) p = std::max(p, std::fabs(v[i]));
  return p;
}

// The same to the bit, or both zero (a subnormal leaves the plug-in as 0).
bool same(float ours, float theirs) {
  return std::bit_cast<uint32_t>(ours) == std::bit_cast<uint32_t>(theirs) ||
         (std::fabs(ours) < 1.2e-38f && std::fabs(theirs) < 1.2e-38f);
}

struct Effect {
  test::Driver driver;
  dsp::ProcessorBox direct;
  std::vector<float> l = std::vector<float>(BLOCK), r = std::vector<float>(BLOCK);
  uint32_t seed = 1;

  explicit Effect(std::string_view id) : driver(id) {
    driver.activate(RATE, test::Driver::MAX_FRAMES);
    direct = dsp::create(id);
    direct->prepare(float(RATE), clap::MAX_SUB_BLOCK);
    direct->set_state(std::nullopt);
    direct->set_params(driver.rt().core->params);
  }
  // One block of noise at about -10 dBFS, or of silence, into both.
  void run(bool sound) {
    for (uint32_t i = 0; i < BLOCK; ++i) {
      seed = seed * 1664525u + 1013904223u;
      const float x = sound ? (float(seed >> 8) / 16777216.0f - 0.5f) * 0.6f : 0.0f;
      driver.in_left[i] = l[i] = x;
      driver.in_right[i] = r[i] = sound ? -x : 0.0f;
    }
    driver.run(BLOCK);
    dsp::FlushDenormals ftz;
    dsp::ProcessCtx ctx;
    ctx.sample_rate = float(RATE);
    direct->process({l.data(), BLOCK}, {r.data(), BLOCK}, ctx);
  }
  bool same_block() const {
    for (uint32_t i = 0; i < BLOCK; ++i)
      if (!same(driver.out_left[i], l[i]) || !same(driver.out_right[i], r[i])) return false;
    return true;
  }
};

TEST(Idle, EffectsSleepThroughSilenceAndWakeAtOnceWithoutChangingWhatIsHeard) {
  for (uint32_t row = 0; row < clap::ROW_COUNT; ++row) {
    const clap::Def& def = clap::defs()[row];
    if (def.kind != clap::KIND_AUDIO_EFFECT || !dsp::create(def.id)) continue;
    const std::string id(def.id);
    Effect e(def.id);
    for (int b = 0; b < 40; ++b) {
      e.run(true);
      ASSERT_TRUE(e.same_block()) << id << " block " << b;
    }
    // Silence, for as long as the effect's reach and latency, its tail and a second more.
    const dsp::Processor& p = *e.driver.rt().core->processor;
    const uint64_t limit = uint64_t(p.latency()) + uint64_t((p.reach_seconds() + 12.0) * RATE);
    bool slept = false;
    for (uint64_t frames = 0; frames < limit && !slept; frames += BLOCK) {
      e.run(false);
      slept = e.driver.rt().idle.asleep;
      ASSERT_TRUE(e.same_block()) << id << " awake in silence, frame " << frames;
    }
    EXPECT_TRUE(slept) << id;
    if (!slept) continue;
    // Asleep: zeros, where the direct run has fallen below -120 dBFS.
    for (int b = 0; b < 200; ++b) {
      e.run(false);
      ASSERT_TRUE(e.driver.rt().idle.asleep) << id;
      EXPECT_EQ(peak(e.driver.out_left, BLOCK) + peak(e.driver.out_right, BLOCK), 0.0f) << id;
      EXPECT_LT(std::max(peak(e.l, BLOCK), peak(e.r, BLOCK)), 1e-6f) << id << " block " << b;
    }
    // The first block of sound is processed.
    e.run(true);
    EXPECT_FALSE(e.driver.rt().idle.asleep) << id;
    if (std::max(peak(e.l, BLOCK), peak(e.r, BLOCK)) > 1e-3f) {
      EXPECT_GT(std::max(peak(e.driver.out_left, BLOCK), peak(e.driver.out_right, BLOCK)), 1e-6f) << id;
    }
  }
}

// Anything the effect might answer wakes it: a parameter change (it could make sound of silence).
TEST(Idle, AChangeWakesTheEffect) {
  Effect e("reverb");
  e.run(true);
  for (int b = 0; b < 2000 && !e.driver.rt().idle.asleep; ++b) e.run(false);
  ASSERT_TRUE(e.driver.rt().idle.asleep);
  test::HostEvents change;
  const auto& table = e.driver.inst().table;
  change.param(0, table.defs[*table.index_by_name("mix")].id, 0.5);
  for (uint32_t i = 0; i < BLOCK; ++i) e.driver.in_left[i] = e.driver.in_right[i] = 0.0f;
  e.driver.run(BLOCK, &change);
  EXPECT_FALSE(e.driver.rt().idle.asleep);
}

}  // namespace
