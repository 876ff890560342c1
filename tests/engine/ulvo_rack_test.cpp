// The synthesizer's effects rack: the chain order from the position rows, units fading in clean
// and out over 8 ms, the chain's 4 ms fade around an order change, audio left bit for bit alone
// with every unit off, and the rack in the synthesizer's output.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dsp/ulvo/fx/rack.h"
#include "dsp/ulvo/synth.h"
#include "dsp/ulvo/ulvo_params.h"
#include "support/alloc_guard.h"
#include "support/signal.h"

namespace {

using namespace plenvor::dsp;
using namespace plenvor::dsp::ulvo;
using fx::Order;
using fx::Rack;

constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();

std::array<float, PARAM_COUNT> defaults() {
  std::array<float, PARAM_COUNT> v;
  for (size_t r = 0; r < PARAM_COUNT; ++r) v[r] = static_cast<float>(ULVO_PARAMS[r].def);
  return v;
}

std::span<const float, fx::RACK_ROWS> rack_rows(const std::array<float, PARAM_COUNT>& v) {
  return std::span<const float, PARAM_COUNT>(v).subspan<FX_FIRST, fx::RACK_ROWS>();
}

float& row(std::array<float, PARAM_COUNT>& v, size_t unit, size_t offset) { return v[FX_FIRST + fx::OFFSETS[unit] + offset]; }

struct Bench {
  Rack rack;
  std::array<float, PARAM_COUNT> values = defaults();
  ProcessCtx ctx;

  Bench() {
    rack.prepare(48000.0f, 64);
    rack.configure(values, fx::fx_order(values), false);
  }
  // One 64-frame block of a steady level through the rack.
  std::vector<float> block(float level = 1.0f, size_t frames = 64) {
    std::vector<float> l(frames, level), r(frames, level);
    rack.process(rack_rows(values), l, r, ctx, 220.0f);
    return l;
  }
};

TEST(UlvoRack, OrderSortsByPositionAndKeepsUnitOrderOnTiesAndNaN) {
  struct Case {
    const char* what;
    std::array<float, fx::UNIT_COUNT> pos;
    Order want;
  };
  const std::vector<Case> cases = {
      {"defaults", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, fx::IDENTITY_ORDER},
      {"all equal", {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}, fx::IDENTITY_ORDER},
      {"reversed", {17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
       {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
      {"ties", {3, 1, 3, 1, 2, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17},
       {1, 3, 4, 0, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {"NaN stays", {2, NAN_F, 1, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fx::fx_order_by([&](size_t i) { return c.pos[i]; }), c.want) << c.what;
  }
  // The synthesizer's rows: the pump moved to the front.
  auto v = defaults();
  row(v, fx::PUMP, 1) = 1.0f;
  const Order o = fx::fx_order(v);
  EXPECT_EQ(o[0], fx::DIST);
  EXPECT_EQ(o[1], fx::PUMP);
  EXPECT_EQ(o[2], fx::FILTER);
}

TEST(UlvoRack, EveryUnitOffLeavesTheAudioBitForBit) {
  Bench b;
  const auto noise = plenvor::test::pink_noise(7, 640, 0.8);
  for (size_t at = 0; at < noise.size(); at += 64) {
    std::vector<float> l(noise.begin() + at, noise.begin() + at + 64), r = l;
    EXPECT_NO_ALLOC(b.rack.process(rack_rows(b.values), l, r, b.ctx, 220.0f));
    ASSERT_TRUE(std::equal(l.begin(), l.end(), noise.begin() + at));
    ASSERT_TRUE(std::equal(r.begin(), r.end(), noise.begin() + at));
  }
}

// The flanger with no sweep is a plain 72-sample delay: against a steady input its wet signal
// equals the dry one once its line is full, so any dip in a later block would show a second reset.
TEST(UlvoRack, UnitSwitchedOnStartsCleanAndRampsInOverSixBlocks) {
  Bench b;
  row(b.values, fx::FLANGER, 0) = 1.0f;
  row(b.values, fx::FLANGER, 2 + 1) = 0.0f;  // depth_ms
  row(b.values, fx::FLANGER, 2 + 3) = 0.0f;  // feedback
  row(b.values, fx::FLANGER, 2 + 4) = 1.0f;  // mix
  // Old content in the flanger's line must not survive the switch-on.
  for (int i = 0; i < 2; ++i) {
    std::vector<float> l(64, 5.0f), r(64, 5.0f);
    b.rack.unit(fx::FLANGER).run(std::span<const float>(&row(b.values, fx::FLANGER, 2), 5), l, r,
                                 {b.ctx, 48000.0f, 220.0f});
  }

  const auto first = b.block();
  for (size_t k = 0; k < 64; ++k) {
    // Wet is still silent (the delay is 72 frames) and its share ramps from 0 towards 1/6.
    ASSERT_NEAR(first[k], 1.0f - (static_cast<float>(k + 1) / 64.0f) / 6.0f, 1e-6f) << k;
  }
  EXPECT_NEAR(b.rack.fade(fx::FLANGER), 1.0f / 6.0f, 1e-6f);
  const auto second = b.block();
  for (size_t k = 0; k < 8; ++k) {
    EXPECT_NEAR(second[k], 1.0f - (1.0f / 6.0f + (static_cast<float>(k + 1) / 64.0f) / 6.0f), 1e-6f) << k;
  }
  for (size_t k = 8; k < 64; ++k) ASSERT_NEAR(second[k], 1.0f, 1e-6f) << k;
  for (int i = 3; i <= 6; ++i) {
    const auto out = b.block();
    for (float x : out) ASSERT_NEAR(x, 1.0f, 1e-6f) << "block " << i;
  }
  EXPECT_EQ(b.rack.fade(fx::FLANGER), 1.0f) << "fully in after six blocks of 64 at 48 kHz";

  // Off: six blocks back to bypass, then the unit is skipped (its line still holds the input).
  row(b.values, fx::FLANGER, 0) = 0.0f;
  for (int i = 1; i <= 6; ++i) b.block(0.25f);
  EXPECT_EQ(b.rack.fade(fx::FLANGER), 0.0f);
  const auto noise = plenvor::test::pink_noise(3, 64, 0.5);
  std::vector<float> nl = noise, nr = noise;
  b.rack.process(rack_rows(b.values), nl, nr, b.ctx, 220.0f);
  EXPECT_EQ(nl, noise);
}

TEST(UlvoRack, OrderChangeWhileSoundingFadesTheChainOutAndIn) {
  Bench b;
  Order swapped = fx::IDENTITY_ORDER;
  std::swap(swapped[0], swapped[1]);
  b.rack.configure(b.values, swapped, true);
  ASSERT_TRUE(b.rack.pending());
  // Back to the order in use while the new one waits: nothing changes.
  b.rack.configure(b.values, fx::IDENTITY_ORDER, true);
  ASSERT_TRUE(b.rack.pending());
  EXPECT_EQ(b.rack.pending_order(), swapped);

  // 4 ms at 48 kHz is three blocks of 64 down, three up.
  const float gains[6][2] = {{1.0f, 2.0f / 3}, {2.0f / 3, 1.0f / 3}, {1.0f / 3, 0.0f},
                             {0.0f, 1.0f / 3}, {1.0f / 3, 2.0f / 3}, {2.0f / 3, 1.0f}};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(b.rack.order(), i < 3 ? fx::IDENTITY_ORDER : swapped) << "block " << i;
    const auto out = b.block();
    for (size_t k = 0; k < 64; k += 21) {
      const float want = gains[i][0] + (gains[i][1] - gains[i][0]) * static_cast<float>(k + 1) / 64.0f;
      EXPECT_NEAR(out[k], want, 1e-5f) << "block " << i << " frame " << k;
    }
  }
  EXPECT_FALSE(b.rack.pending());
  EXPECT_EQ(b.rack.chain_gain(), 1.0f);
  EXPECT_EQ(b.block(), std::vector<float>(64, 1.0f));
}

TEST(UlvoRack, OrderChangeWhileIdleSwitchesAtOnceAndResetTakesAPendingOrder) {
  Bench b;
  Order swapped = fx::IDENTITY_ORDER;
  std::swap(swapped[5], swapped[9]);
  b.rack.configure(b.values, swapped, false);
  EXPECT_FALSE(b.rack.pending());
  EXPECT_EQ(b.rack.order(), swapped);
  EXPECT_EQ(b.block(), std::vector<float>(64, 1.0f));

  b.rack.set_order(fx::IDENTITY_ORDER, true);
  b.block();  // part way down
  b.rack.reset();
  EXPECT_EQ(b.rack.order(), fx::IDENTITY_ORDER);
  EXPECT_FALSE(b.rack.pending());
  EXPECT_EQ(b.block(), std::vector<float>(64, 1.0f));
}

TEST(UlvoRack, ProcessesOnlyTheFirst64FramesOfALongerSlice) {
  Bench b;
  Order swapped = fx::IDENTITY_ORDER;
  std::swap(swapped[0], swapped[1]);
  b.rack.set_order(swapped, true);
  const auto out = b.block(1.0f, 100);
  EXPECT_LT(out[63], 0.7f);
  for (size_t k = 64; k < 100; ++k) ASSERT_EQ(out[k], 1.0f) << k;
}

// In the synthesizer: a held note through the rack's filter, switched on as a plain parameter.
TEST(UlvoRack, SynthesizerRunsItsSumThroughTheRack) {
  auto render = [](bool filter_on) {
    synth::Ulvo u;
    u.prepare(48000.0f, 512);
    u.set_params({{"fx_filter_on", filter_on ? 1.0 : 0.0}, {"fx_filter_cutoff", 200.0}, {"fx_filter_type", 0.0}});
    std::vector<float> l(512), r(512), all;
    MidiEvent note{0, {0x90, 81, 110}, 3};
    ProcessCtx ctx;
    ctx.midi = std::span<const MidiEvent>(&note, 1);
    for (int i = 0; i < 40; ++i) {
      EXPECT_NO_ALLOC(u.process(l, r, ctx));
      ctx.midi = {};
      all.insert(all.end(), l.begin(), l.end());
    }
    return all;
  };
  const auto dry = render(false), wet = render(true);
  const std::span<const float> tail_dry(dry.end() - 8192, dry.end()), tail_wet(wet.end() - 8192, wet.end());
  // A 200 Hz low-pass takes an 880 Hz tone down by well over 20 dB.
  const double a_dry = plenvor::test::tone_amplitude(tail_dry, 880.0, 48000.0);
  const double a_wet = plenvor::test::tone_amplitude(tail_wet, 880.0, 48000.0);
  ASSERT_GT(a_dry, 0.01);
  EXPECT_LT(plenvor::test::to_db(a_wet / a_dry), -20.0);
}

// Every unit built so far on, its rows at their minimum or maximum, at 44.1 to 192 kHz in host
// blocks of 1 to 4096 frames: finite output, and no allocation once prepared.
TEST(UlvoRack, SynthesizerWithUnitsAtTheirLimitsStaysFiniteWithoutAllocating) {
  const size_t units[] = {fx::DIST, fx::FILTER, fx::CHORUS, fx::PHASER, fx::FLANGER,
                          fx::EQ,   fx::COMP,   fx::DIMENSION, fx::SHIFTER};
  for (bool maximum : {false, true}) {
    ParamMap params = {{"voices", 8.0}};
    for (size_t unit : units) {
      for (size_t r = FX_FIRST + fx::OFFSETS[unit]; r < FX_FIRST + fx::OFFSETS[unit + 1]; ++r) {
        const ParamSpec& p = ULVO_PARAMS[r];
        params[std::string(p.name)] = maximum ? p.max : p.min;
      }
      params[std::string(ULVO_PARAMS[FX_FIRST + fx::OFFSETS[unit]].name)] = 1.0;
    }
    for (float sr : {44100.0f, 96000.0f, 192000.0f}) {
      for (size_t frames : {size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{4096}}) {
        synth::Ulvo u;
        u.prepare(sr, 4096);
        EXPECT_NO_ALLOC(u.set_params(params));
        std::vector<float> l(frames), r(frames);
        const MidiEvent chord[3] = {{0, {0x90, 48, 127}, 3}, {0, {0x90, 55, 127}, 3}, {0, {0x90, 64, 127}, 3}};
        ProcessCtx ctx;
        ctx.midi = chord;
        bool finite = true;
        for (size_t done = 0; done < static_cast<size_t>(0.1f * sr); done += frames) {
          EXPECT_NO_ALLOC(u.process(l, r, ctx));
          ctx.midi = {};
          finite = finite && plenvor::test::all_finite(l) && plenvor::test::all_finite(r);
        }
        EXPECT_TRUE(finite) << (maximum ? "maximum" : "minimum") << " at " << sr << " Hz, blocks of " << frames;
      }
    }
  }
}

}  // namespace
