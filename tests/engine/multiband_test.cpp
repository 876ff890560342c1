#include "dsp/more/multiband.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "dsp/params.h"
#include "dsp/tap.h"
#include "support/golden.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::more::Multiband;
using namespace plenvor::test;
using Complex = std::complex<double>;

const ParamMap IDLE = {{"low_ratio", 1}, {"mid_ratio", 1}, {"high_ratio", 1}};

ParamMap with(ParamMap base, const ParamMap& more) {
  for (const auto& [k, v] : more) base[k] = v;
  return base;
}

std::vector<float> impulse_response(const ParamMap& params, float sr, size_t n) {
  Multiband m = prepared<Multiband>(params, sr);
  std::vector<float> x(n, 0.0f);
  x[0] = 1.0f;
  Stereo s = stereo(x);
  run(m, s, sr);
  return s.left;
}

// Magnitude in dB of an impulse response at f.
double response_db(const std::vector<float>& ir, double f, double sr) {
  Complex sum = 0.0;
  for (size_t i = 0; i < ir.size(); ++i)
    sum += double(ir[i]) * std::polar(1.0, -2.0 * M_PI * f * double(i) / sr);
  return to_db(std::abs(sum));
}

// The three bands' complex responses at f for the default crossovers at 48 kHz, composed from the
// oracle's Linkwitz-Riley parts: low = LP(150) (LP(3000) + HP(3000)), mid = HP(150) LP(3000),
// high = HP(150) HP(3000).
struct BandResponse {
  Complex h[3];
};
BandResponse default_bands(double f) {
  auto part = [&](int kind, double fc) {
    for (const auto& r : golden_rows("lr4_response.csv"))
      if (r[0] == kind && r[1] == 48000 && r[2] == fc && r[3] == f) return Complex(r[4], r[5]);
    ADD_FAILURE() << "no oracle point for " << f << " Hz";
    return Complex();
  };
  const Complex lp_l = part(0, 150), hp_l = part(1, 150), lp_h = part(0, 3000), hp_h = part(1, 3000);
  return {{lp_l * (lp_h + hp_h), hp_l * lp_h, hp_l * hp_h}};
}

TEST(Multiband, IdleBandsSumFlatAtEveryRate) {
  struct Case {
    float sr;
    double low, high;
  };
  for (auto c :
       {Case{44100, 40, 10000}, Case{48000, 150, 3000}, Case{96000, 500, 800}, Case{48000, 500, 10000}}) {
    auto ir = impulse_response(with(IDLE, {{"low_freq", c.low}, {"high_freq", c.high}}), c.sr, 32768);
    for (double f = 20.0; f < 20000.0; f *= 1.25)
      EXPECT_NEAR(response_db(ir, f, c.sr), 0.0, 0.1)
          << c.sr << " Hz, crossovers " << c.low << "/" << c.high << ", at " << f;
  }
}

// Phase as well as magnitude: the idle impulse response is the oracle's all-pass-matched split.
TEST(Multiband, IdleImpulseResponseMatchesTheCrossoverOracle) {
  auto rows = golden_rows("crossover_ir.csv");
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& r : rows) {
    const size_t n = r.size() - 3;
    auto ir = impulse_response(with(IDLE, {{"low_freq", r[1]}, {"high_freq", r[2]}}), float(r[0]), n);
    double worst = 0.0;
    for (size_t i = 0; i < n; ++i) worst = std::max(worst, std::abs(double(ir[i]) - r[3 + i]));
    EXPECT_LE(worst, 2e-5) << r[0] << " Hz, crossovers " << r[1] << "/" << r[2];
  }
}

// One tone in each band; each band compresses (or lifts) only what falls in its own range.
// Expected: |sum of g_b H_b(f)| x amplitude, with g_b from the hard-knee law at the band's peak.
TEST(Multiband, EachBandActsOnlyOnItsOwnRange) {
  const double sr = 48000, amp = 0.5;
  struct Case {
    const char* what;
    ParamMap params;
  };
  const Case cases[] = {
      {"low compresses", {{"low_threshold_db", -30}, {"low_ratio", 4}}},
      {"mid compresses", {{"mid_threshold_db", -30}, {"mid_ratio", 4}}},
      {"high compresses", {{"high_threshold_db", -30}, {"high_ratio", 4}}},
      {"low lifted 12 dB", {{"low_gain_db", 12}}},
      {"mid and high together", {{"mid_threshold_db", -40}, {"mid_ratio", 10}, {"high_gain_db", -6}}},
  };
  const char* band_names[3] = {"low", "mid", "high"};
  for (const auto& c : cases) {
    const ParamMap params = with(with(IDLE, {{"attack_ms", 0.5}, {"release_ms", 1000}}), c.params);
    for (double f : {50.0, 700.0, 11000.0}) {
      Multiband m = prepared<Multiband>(params, float(sr));
      Stereo s = stereo(sine(f, sr, 96000, amp));
      run(m, s, float(sr));
      const BandResponse bands = default_bands(f);
      Complex sum = 0.0;
      for (int b = 0; b < 3; ++b) {
        const std::string name = band_names[b];
        auto get = [&](const std::string& key, double def) {
          auto it = params.find(name + key);
          return it == params.end() ? def : it->second;
        };
        const double level = to_db(amp * std::abs(bands.h[b]));
        const double over = std::max(level - get("_threshold_db", -20), 0.0);
        const double reduction = over * (1.0 - 1.0 / get("_ratio", 2));
        sum += std::pow(10.0, (get("_gain_db", 0) - reduction) / 20.0) * bands.h[b];
      }
      const double got = to_db(tone_amplitude(std::span(s.left).last(48000), f, sr) / amp);
      EXPECT_NEAR(got, to_db(std::abs(sum)), 0.2) << c.what << ", tone at " << f << " Hz";
    }
  }
}

TEST(Multiband, SettlesAtTheHardKneeReduction) {
  // 12 dB over the threshold at ratio 2: 6 dB, on the envelope meter and on the output.
  Multiband m =
      prepared<Multiband>(with(IDLE, {{"mid_threshold_db", -18}, {"mid_ratio", 2}, {"attack_ms", 0.5}}));
  const double level = to_db(0.5 * std::abs(default_bands(700).h[1]));
  Stereo s = stereo(sine(700, 48000, 48000, 0.5));
  run(m, s, 48000.0f);
  EXPECT_NEAR(m.tap()->meter(Multiband::METER_REDUCTION + 1), (level + 18.0) / 2.0, 0.1);
  EXPECT_NEAR(m.tap()->meter(Multiband::METER_LEVEL + 1), level, 0.05);
  EXPECT_EQ(m.tap()->meter(Multiband::METER_REDUCTION + 0), 0.0f);
}

// With a key, each band's detector hears the same band of the key: a loud low key ducks only the
// signal's low band, and the signal's own loud mid no longer compresses.
TEST(Multiband, KeyBandsDriveTheSignalBands) {
  const double sr = 48000;
  const ParamMap params = {{"attack_ms", 0.5}, {"release_ms", 1000}, {"low_ratio", 4}, {"mid_ratio", 4}};
  Stereo key = stereo(sine(50, sr, 96000, 1.0));
  Stereo s = stereo(mix(sine(50, sr, 96000, 0.05), sine(700, sr, 96000, 0.5)));
  Multiband m = prepared<Multiband>(params, float(sr));
  run(m, s, float(sr), 256, &key);
  const auto tail = std::span(s.left).last(48000);

  const BandResponse at50 = default_bands(50), at700 = default_bands(700);
  const double key_low = to_db(std::abs(at50.h[0]));
  const double low_reduction = (key_low + 20.0) * 0.75;
  Complex want50 = std::pow(10.0, -low_reduction / 20.0) * at50.h[0] + at50.h[1] + at50.h[2];
  Complex want700 = std::pow(10.0, -low_reduction / 20.0) * at700.h[0] + at700.h[1] + at700.h[2];
  EXPECT_NEAR(to_db(tone_amplitude(tail, 50, sr) / 0.05), to_db(std::abs(want50)), 0.2);
  EXPECT_NEAR(to_db(tone_amplitude(tail, 700, sr) / 0.5), to_db(std::abs(want700)), 0.05);

  // A key one frame shorter than the block: the bands follow the signal, and its mid compresses.
  Multiband own = prepared<Multiband>(params, float(sr));
  std::vector<float> kl(255, 1.0f), kr(255, 1.0f);
  plenvor::dsp::ProcessCtx ctx;
  ctx.sidechain = plenvor::dsp::Sidechain{kl, kr};
  Stereo t = stereo(sine(700, sr, 96000, 0.5));
  for (size_t at = 0; at < t.size(); at += 256)
    own.process(std::span(t.left).subspan(at, 256), std::span(t.right).subspan(at, 256), ctx);
  const double mid_reduction = (to_db(0.5 * std::abs(at700.h[1])) + 20.0) * 0.75;
  EXPECT_NEAR(own.tap()->meter(Multiband::METER_REDUCTION + 1), mid_reduction, 0.2);
  EXPECT_NEAR(own.tap()->meter(Multiband::METER_REDUCTION + 0), 0.0, 1e-3);
}

TEST(Multiband, EmptyBlockKeepsEnvelopesAndReadsMinus180) {
  Multiband m = prepared<Multiband>({});
  Stereo s = stereo(sine(700, 48000, 4800, 0.9));
  run(m, s, 48000.0f);
  auto tap = m.tap();
  const float mid = tap->meter(Multiband::METER_REDUCTION + 1);
  ASSERT_GT(mid, 1.0f);
  ASSERT_GT(tap->meter(Multiband::METER_LEVEL + 1), -10.0f);
  m.process({}, {}, plenvor::dsp::ProcessCtx{});
  EXPECT_EQ(tap->meter(Multiband::METER_REDUCTION + 1), mid);
  for (size_t b = 0; b < 3; ++b) EXPECT_EQ(tap->meter(Multiband::METER_LEVEL + b), -180.0f) << b;
}

TEST(Multiband, HighCrossoverStaysAboveOneAndAHalfTimesTheLow) {
  auto raised = impulse_response(with(IDLE, {{"low_freq", 500}, {"high_freq", 600}}), 48000, 4096);
  auto explicit_750 = impulse_response(with(IDLE, {{"low_freq", 500}, {"high_freq", 750}}), 48000, 4096);
  auto at_600 = impulse_response(with(IDLE, {{"low_freq", 400}, {"high_freq", 600}}), 48000, 4096);
  EXPECT_EQ(raised, explicit_750);
  EXPECT_NE(raised, at_600);
}

TEST(Multiband, AbsentNamesTakeTheRegistryDefaults) {
  Stereo signal{mix(sine(80, 48000, 9600, 0.7), sine(5000, 48000, 9600, 0.4)), sine(900, 48000, 9600, 0.6)};
  auto render = [&](const ParamMap& params) { return rendered<Multiband>(params, signal).left; };
  const ParamMap defaults = plenvor::dsp::default_params("multiband");
  ASSERT_EQ(defaults.size(), 13u);
  EXPECT_EQ(render({}), render(defaults));
}

// Moving a crossover in one jump while a tone plays: the output never rises more than a fraction of
// a dB above what the settled filters give (the idle bands sum to an all-pass, so: the tone's own
// amplitude), and the tone comes out at that level once the crossover has arrived.
TEST(Multiband, CrossoverJumpsDoNotOvershoot) {
  const double sr = 48000, amp = 0.5;
  struct Case {
    const char* name;
    double from, to, tone;
  };
  const Case cases[] = {
      {"low_freq", 500, 40, 100},     {"low_freq", 40, 500, 100},      {"low_freq", 500, 40, 45},
      {"low_freq", 40, 500, 450},     {"high_freq", 10000, 800, 2000}, {"high_freq", 800, 10000, 2000},
      {"high_freq", 10000, 800, 900}, {"low_freq", 150, 500, 160},
  };
  for (const auto& c : cases) {
    Multiband m = prepared<Multiband>(with(IDLE, {{c.name, c.from}}), float(sr));
    const size_t n = 256 * 375;
    Stereo s = stereo(sine(c.tone, sr, n, amp));
    const size_t jump = 256 * 150;
    plenvor::dsp::ProcessCtx ctx;
    for (size_t at = 0; at < n; at += 256) {
      if (at == jump) m.set_params(with(IDLE, {{c.name, c.to}}));
      m.process(std::span(s.left).subspan(at, 256), std::span(s.right).subspan(at, 256), ctx);
    }
    float peak = 0.0f;
    for (size_t i = jump; i < n; ++i) peak = std::max(peak, std::fabs(s.left[i]));
    EXPECT_LT(to_db(peak / amp), 0.25)
        << c.name << " " << c.from << " -> " << c.to << " on " << c.tone << " Hz";
    EXPECT_NEAR(to_db(tone_amplitude(std::span(s.left).last(24000), c.tone, sr) / amp), 0.0, 0.01) << c.name;
  }
}

}  // namespace
