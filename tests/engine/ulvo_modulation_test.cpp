// The wavetable synthesizer's envelopes and LFOs against numpy models of their formulas
// (tests/data/ulvo_env_lfo.csv from tools/oracles/ulvo_golden.py), and their corner cases.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "dsp/ulvo/synth.h"
#include "dsp/ulvo/voice.h"
#include "dsp/ulvo/vocabulary.h"
#include "support/golden.h"

namespace {

using namespace plenvor::dsp;
using namespace plenvor::dsp::ulvo;
using namespace plenvor::dsp::ulvo::voice;

constexpr float DT = 16.0f * 1000.0f / 48000.0f;

// The cases of the reference script, in its order.
struct EnvCase {
  EnvSettings s;
  size_t off;
  size_t blocks;
};
const EnvCase ENVS[] = {
    {{10, 5, 50, 0.4f, 30, 0.7f, 0.5f, -0.5f}, 150, 300},
    {{0, 0, 20, 0.2f, 12, 0, -1, 1}, 90, 160},
    {{40, 0, 100, 0.6f, 25, -0.8f, 0, 0}, 60, 160},
};
const LfoSettings LFOS[] = {
    {SINE, 8, 3.7f, 0.25f, 0, 0},          {TRIANGLE, 8, 5, 0, 100, 0},    {SAW_UP, 8, 2, 0.9f, 0, 0},
    {SQUARE, 8, 7, 0, 0, 0},               {SAMPLE_HOLD, 8, 11, 0, 0, 0},  {SMOOTH_RANDOM, 8, 9, 0.3f, 0, 0},
    {STEPS, 5, 4, 0, 0, 0.3f},             {STEPS, 8, 4.1f, 0, 0, 0},
};
constexpr std::array<float, 16> STEP_VALUES = {0.9f, -0.4f, 0.1f, -1.0f, 0.6f, 0.3f, -0.7f, 0.2f,
                                               0.5f, -0.1f, 0.8f, -0.9f, 0.0f, 0.4f, -0.3f, 0.7f};

std::map<std::pair<int, int>, std::vector<double>> reference() {
  std::map<std::pair<int, int>, std::vector<double>> out;
  for (const auto& row : plenvor::test::golden_rows("ulvo_env_lfo.csv"))
    out[{static_cast<int>(row[0]), static_cast<int>(row[1])}].push_back(row[3]);
  return out;
}

TEST(UlvoModulation, EnvelopesFollowTheModel) {
  const auto want = reference();
  for (int c = 0; c < 3; ++c) {
    const EnvCase& e = ENVS[c];
    const auto& levels = want.at({0, c});
    ASSERT_EQ(levels.size(), e.blocks);
    Env env;
    env.enter(ATTACK, 0.0f);
    for (size_t b = 0; b < e.blocks; ++b) {
      if (b == e.off) env.enter(RELEASE, env.level);
      ASSERT_NEAR(env.advance(e.s, DT), levels[b], 2e-5) << "case " << c << " block " << b;
    }
  }
}

TEST(UlvoModulation, LfosFollowTheModel) {
  const auto want = reference();
  for (int c = 0; c < 8; ++c) {
    const auto& values = want.at({1, c});
    Lfo lfo;
    uint32_t owner = 0x12345678u;
    lfo.restart(LFOS[c], owner);
    for (size_t b = 0; b < values.size(); ++b)
      ASSERT_NEAR(lfo.advance(LFOS[c], STEP_VALUES, 16, DT), values[b], 2e-4) << "case " << c << " block " << b;
  }
}

TEST(UlvoModulation, EnvelopeCorners) {
  // Attack 0 and hold 0: one block of 1.33 ms passes the attack and spends the rest in decay.
  Env env;
  env.enter(ATTACK, 0.0f);
  const EnvSettings fast{0, 0, 100, 0.5f, 100, 0, 0, 0};
  env.advance(fast, 4.0f / 3.0f);
  EXPECT_EQ(env.stage, DECAY);
  EXPECT_NEAR(env.level, 1.0f - 0.5f * (4.0f / 3.0f - 0.01f) / 100.0f, 1e-6);

  // Curve 0 is exactly linear; a positive attack curve rises faster.
  for (float c : {0.0f, 0.6f}) {
    Env a;
    a.enter(ATTACK, 0.0f);
    a.advance({100, 0, 100, 1, 100, c, 0, 0}, 25.0f);
    if (c == 0.0f) {
      EXPECT_FLOAT_EQ(a.level, 0.25f);
    }
    else
      EXPECT_GT(a.level, 0.25f);
  }

  // Release from 0.5 with a linear curve is at 0.25 halfway.
  Env r;
  r.enter(RELEASE, 0.5f);
  EXPECT_FLOAT_EQ(r.advance({1, 0, 1, 1, 80, 0, 0, 0}, 40.0f), 0.25f);
}

TEST(UlvoModulation, LfoCorners) {
  // Sample-and-hold changes only when the phase wraps.
  LfoSettings sh{SAMPLE_HOLD, 8, 10, 0, 0, 0};
  Lfo lfo;
  uint32_t owner = 7;
  lfo.restart(sh, owner);
  float held = lfo.advance(sh, STEP_VALUES, 16, 1.0f);
  for (int i = 0; i < 1000; ++i) {
    const float before = lfo.phase;
    const float v = lfo.advance(sh, STEP_VALUES, 16, 1.0f);
    if (lfo.phase > before) {
      EXPECT_EQ(v, held);
    }
    held = v;
  }

  // Steps: count 8 and smooth 0 read s1 to s8; steps 1 uses two steps.
  LfoSettings steps{STEPS, 8, 1, 0, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(lfo.shape_at(steps, STEP_VALUES, 16, (i + 0.5f) / 8.0f), STEP_VALUES[i]);
  steps.steps = 1;
  EXPECT_EQ(lfo.shape_at(steps, STEP_VALUES, 16, 0.75f), STEP_VALUES[1]);

  // A fade of 1000 ms reaches full depth one second after the restart.
  LfoSettings faded{SQUARE, 8, 0.1f, 0, 1000, 0};
  lfo.restart(faded, owner);
  EXPECT_NEAR(lfo.advance(faded, STEP_VALUES, 16, 500.0f), 0.5f, 1e-6);
  EXPECT_NEAR(lfo.advance(faded, STEP_VALUES, 16, 500.0f), 1.0f, 1e-6);
}

TEST(UlvoModulation, SyncSevenAtOneTwentyIsTwoHertz) {
  synth::Ulvo u;
  u.prepare(48000.0f, 64);
  u.set_params({{"lfo1_sync", 7}, {"lfo2_sync", 15}, {"lfo3_rate", 3}});
  std::vector<float> l(64), r(64);
  ProcessCtx ctx;
  ctx.bpm = 120.0;
  u.process(l, r, ctx);
  const MidiEvent note{0, {0x90, 60, 100}, 3};
  ctx.midi = std::span(&note, 1);
  u.process(l, r, ctx);
  EXPECT_FLOAT_EQ(u.lfo_settings(0).rate, 2.0f);
  EXPECT_FLOAT_EQ(u.lfo_settings(1).rate, 16.0f);
  EXPECT_FLOAT_EQ(u.lfo_settings(2).rate, 3.0f);
}

}  // namespace
