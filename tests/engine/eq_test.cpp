// The parametric EQ processor: its measured responses against the analog prototypes of
// tools/oracles/eq_golden.py, glides and fades, dynamics, solo, placements and the tap.
#include "dsp/eq/eq.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "dsp/eq/design.h"
#include "dsp/params.h"
#include "dsp/tap.h"
#include "support/alloc_guard.h"
#include "support/golden.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::ProcessCtx;
using namespace plenvor::dsp::eq;
using namespace plenvor::test;

std::string key(int band, const char* field) { return "b" + std::to_string(band) + "_" + field; }

// Band `band` on with the given fields.
ParamMap with_band(ParamMap base, int band, std::initializer_list<std::pair<const char*, double>> fields) {
  base[key(band, "on")] = 1;
  for (const auto& [field, value] : fields) base[key(band, field)] = value;
  return base;
}

void process(Eq& eq, Stereo& s, size_t block = 256) { run(eq, s, 48000.0f, block); }

// Magnitude in dB of an impulse response at f.
double response_db(const std::vector<float>& ir, double f, double sr) {
  const std::complex<double> step = std::polar(1.0, -2.0 * M_PI * f / sr);
  std::complex<double> sum = 0.0, turn = 1.0;
  for (size_t i = 0; i < ir.size(); ++i) {
    sum += double(ir[i]) * turn;
    turn *= step;
    if (i % 1024 == 1023) turn = std::polar(1.0, -2.0 * M_PI * f * double(i + 1) / sr);  // no drift
  }
  return 10.0 * std::log10(std::max(std::norm(sum), 1e-30));
}

std::vector<float> impulse(size_t n) {
  std::vector<float> x(n, 0.0f);
  x[0] = 1.0f;
  return x;
}

// Every designed band, run through the processor: the measured response is the prototype's.
TEST(Eq, MeasuredResponsesMatchTheAnalogPrototypes) {
  const auto rows = golden_rows("eq_response.csv");
  ASSERT_GT(rows.size(), 200u);
  for (const auto& r : rows) {
    const double sr = r[1];
    const ParamMap params =
        with_band({}, 1, {{"type", r[0]}, {"freq", r[2]}, {"q", r[3]}, {"gain", r[4]}, {"slope", r[5]}});
    Eq eq = prepared<Eq>(params, float(sr));
    // Long enough for the response to ring out: the extreme Q and gain rows ring for seconds.
    const size_t n = (r[3] >= 40 ? 1 << 19 : 1 << 15) * (sr > 50000 ? 2 : 1);
    Stereo s = stereo(impulse(n));
    run(eq, s, float(sr));
    for (size_t i = 6; i + 1 < r.size(); i += 2) {
      if (r[i + 1] < -90.0) continue;  // below what a float output resolves
      EXPECT_NEAR(response_db(s.left, r[i], sr), r[i + 1], 0.05)
          << "type " << r[0] << " at " << r[2] << " Hz, " << sr << " Hz, Q " << r[3] << ", gain " << r[4]
          << ", slope " << r[5] << ": " << r[i] << " Hz";
    }
    EXPECT_EQ(s.left, s.right);
  }
}

TEST(Eq, AllBandsOffPassTheInputTimesTheOutputGain) {
  for (double trim : {0.0, -6.0, 24.0}) {
    Stereo in = stereo(mix(sine(440, 48000, 3000, 0.5), steady(3000, 0.01f)));
    in.right = sine(97, 48000, 3000, 0.3);
    Stereo out = in;
    Eq eq = prepared<Eq>({{"output_db", trim}, {"b2_gain", 12}, {"b3_type", 3}});
    process(eq, out, 100);
    const double g = std::pow(10.0, trim / 20.0);
    for (size_t i = 0; i < in.size(); ++i) {
      ASSERT_EQ(out.left[i], float(g * double(in.left[i]))) << trim << " dB, frame " << i;
      ASSERT_EQ(out.right[i], float(g * double(in.right[i]))) << trim << " dB, frame " << i;
    }
    // The rings carry the mono input and output of the latest frames.
    std::vector<float> ring_in(2000), ring_out(2000);
    eq.tap()->ring(Eq::AUDIO_INPUT).latest(ring_in);
    eq.tap()->ring(Eq::AUDIO_OUTPUT).latest(ring_out);
    for (size_t i = 0; i < 2000; ++i) {
      const size_t f = in.size() - 2000 + i;
      ASSERT_EQ(ring_in[i], (in.left[f] + in.right[f]) * 0.5f);
      ASSERT_EQ(ring_out[i], (out.left[f] + out.right[f]) * 0.5f);
    }
    // A block of no frames writes nothing.
    const uint64_t written = eq.tap()->ring(Eq::AUDIO_OUTPUT).written();
    eq.process({}, {}, ProcessCtx{});
    EXPECT_EQ(eq.tap()->ring(Eq::AUDIO_OUTPUT).written(), written);
    EXPECT_EQ(eq.tap()->ring(Eq::AUDIO_INPUT).written(), written);
  }
}

// Bands in series, run side by side inside the processor, give what one EQ per band gives when
// the EQs are chained (up to the float rounding between the chained ones), whatever the block size
// and however many bands there are.
TEST(Eq, BandsInSeriesGiveWhatEachGivesAlone) {
  Stereo in = stereo(pink_noise(3, 6000, 0.3));
  in.right = pink_noise(4, 6000, 0.3);
  for (int count : {2, 3, 8}) {
    ParamMap all;
    Stereo chained = in;
    for (int b = 1; b <= count; ++b) {
      const double freq = 70.0 * std::pow(2.0, 1.2 * (b - 1)), gain = b % 2 ? 6.0 : -4.0;
      const ParamMap one = with_band({}, b, {{"freq", freq}, {"gain", gain}, {"q", 0.8 + 0.3 * b}});
      all = with_band(all, b, {{"freq", freq}, {"gain", gain}, {"q", 0.8 + 0.3 * b}});
      Eq alone = prepared<Eq>(one);
      process(alone, chained);
    }
    for (size_t block : {1, 5, 16, 37, 256}) {
      Stereo out = in;
      Eq eq = prepared<Eq>(all);
      process(eq, out, block);
      for (size_t i = 0; i < in.size(); ++i) {
        ASSERT_NEAR(out.left[i], chained.left[i], 2e-6)
            << count << " bands, block " << block << ", frame " << i;
        ASSERT_NEAR(out.right[i], chained.right[i], 2e-6)
            << count << " bands, block " << block << ", frame " << i;
      }
    }
  }
}

// Runs `body` with the bands' pipeline at each width this processor runs: vectors of four doubles,
// and of eight where it has AVX-512. Both must give the same bits.
template <class Body>
void at_each_width(Body body) {
  for (size_t lanes : {4, 8}) {
    plenvor::dsp::eq::set_pipeline_lanes(lanes);
    if (plenvor::dsp::eq::pipeline_lanes() == lanes) body();
  }
  plenvor::dsp::eq::set_pipeline_lanes(0);
}

// Bands at rest run a whole block in one pipeline, each settling its memories (values under 1e-30
// to 0, a band that went NaN or infinite back to silence) at the end of each of its 16-frame steps,
// as when they run step by step (blocks of 16, with more bands than such a run is worth): after a
// NaN and an infinity come in, through a long silence (memories decay below 1e-30) and after it.
TEST(Eq, SteadyBandsSettleAsTheSteppedOnesDo) {
  at_each_width([&] {
  std::vector<float> left = pink_noise(5, 3000, 0.3), right = pink_noise(6, 3000, 0.3);
  left[1003] = NAN;
  right[2010] = INFINITY;
  left.resize(3000 + 48000), right.resize(3000 + 48000);
  const std::vector<float> after = pink_noise(7, 500, 0.3);
  left.insert(left.end(), after.begin(), after.end());
  right.insert(right.end(), after.begin(), after.end());
  const auto bits = [](float x) { return std::bit_cast<uint32_t>(x); };
  for (int count : {5, 8}) {
    ParamMap bells;
    for (int b = 1; b <= count; ++b)
      bells = with_band(bells, b, {{"freq", 100.0 * std::pow(2.0, b - 1)}, {"gain", b % 2 ? 3.0 : -3.0}});
    Stereo stepped{left, right};
    Eq by_steps = prepared<Eq>(bells);
    process(by_steps, stepped, 16);
    // The fixture reaches what it is for: NaN out for a while, then sound, then exact silence.
    ASSERT_TRUE(std::isnan(stepped.left[1003]));
    ASSERT_TRUE(std::isfinite(stepped.left[1100]) && std::isfinite(stepped.right[2100]));
    ASSERT_EQ(stepped.left[3000 + 47000], 0.0f);
    for (size_t block : {256, 4096}) {
      Stereo out{left, right};
      Eq eq = prepared<Eq>(bells);
      process(eq, out, block);
      for (size_t i = 0; i < left.size(); ++i) {
        ASSERT_EQ(bits(out.left[i]), bits(stepped.left[i]))
            << count << " bands, block " << block << ", frame " << i;
        ASSERT_EQ(bits(out.right[i]), bits(stepped.right[i]))
            << count << " bands, block " << block << ", frame " << i;
      }
    }
  }
  });
}

// Bands at rest run a block through the pipeline, vectors of two or four bands, each band a step
// behind the one before it; cut into steps of 16 frames, the same blocks go through the bands one
// frame and one band at a time. Both must give the same bits for every count of bands (full vectors and
// part-filled ones), through settings that change mid-stream (glides, a band turned off and on, a
// type change fading out and in, a new placement), blocks of 1 frame and odd sizes, and a silence
// long enough for the memories to fall under the flush threshold.
TEST(Eq, PipelinedBandsGiveWhatBandsTickedInTurnGive) {
  at_each_width([&] {
  std::vector<float> left = pink_noise(11, 40000, 0.4), right = pink_noise(12, 40000, 0.4);
  left.resize(40000 + 48000), right.resize(40000 + 48000);
  const std::vector<float> tail = pink_noise(13, 6000, 0.2);
  left.insert(left.end(), tail.begin(), tail.end());
  right.insert(right.end(), tail.rbegin(), tail.rend());
  // Blocks in order (cycled), and settings changed before some of them.
  const size_t blocks[] = {256, 1, 255, 37, 4096, 1, 1, 300, 512, 2048, 129, 17, 64};
  struct Change {
    size_t before_block;
    int band;
    const char* field;
    double value;
  };
  const auto bits = [](float x) { return std::bit_cast<uint32_t>(x); };
  for (int count : {4, 5, 8, 11, 16, 24}) {
    ParamMap params;
    for (int b = 1; b <= count; ++b)
      params = with_band(params, b,
                         {{"freq", 30.0 * std::pow(2.0, 9.5 * (b - 1) / count)},
                          {"gain", (b % 3 == 0 ? -7.5 : 4.0) + 0.25 * b},
                          {"q", 0.4 + 0.37 * (b % 5)}});
    const Change changes[] = {{3, 2, "freq", 2500.0}, {5, count, "on", 0.0},  {8, count, "on", 1.0},
                              {12, 1, "type", 1.0},   {15, 3, "gain", -12.0}, {18, 2, "place", 3.0},
                              {22, 2, "place", 0.0},  {25, count, "q", 6.0},  {30, 1, "scale", 0.0}};
    Eq fast = prepared<Eq>(params), ticked = prepared<Eq>(params);
    Stereo out{left, right};
    size_t at = 0, index = 0;
    for (; at < left.size(); ++index) {
      for (const Change& c : changes)
        if (c.before_block == index) {
          const std::string name = std::string(c.field) == "scale" ? "scale" : key(c.band, c.field);
          params[name] = c.value;
          fast.set_params(params);
          ticked.set_params(params);
        }
      const size_t n = std::min(blocks[index % std::size(blocks)], left.size() - at);
      std::vector<float> l2(out.left.begin() + at, out.left.begin() + at + n), r2(l2.size());
      std::copy(out.right.begin() + at, out.right.begin() + at + n, r2.begin());
      fast.process(std::span(out.left).subspan(at, n), std::span(out.right).subspan(at, n), ProcessCtx{});
      for (size_t k = 0; k < n; k += 16) {
        const size_t m = std::min<size_t>(16, n - k);
        ticked.process(std::span(l2).subspan(k, m), std::span(r2).subspan(k, m), ProcessCtx{});
      }
      for (size_t k = 0; k < n; ++k) {
        ASSERT_EQ(bits(out.left[at + k]), bits(l2[k]))
            << count << " bands, block " << index << ", frame " << at + k;
        ASSERT_EQ(bits(out.right[at + k]), bits(r2[k]))
            << count << " bands, block " << index << ", frame " << at + k;
      }
      at += n;
    }
    // The fixture reaches what it is for: sound, then exact silence once the memories are flushed.
    ASSERT_GT(std::fabs(out.left[20000]), 0.0f);
    ASSERT_EQ(out.left[40000 + 47000], 0.0f);
    ASSERT_EQ(out.right[40000 + 47000], 0.0f);
  }
  });
}

// Bells that stay as they are take whole blocks through the pipeline; their memories still settle at
// the end of each step of 16 frames, as when the blocks come 16 frames at a time, so a tail fades
// through the same values to the same exact silence. Up to eight bands, a block of whole steps
// leaves the settling of the pipeline's last steps to its end; with twelve, some close earlier.
TEST(Eq, PipelinedBandsSettleVanishingMemoriesAsTickedBandsDo) {
  at_each_width([&] {
  std::vector<float> left = pink_noise(21, 4000, 0.5), right = pink_noise(22, 4000, 0.5);
  left.resize(4000 + 60000), right.resize(4000 + 60000);
  const auto bits = [](float x) { return std::bit_cast<uint32_t>(x); };
  for (int count : {1, 4, 7, 8, 12}) {
    ParamMap params;
    for (int b = 1; b <= count; ++b)
      params = with_band(params, b,
                         {{"freq", 250.0 * std::pow(2.0, 6.0 * (b - 1) / count)},
                          {"gain", b % 2 ? 9.0 : -6.0},
                          {"q", 2.0 + 0.5 * b}});
    Eq ticked = prepared<Eq>(params);
    Stereo b{left, right};
    process(ticked, b, 16);
    for (size_t block : {256, 64, 48}) {
      Eq whole = prepared<Eq>(params);
      Stereo a{left, right};
      process(whole, a, block);
      bool vanishing = false;  // the tail passes through values the settling changes
      for (size_t k = 0; k < left.size(); ++k) {
        ASSERT_EQ(bits(a.left[k]), bits(b.left[k])) << count << " bands, block " << block << ", frame " << k;
        ASSERT_EQ(bits(a.right[k]), bits(b.right[k]))
            << count << " bands, block " << block << ", frame " << k;
        vanishing |= a.left[k] != 0.0f && std::fabs(a.left[k]) < 1e-28f;
      }
      EXPECT_TRUE(vanishing) << count << " bands, block " << block;
      EXPECT_EQ(a.left.back(), 0.0f) << count << " bands, block " << block;
    }
  }
  });
}

TEST(Eq, BandsFadeInAndOutOverSixMilliseconds) {
  Eq eq = prepared<Eq>({});
  eq.set_params(with_band({}, 4, {{"gain", 6}}));
  Stereo s = stereo(sine(1000, 48000, 144, 0.5));
  process(eq, s);
  EXPECT_NEAR(eq.band(3).fade, 0.5, 1e-9);  // 144 of 288 frames
  s = stereo(sine(1000, 48000, 144, 0.5));
  process(eq, s);
  EXPECT_NEAR(eq.band(3).fade, 1.0, 1e-12);

  eq.set_params({});
  s = stereo(sine(1000, 48000, 288, 0.5));
  process(eq, s);
  EXPECT_NEAR(eq.band(3).fade, 0.0, 1e-12);
  s = stereo(sine(1000, 48000, 16, 0.5));  // the last sliver of rounding
  process(eq, s);
  EXPECT_EQ(eq.band(3).fade, 0.0);
  // Faded out, the band is left alone: the output is the input, and its memories stay as they were.
  const Band before = eq.band(3);
  Stereo in = stereo(sine(1000, 48000, 1000, 0.5)), out = in;
  process(eq, out);
  EXPECT_EQ(out.left, in.left);
  EXPECT_EQ(eq.band(3).memory[0][0][0], before.memory[0][0][0]);
  EXPECT_EQ(eq.band(3).memory[0][1][1], before.memory[0][1][1]);
}

// A bell turned into a shelf fades out completely before the shelf fades in, and the output moves
// no faster than the tones in it do: no click.
TEST(Eq, TypeChangeFadesOutThenInWithoutAClick) {
  const ParamMap bell = with_band({}, 1, {{"freq", 100}, {"gain", 12}});
  Eq eq = prepared<Eq>(bell);
  Stereo warm = stereo(sine(100, 48000, 4800, 0.5));
  process(eq, warm);
  eq.set_params(with_band(bell, 1, {{"type", 2}, {"freq", 5000}}));

  Stereo s = stereo(sine(100, 48000, 4800, 0.5));
  double previous = 0.0;
  bool shelf_seen = false;
  double last_fade = eq.band(0).fade;
  for (size_t at = 0; at < s.size(); at += 16) {
    eq.process(std::span(s.left).subspan(at, 16), std::span(s.right).subspan(at, 16), ProcessCtx{});
    const Band& b = eq.band(0);
    if (b.live.type.kind == BandType::BELL) {
      EXPECT_FALSE(shelf_seen) << "the bell came back";
      EXPECT_LE(b.fade, last_fade) << "the bell rose again at frame " << at;
    } else {
      EXPECT_EQ(b.live.type.kind, BandType::HIGH_SHELF);
      if (!shelf_seen) {
        EXPECT_LE(b.fade, 16.0 / 288.0 + 1e-12) << "the shelf started above 0";
      }
      shelf_seen = true;
    }
    last_fade = b.fade;
  }
  EXPECT_TRUE(shelf_seen);
  EXPECT_EQ(eq.band(0).fade, 1.0);
  // The bell's 2.0 sine moves at most 2.0 x 2 pi 100 / 48000 a frame; the fade adds 1.5 / 288.
  double worst = 0.0;
  for (size_t i = 0; i < s.size(); ++i) {
    worst = std::max(worst, std::fabs(double(s.left[i]) - previous));
    previous = s.left[i];
  }
  EXPECT_LT(worst, 2.0 * 2 * M_PI * 100 / 48000 + 1.5 / 288 + 0.002);
  EXPECT_NEAR(to_db(tone_amplitude(std::span(s.left).last(2400), 100, 48000)), to_db(0.5), 0.1);
}

TEST(Eq, FrequencyGlideReaches63PercentIn12Milliseconds) {
  Eq eq = prepared<Eq>(with_band({}, 2, {{"freq", 100}, {"gain", 6}}));
  eq.set_params(with_band({}, 2, {{"freq", 1000}, {"gain", 6}}));
  auto reached = [&] { return std::log(eq.band(1).live.freq / 100.0) / std::log(10.0); };
  Stereo s = stereo(sine(300, 48000, 288, 0.5));
  process(eq, s);
  EXPECT_NEAR(reached(), 1 - std::exp(-0.5), 0.01);  // 6 ms
  s = stereo(sine(300, 48000, 288, 0.5));
  process(eq, s);
  EXPECT_NEAR(reached(), 1 - std::exp(-1.0), 0.01);  // 12 ms
  s = stereo(sine(300, 48000, 48000, 0.5));
  process(eq, s);
  EXPECT_EQ(eq.band(1).live.freq, 1000.0);
  EXPECT_EQ(eq.band(1).designed_freq, 1000.0);
}

// A steady tone inside a dynamic band, well above its threshold: half the excess, at most the
// range, on the meter and on the output.
TEST(Eq, DynamicBandsMoveByHalfTheExcessUpToTheirRange) {
  struct Case {
    const char* what;
    double freq, tone_db, range, scale, want_db;
    double tolerance;
  };
  const Case cases[] = {
      {"compress, capped by the range", 1000, -10, -6, 1, -6, 0.1},
      {"expand, capped by the range", 1000, -10, 6, 1, 6, 0.1},
      {"half of 20 dB over", 5000, -10, -30, 1, -10, 0.3},
      {"below the knee", 5000, -40, -30, 1, 0, 0.01},
      {"scale 0 flattens the dynamics", 1000, -10, -6, 0, 0, 0.01},
      {"scale 2 doubles the range", 5000, -10, -3, 2, -6, 0.1},
  };
  for (const auto& c : cases) {
    const ParamMap params =
        with_band({{"scale", c.scale}}, 1, {{"freq", c.freq}, {"dyn_thresh", -30}, {"dyn_range", c.range}});
    Eq eq = prepared<Eq>(params);
    Stereo s = stereo(sine(c.freq, 48000, 48000, std::pow(10.0, c.tone_db / 20)));
    process(eq, s);
    EXPECT_NEAR(eq.band(0).dynamic_gain, c.want_db, c.tolerance) << c.what;
    EXPECT_NEAR(eq.tap()->meter(0), c.want_db, c.tolerance) << c.what;
    EXPECT_NEAR(to_db(tone_amplitude(std::span(s.left).last(9600), c.freq, 48000)), c.tone_db + c.want_db,
                c.tolerance + 0.05)
        << c.what;
  }
  // A cut is never dynamic: its meter reads 0.
  Eq cut = prepared<Eq>(with_band({}, 1, {{"type", 3}, {"freq", 100}, {"dyn_range", -12}}));
  Stereo s = stereo(sine(1000, 48000, 4800, 0.5));
  process(cut, s);
  EXPECT_EQ(cut.tap()->meter(0), 0.0f);
}

// Scale 0 flattens gains; cuts and notches still act. Measured tones against the band's own curve.
TEST(Eq, ScaleZeroFlattensGainsButNotCuts) {
  struct Case {
    int type;
    double gain, tone;
    double want_db;
  };
  const Case cases[] = {
      {0, 12, 1000, 0}, {1, -9, 100, 0}, {7, 6, 10000, 0}, {3, 12, 500, -999}, {5, 12, 1150, -999}};
  // From the start, and gliding there from scale 1 after the band has settled.
  for (bool glides : {false, true}) {
    for (const auto& c : cases) {
      const ParamMap params =
          with_band({{"scale", 0}}, 1, {{"type", c.type}, {"freq", 1000}, {"gain", c.gain}});
      ParamMap first = params;
      first["scale"] = glides ? 1 : 0;
      Eq eq = prepared<Eq>(first);
      Stereo s = stereo(sine(c.tone, 48000, 24000, 0.5));
      process(eq, s);
      eq.set_params(params);
      s = stereo(sine(c.tone, 48000, 24000, 0.5));
      process(eq, s);
      BandCfg cfg = BandCfg::from_params(params, 0);
      const double want = c.want_db > -999 ? c.want_db : BandCurve(cfg, 48000, 0).db_t(warp(48000, c.tone));
      if (c.want_db <= -999) {
        EXPECT_LT(want, -3.0) << c.type;
      }
      EXPECT_NEAR(to_db(tone_amplitude(std::span(s.left).last(9600), c.tone, 48000) / 0.5), want, 0.05)
          << "type " << c.type << (glides ? ", glided" : "");
    }
  }
}

TEST(Eq, AutoGainOffsetsTheCurvesLoudness) {
  const ParamMap shelf = with_band({{"auto_gain", 1}}, 1, {{"type", 2}, {"freq", 1000}, {"gain", 6}});
  Eq eq = prepared<Eq>(shelf);
  const double auto_db = eq.auto_gain_db();
  EXPECT_LT(auto_db, -1.0);
  EXPECT_EQ(eq.tap()->meter(Eq::METER_AUTO_GAIN), float(auto_db));
  // Below the shelf the curve is flat, so a low tone comes out lowered by the auto gain alone.
  Stereo s = stereo(sine(50, 48000, 24000, 0.5));
  process(eq, s);
  EXPECT_NEAR(to_db(tone_amplitude(std::span(s.left).last(9600), 50, 48000) / 0.5), auto_db, 0.02);

  ParamMap off = shelf;
  off["auto_gain"] = 0;
  eq.set_params(off);
  EXPECT_EQ(eq.auto_gain_db(), 0.0);
  EXPECT_EQ(eq.tap()->meter(Eq::METER_AUTO_GAIN), 0.0f);

  // A curve far louder than 18 dB is compensated by 18 dB at most.
  ParamMap loud = {{"auto_gain", 1}};
  for (int b = 1; b <= 24; ++b) loud = with_band(loud, b, {{"type", 2}, {"freq", 20}, {"gain", 30}});
  eq.set_params(loud);
  EXPECT_EQ(eq.auto_gain_db(), -18.0);
}

// Solo on a left-placed band plays only the left input through the band-pass at its frequency: the
// measured response is the prototype band-pass of the same Q.
TEST(Eq, SoloPlaysTheBandsRegionOfItsChannel) {
  const auto rows = golden_rows("eq_response.csv");
  const std::vector<double>* bp = nullptr;
  for (const auto& r : rows)
    if (r[0] == 6 && r[1] == 44100 && r[2] == 1000 && r[3] == 2) bp = &r;
  ASSERT_NE(bp, nullptr);
  const ParamMap params =
      with_band({{"solo_band", 3}}, 3, {{"place", 1}, {"freq", 1000}, {"q", 2}, {"gain", 9}});
  Eq eq = prepared<Eq>(params, 44100.0f);
  Stereo s = stereo(impulse(32768));
  run(eq, s, 44100.0f);
  for (size_t i = 6; i + 1 < bp->size(); i += 2)
    EXPECT_NEAR(response_db(s.left, (*bp)[i], 44100), (*bp)[i + 1], 0.05) << (*bp)[i] << " Hz";
  for (float v : s.right) ASSERT_EQ(v, 0.0f);
}

// Switching the solo from band 3 (left) to band 5 (right): band 3's solo fades out completely before
// band 5's fades in. Bands at 0 dB pass a tone at their frequency unchanged, so the left output
// shows band 5's solo mix and the right output band 3's.
TEST(Eq, SoloChangeFadesTheOldBandOutFirst) {
  ParamMap params = with_band({{"solo_band", 3}}, 3, {{"place", 1}, {"freq", 1000}});
  params = with_band(params, 5, {{"place", 2}, {"freq", 1000}});
  Eq eq = prepared<Eq>(params);
  Stereo s = stereo(sine(1000, 48000, 4800, 0.5));
  process(eq, s);
  EXPECT_LT(tone_amplitude(std::span(s.right).last(2400), 1000, 48000), 1e-3);

  params["solo_band"] = 5;
  eq.set_params(params);
  s = stereo(sine(1000, 48000, 4800, 0.5));
  process(eq, s, 16);
  auto peak = [&](const std::vector<float>& x, size_t from) {
    double p = 0;
    for (size_t i = from; i < from + 48; ++i) p = std::max(p, std::fabs(double(x[i])));
    return p;
  };
  size_t right_full = 0, left_falls = 0;
  for (size_t at = 0; at + 48 <= s.size(); at += 48) {
    if (!right_full && peak(s.right, at) > 0.49) right_full = at + 1;
    if (!left_falls && peak(s.left, at) < 0.45) left_falls = at + 1;
  }
  ASSERT_GT(right_full, 0u);
  ASSERT_GT(left_falls, 0u);
  EXPECT_LT(right_full, left_falls);
  EXPECT_LT(tone_amplitude(std::span(s.left).last(2400), 1000, 48000), 1e-3);
  EXPECT_NEAR(tone_amplitude(std::span(s.right).last(2400), 1000, 48000), 0.5, 0.005);
}

// Each placement on stereo material: a +12 dB bell at the tone's frequency acts on its own part.
TEST(Eq, PlacementsActOnTheirPartOfTheSignal) {
  struct Case {
    int place;
    double left, right;     // input tone amplitudes (a negative one is in anti-phase)
    double want_l, want_r;  // output tone amplitudes
  };
  const Case cases[] = {
      {4, 0.1, 0.1, 0.1, 0.1},     // side on mono: unchanged
      {4, 0.1, -0.1, 0.4, -0.4},   // side on pure side: lifted
      {3, 0.1, -0.1, 0.1, -0.1},   // mid on pure side: unchanged
      {3, 0.1, 0.1, 0.4, 0.4},     // mid on mono: lifted
      {1, 0.1, 0.1, 0.4, 0.1},     // left only
      {2, 0.1, 0.1, 0.1, 0.4},     // right only
      {0, 0.1, -0.05, 0.4, -0.2},  // stereo: both
      {3, 0.2, 0.0, 0.5, 0.3},     // mid of a left-only tone: (0.1 x 4) +- 0.1
  };
  for (const auto& c : cases) {
    Eq eq = prepared<Eq>(with_band({}, 7, {{"place", c.place}, {"freq", 2000}, {"gain", 12.0412}}));
    Stereo s{sine(2000, 48000, 24000, c.left), sine(2000, 48000, 24000, c.right)};
    const Stereo in = s;
    process(eq, s);
    auto signed_amp = [](const std::vector<float>& x, const std::vector<float>& ref) {
      double dot = 0;
      for (size_t i = x.size() - 9600; i < x.size(); ++i) dot += double(x[i]) * ref[i];
      const double a = tone_amplitude(std::span(x).last(9600), 2000, 48000);
      return dot < 0 ? -a : a;
    };
    const auto ref = sine(2000, 48000, 24000, 1.0);
    EXPECT_NEAR(signed_amp(s.left, ref), c.want_l, 0.002) << "place " << c.place;
    EXPECT_NEAR(signed_amp(s.right, ref), c.want_r, 0.002) << "place " << c.place;
    if (c.place == 4 && c.left == c.right) {
      EXPECT_EQ(s.left, in.left) << "mono through a side band";
    }
  }
}

TEST(Eq, RecoversFromANonFiniteSampleWithinAStep) {
  const ParamMap params =
      with_band(with_band({}, 1, {{"gain", 9}, {"dyn_range", -6}}), 2, {{"type", 3}, {"slope", 96}});
  for (float bad : {NAN, INFINITY}) {
    Stereo clean = stereo(sine(700, 48000, 24000, 0.3)), hit = clean;
    hit.left[1000] = bad;
    Eq a = prepared<Eq>(params), b = prepared<Eq>(params);
    process(a, clean);
    process(b, hit);
    EXPECT_TRUE(all_finite(std::span(hit.left).subspan(1008)));  // the rest of the NaN's step may be lost
    EXPECT_TRUE(all_finite(hit.right));
    double worst = 0;
    for (size_t i = 12000; i < clean.size(); ++i)
      worst = std::max(worst, std::fabs(double(hit.left[i] - clean.left[i])));
    EXPECT_LT(worst, 1e-4) << bad;
  }
}

TEST(Eq, ResetAndPrepareStartEveryBandAtItsTarget) {
  const ParamMap first = with_band({}, 1, {{"freq", 200}, {"gain", 6}});
  const ParamMap second = with_band(with_band({}, 1, {{"freq", 3000}, {"gain", -6}, {"dyn_range", 4}}), 2,
                                    {{"type", 4}, {"freq", 8000}, {"place", 3}});
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-0.5f, 0.5f);
  std::vector<float> noise(9000);
  for (float& v : noise) v = u(rng);

  for (int how = 0; how < 2; ++how) {
    Eq eq = prepared<Eq>(first);
    Stereo warm = stereo(noise);
    process(eq, warm);
    eq.set_params(second);
    if (how == 0) {
      eq.reset();
    } else {
      eq.prepare(48000.0f, 1024);
      eq.set_params(second);
    }
    Eq fresh = prepared<Eq>(second);
    Stereo a = stereo(noise), b = stereo(noise);
    process(eq, a);
    process(fresh, b);
    EXPECT_EQ(a.left, b.left) << (how ? "prepare" : "reset");
    EXPECT_EQ(a.right, b.right) << (how ? "prepare" : "reset");
  }
}

TEST(Eq, NothingAllocatesOnTheAudioThread) {
  ParamMap busy = {{"auto_gain", 1}, {"solo_band", 4}};
  for (int b = 1; b <= 24; ++b)
    busy = with_band(busy, b,
                     {{"type", b % 8},
                      {"freq", 30.0 * b * b},
                      {"gain", 3},
                      {"slope", 6.0 * b},
                      {"place", b % 5},
                      {"dyn_range", b % 3 ? -6.0 : 0.0}});
  Eq eq = prepared<Eq>({});
  Stereo s = stereo(sine(500, 48000, 4096, 0.5));
  EXPECT_NO_ALLOC(eq.set_params(busy));
  EXPECT_NO_ALLOC(process(eq, s, 333));
  busy["solo_band"] = 9;
  busy["scale"] = 1.7;
  EXPECT_NO_ALLOC(eq.set_params(busy));
  EXPECT_NO_ALLOC(process(eq, s, 64));
  EXPECT_NO_ALLOC(eq.reset());
  EXPECT_TRUE(all_finite(s.left));
}

}  // namespace
