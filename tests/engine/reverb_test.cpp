#include "dsp/space/reverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dsp/params.h"
#include "dsp/space/reverb_display.h"
#include "dsp/tap.h"
#include "support/decay.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::ProcessCtx;
using namespace plenvor::dsp::space;
using namespace plenvor::test;

constexpr float SR = 48000.0f;

// The impulse response's left channel, fully wet.
std::vector<float> impulse_response(const ParamMap& params, size_t n) {
  Reverb r = prepared<Reverb>(params, SR);
  Stereo s = stereo(std::vector<float>(n));
  s.left[0] = s.right[0] = 1.0f;
  run(r, s, SR);
  return s.left;
}

TEST(Reverb, DecayMatchesRt60InTwoBandsForEveryAlgorithm) {
  struct Case {
    double algo;
    double decay_or_size;  // decay_s; for classic the size, which sets its decay
  };
  std::vector<Case> cases;
  for (double algo : {1, 2, 3, 4})
    for (double decay : {0.6, 1.5, 3.0}) cases.push_back({algo, decay});
  // Space builds up over a few hundred milliseconds: its decay is measured on longer tails.
  for (double decay : {1.5, 3.0, 6.0}) cases.push_back({5, decay});
  for (double size : {0.2, 0.6, 1.0}) cases.push_back({0, size});
  for (const auto& c : cases) {
    ParamMap params = {{"algo", c.algo},   {"mix", 1},       {"early", 0}, {"low_cut", 20},
                       {"predelay_ms", 0}, {"damping", 0.4}, {"size", 0.6}};
    if (c.algo == 0) {
      params["size"] = c.decay_or_size;
    } else {
      params["decay_s"] = c.decay_or_size;
    }
    // Long enough for the backward integration to reach well below -25 dB.
    const double longest = std::max(rt60(params, SR, 250), rt60(params, SR, 1000));
    const auto ir = impulse_response(params, size_t((0.6 * longest + 0.4) * SR));
    for (double band : {250.0, 1000.0}) {
      const double want = rt60(params, SR, float(band));
      const double got = schroeder_rt60(octave_band(ir, band), SR);
      EXPECT_NEAR(got, want, 0.1 * want) << "algo " << c.algo << ", " << c.decay_or_size << ", band " << band;
    }
  }
}

// Changing the algorithm while a tone plays fades the wet signal out and back in: through the
// 30 ms of the fades no step is larger than either algorithm's own on the steady tone, and the
// switch itself happens in silence.
TEST(Reverb, AlgorithmChangeCrossfadesWithoutAClick) {
  auto steady_step = [](double algo) {
    Reverb r = prepared<Reverb>({{"algo", algo}, {"mix", 1}, {"predelay_ms", 0}, {"decay_s", 3}}, SR);
    Stereo s = stereo(sine(220, SR, size_t(SR), 0.5));
    run(r, s, SR);
    float usual = 0.0f;
    for (size_t i = s.size() / 2; i < s.size(); ++i)
      usual = std::max(usual, std::fabs(s.left[i] - s.left[i - 1]));
    return usual;
  };
  for (auto [from, to] : {std::pair{1.0, 2.0}, std::pair{3.0, 0.0}, std::pair{0.0, 5.0}}) {
    Reverb r = prepared<Reverb>({{"algo", from}, {"mix", 1}, {"predelay_ms", 0}, {"decay_s", 3}}, SR);
    Stereo s = stereo(sine(220, SR, size_t(SR), 0.5));
    run(r, s, SR);
    r.set_params({{"algo", to}, {"mix", 1}, {"predelay_ms", 0}, {"decay_s", 3}});
    Stereo t = stereo(sine(220, SR, size_t(0.03 * SR), 0.5));
    run(r, t, SR);
    float step = std::fabs(t.left[0] - s.left.back()), quietest = 1.0f;
    for (size_t i = 1; i < t.size(); ++i) step = std::max(step, std::fabs(t.left[i] - t.left[i - 1]));
    for (size_t i = size_t(0.013 * SR); i < size_t(0.017 * SR); ++i)
      quietest = std::min(quietest, std::fabs(t.left[i]));
    EXPECT_LT(step, 1.2f * std::max(steady_step(from), steady_step(to))) << from << " -> " << to;
    EXPECT_LT(quietest, 0.002f) << from << " -> " << to;
    EXPECT_EQ(r.tap()->meter(Reverb::METER_ALGO), float(to));
  }
}

// The network works in runs of frames cut wherever a block, a line or the pre-delay ends, so the
// way a host splits its blocks must not show in the output: not while the settings glide, nor
// across an algorithm switch, at a rate whose line lengths are not multiples of anything.
TEST(Reverb, OutputDoesNotDependOnTheBlockSize) {
  constexpr float RATE = 44100.0f;
  const size_t frames = size_t(0.9 * RATE), moved_at = size_t(0.2 * RATE), switched_at = size_t(0.55 * RATE);
  for (double algo : {1, 2, 3, 4, 5}) {
    const ParamMap start = {{"algo", algo}, {"mix", 1}, {"duck", 0.4}, {"high_cut", 9000}, {"low_cut", 20}};
    ParamMap moved = start;
    for (auto [name, value] : {std::pair{"size", 0.0},
                               {"predelay_ms", 70.0},
                               {"mod_depth", 1.0},
                               {"decay_s", 4.0},
                               {"early", 0.8},
                               {"width", 0.3},
                               {"damping", 0.9}})
      moved[name] = value;
    ParamMap switched = moved;
    switched["algo"] = algo == 5 ? 2 : algo + 1;
    auto render = [&](size_t block) {
      Reverb r = prepared<Reverb>(start, RATE);
      Stereo s = stereo(pink_noise(7, frames, 0.3));
      s.right = pink_noise(8, frames, 0.3);
      for (size_t at = 0; at < frames;) {
        if (at == moved_at) r.set_params(moved);
        if (at == switched_at) r.set_params(switched);
        size_t n = std::min(block, frames - at);
        for (size_t change : {moved_at, switched_at})
          if (at < change && change < at + n) n = change - at;
        ProcessCtx ctx;
        ctx.sample_rate = RATE;
        r.process(std::span(s.left).subspan(at, n), std::span(s.right).subspan(at, n), ctx);
        at += n;
      }
      return s;
    };
    const Stereo one = render(1);
    float peak = 0.0f;
    for (float v : one.left) peak = std::max(peak, std::fabs(v));
    for (size_t block : {3, 256, 4096}) {
      const Stereo other = render(block);
      float worst = 0.0f;
      for (size_t i = 0; i < frames; ++i)
        worst = std::max(
            {worst, std::fabs(other.left[i] - one.left[i]), std::fabs(other.right[i] - one.right[i])});
      EXPECT_LE(worst, 1e-5f * peak) << "algo " << algo << ", blocks of " << block;
    }
  }
}

TEST(Reverb, EarlyAndTailShares) {
  // Plate has no reflections: with early 1 nothing is left; hall at early 1 keeps only them.
  auto energy = [](const std::vector<float>& x) {
    double e = 0;
    for (float v : x) e += double(v) * v;
    return e;
  };
  EXPECT_EQ(energy(impulse_response({{"algo", 1}, {"mix", 1}, {"early", 1}}, 24000)), 0.0);
  const auto hall =
      impulse_response({{"algo", 2}, {"mix", 1}, {"early", 1}, {"predelay_ms", 0}, {"low_cut", 20}}, 48000);
  // Reflections only: nothing after the last tap (77 ms x 1.1, x 1.07 on the far side) and the low cut's
  // ring.
  EXPECT_GT(energy(hall), 0.1);
  EXPECT_LT(energy(std::vector<float>(hall.begin() + size_t(0.2 * SR), hall.end())), 1e-9);
}

// A short tail falls through the tiny values (where the network's states are flushed) to exact
// silence and stays there, finite all the way, for every algorithm of the network.
TEST(Reverb, ShortTailFallsToExactSilence) {
  for (double algo : {1, 2, 3, 4, 5}) {
    const auto tail = impulse_response({{"algo", algo}, {"mix", 1}, {"decay_s", 0.1}, {"damping", 0.9}},
                                       size_t(4 * SR));  // space, with its all-passes, rings longest
    bool finite = true;
    for (float v : tail) finite &= std::isfinite(v);
    EXPECT_TRUE(finite) << algo;
    size_t last = 0;  // one past the last sound
    for (size_t i = 0; i < tail.size(); ++i) last = tail[i] != 0.0f ? i + 1 : last;
    EXPECT_GT(last, size_t(0.05 * SR)) << algo;
    EXPECT_LT(last, size_t(3.5 * SR)) << algo;
  }
}

TEST(Reverb, UntouchedUntilPreparedAndHighCutSwitch) {
  Reverb fresh;
  Stereo s = stereo(sine(440, SR, 512, 0.5)), in = s;
  run(fresh, s, SR);
  EXPECT_EQ(s.left, in.left);
  // 19990 Hz and above bypass the high cut; 19989 Hz engages it.
  const auto off = impulse_response({{"high_cut", 19990}, {"mix", 1}}, 4800);
  const auto full = impulse_response({{"high_cut", 20000}, {"mix", 1}}, 4800);
  const auto on = impulse_response({{"high_cut", 19989}, {"mix", 1}}, 4800);
  EXPECT_EQ(off, full);
  EXPECT_NE(on, full);
}

TEST(ReverbDisplay, PureFunctions) {
  EXPECT_FLOAT_EQ(build_secs({}), 0.03f);
  EXPECT_TRUE(early_taps({}).empty());
  EXPECT_DOUBLE_EQ(predelay_secs({}, 120), 0.02);
  EXPECT_FLOAT_EQ(rt60({}, SR, 1000), classic_rt60(0.6f, 0.4f, SR, 1000));
  EXPECT_NEAR(build_secs({{"algo", 1}, {"size", 0.6}}), 1.1 * (4.7 + 3.6 + 12.7 + 9.3 + 2 * 11.3) / 1000,
              1e-6);
  EXPECT_TRUE(early_taps({{"algo", 1}, {"early", 1}}).empty());
  const auto hall = early_taps({{"algo", 2}, {"size", 1}, {"early", 0.25}});
  ASSERT_EQ(hall.size(), 8u);
  EXPECT_NEAR(hall[0].first, 0.0195, 1e-6);
  EXPECT_NEAR(hall[0].second, 20 * std::log10(0.24), 1e-4);
  EXPECT_DOUBLE_EQ(predelay_secs({{"predelay_sync", 0.25}}, 0), 15.0);
  EXPECT_DOUBLE_EQ(predelay_secs({{"predelay_ms", 120}}, 90), 0.12);
  for (float f : {100.0f, 250.0f, 6000.0f, 20000.0f})
    EXPECT_NEAR(rt60({{"algo", 1}, {"decay_s", 1.8}, {"damping", 0}}, SR, f), 1.8f, 1e-4) << f;
  const ParamMap damped = {{"algo", 2}, {"damping", 0.7}};
  EXPECT_LT(rt60(damped, SR, 6000), rt60(damped, SR, 250));
  EXPECT_EQ(rt60(damped, SR, 40000), rt60(damped, SR, 0.49f * SR));
  EXPECT_EQ(rt60(damped, SR, 0.1f), rt60(damped, SR, 1));
  EXPECT_EQ(rt60({{"algo", 2}, {"decay_s", 0.01}}, SR, 500), rt60({{"algo", 2}, {"decay_s", 0.05}}, SR, 500));
}

}  // namespace
