// The vocoder's filter bank: the layout and every band's response measured against scipy's freqz
// of the same cascade (tools/oracles/vocoder_bank_golden.py), the flat sum, the tilt and stereo
// placement, and the per-sample step (freeze, recovery from a bad sample).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <map>
#include <vector>

#include "dsp/vocoder/bank.h"
#include "support/golden.h"

namespace {

using namespace plenvor::dsp::vocoder;

// The power response (three sections) of a band's design at `hz`.
double band_power(const BandDesign& d, double hz, double rate) {
  const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * hz / rate), z2 = z1 * z1;
  const std::complex<double> h = double(d.b0) * (1.0 - z2) / (1.0 + double(d.a1) * z1 + double(d.a2) * z2);
  return std::pow(std::norm(h), 3.0);
}

struct Layout {
  float rate = 0.0f;
  BankSettings settings;
  double q = 0.0, normaliser = 0.0, spacing = 0.0;
  std::vector<std::vector<double>> bands;      // peak, lower, upper
  std::vector<std::pair<double, double>> sum;  // Hz, dB
};

std::map<int, Layout> golden_layouts() {
  std::map<int, Layout> layouts;
  for (const auto& row : plenvor::test::golden_rows("vocoder_bank.csv")) {
    Layout& l = layouts[int(row[1])];
    switch (int(row[0])) {
      case 0:
        l.rate = float(row[2]);
        l.settings.bands = size_t(row[3]);
        l.settings.low_hz = float(row[4]);
        l.settings.high_hz = float(row[5]);
        l.settings.sharpness = float(row[6]);
        break;
      case 1: l.q = row[2], l.normaliser = row[3], l.spacing = row[4]; break;
      case 2: l.bands.push_back({row[3], row[4], row[5]}); break;
      case 3: l.sum.emplace_back(row[2], row[3]); break;
    }
  }
  return layouts;
}

TEST(VocoderBank, BandsMatchScipyResponses) {
  const auto layouts = golden_layouts();
  ASSERT_EQ(layouts.size(), 7u) << "tests/data/vocoder_bank.csv missing or short";
  for (const auto& [index, l] : layouts) {
    SCOPED_TRACE("layout " + std::to_string(index));
    Bank bank;
    bank.build(l.settings, 0.0f, l.rate);
    EXPECT_NEAR(bank.q, l.q, 1e-5 * l.q);
    EXPECT_NEAR(bank.normaliser, l.normaliser, 1e-5);
    ASSERT_EQ(bank.active, l.bands.size());
    for (size_t k = 0; k < bank.active; ++k) {
      const BandDesign d = bank.analysis(k);
      const auto& b = l.bands[k];
      // Unity at the peak and half power at scipy's edges, within what 32-bit coefficients allow the
      // narrowest bands.
      EXPECT_NEAR(10.0 * std::log10(band_power(d, b[0], l.rate)), 0.0, 0.03) << "band " << k;
      EXPECT_NEAR(10.0 * std::log10(band_power(d, b[1], l.rate)), -3.0103, 0.03) << "band " << k;
      EXPECT_NEAR(10.0 * std::log10(band_power(d, b[2], l.rate)), -3.0103, 0.03) << "band " << k;
      // Without a formant shift the carrier's bands are the voice's.
      const BandDesign s = bank.synthesis(k);
      EXPECT_EQ(s.b0, d.b0);
      EXPECT_EQ(s.a1, d.a1);
    }
    // At the default sharpness a band's -3 dB width is one band spacing (the bands low in the
    // range, where the sample rate does not yet bend the response).
    if (l.settings.sharpness == 0.5f) {
      for (size_t k = 0; k < bank.active / 2; ++k)
        EXPECT_NEAR(l.bands[k][2] / l.bands[k][1], l.spacing, 0.01 * l.spacing) << "band " << k;
    }
    // The summed power times the normaliser, against scipy's, and flat within about a dB at the
    // default sharpness (the ripple between centres and midpoints the normaliser averages out).
    for (const auto& [hz, db] : l.sum) {
      double total = 0.0;
      for (size_t k = 0; k < bank.active; ++k) total += band_power(bank.analysis(k), hz, l.rate);
      const double ours = 10.0 * std::log10(total * bank.normaliser);
      EXPECT_NEAR(ours, db, 0.02) << hz << " Hz";
      if (l.settings.sharpness <= 0.5f) {
        EXPECT_LT(std::fabs(ours), 1.1) << hz << " Hz";
      }
    }
  }
}

TEST(VocoderBank, LayoutEdgeCases) {
  struct Case {
    const char* what;
    float rate;
    size_t bands;
    float low, high, sharpness;
    float range_high, q;  // expected; q < 0 when not checked
  };
  const Case cases[] = {
      {"narrowest range: two octaves", 48000, 20, 500, 2000, 0.5f, 2000, -1},
      {"16 kHz at 44.1 kHz", 44100, 20, 90, 16000, 0.5f, 16000, -1},
      {"0.45 of 32 kHz", 32000, 20, 90, 16000, 0.5f, 14400, -1},
      {"8 bands", 48000, 8, 90, 9000, 0.5f, 9000, 0.874f},
      {"8 bands, sharp", 48000, 8, 90, 9000, 1.0f, 9000, 2.47f},
      {"8 bands, smooth: raised to 0.5", 48000, 8, 90, 9000, 0.0f, 9000, 0.5f},
      {"20 bands", 48000, 20, 90, 9000, 0.5f, 9000, 2.21f},
      {"32 bands", 48000, 32, 90, 9000, 0.5f, 9000, 3.54f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BankSettings s;
    s.bands = c.bands;
    s.low_hz = c.low;
    s.high_hz = c.high;
    s.sharpness = c.sharpness;
    const BankLayout l = bank_layout(s, c.rate);
    EXPECT_NEAR(l.high, c.range_high, 0.01f);
    if (c.q > 0.0f) {
      EXPECT_NEAR(l.q, c.q, 0.005f);
    }
    if (c.low == 500.0f) {
      EXPECT_NEAR(std::log2(l.ratio), 2.0f, 1e-6f);
    }
  }
}

TEST(VocoderBank, FormantTiltAndWidth) {
  BankSettings s;  // 20 bands, 90 ... 9000 Hz
  s.high_hz = 16000.0f;
  Bank bank;
  bank.build(s, 12.0f, 48000.0f);
  const BankLayout l = bank_layout(s, 48000.0f);
  EXPECT_NEAR(band_centre(l, 19), 14060.0f, 10.0f);
  for (size_t k = 0; k < 20; ++k) {
    const float shifted = 2.0f * band_centre(l, k);
    // A band pushed to 0.45 of the rate and above is silent; its analysis still runs.
    EXPECT_EQ(bank.tilt(k) == 0.0f, shifted >= 21600.0f) << k;
    EXPECT_GT(bank.analysis(k).b0, 0.0f);
  }
  // Tilt 0 gives exactly 1, width 0 exactly centred weights.
  s.high_hz = 9000.0f;
  s.width = 0.0f;
  bank.build(s, 0.0f, 48000.0f);
  for (size_t k = 0; k < 20; ++k) {
    EXPECT_EQ(bank.tilt(k), 1.0f);
    EXPECT_EQ(bank.left(k), 1.0f);
    EXPECT_EQ(bank.right(k), 1.0f);
  }
  // A tilt of +6 dB runs in octaves from about -6 dB at the bottom to +6 at the top; neighbours
  // alternate sides, the lowest bands stay centred.
  s.tilt_db = 6.0f;
  s.width = 1.0f;
  bank.build(s, 0.0f, 48000.0f);
  EXPECT_NEAR(20.0f * std::log10(bank.tilt(0)), -6.0f * (1.0f - 1.0f / 20.0f), 0.01f);
  EXPECT_NEAR(20.0f * std::log10(bank.tilt(19)), 6.0f * (1.0f - 1.0f / 20.0f), 0.01f);
  EXPECT_EQ(bank.left(0), 1.0f);
  EXPECT_NEAR(bank.left(18), 1.75f, 1e-6f);
  EXPECT_NEAR(bank.left(19), 0.25f, 1e-6f);
  // Lanes beyond the active count add nothing.
  EXPECT_EQ(bank.tilt(20), 0.0f);
  EXPECT_EQ(bank.analysis(31).b0, 0.0f);
}

// Runs a tone through a bank in runs of 16 frames; answers the wet left output.
std::vector<float> run_tone(Bank& bank, double hz, size_t frames, bool freeze = false, float bad_at = -1) {
  std::vector<float> out(frames);
  float m[Bank::RUN], e[Bank::RUN], wl[Bank::RUN], wr[Bank::RUN];
  for (size_t at = 0; at < frames; at += Bank::RUN) {
    bank.recover();
    bank.update_gains(0.6f);
    for (size_t i = 0; i < Bank::RUN; ++i) {
      const double t = double(at + i) / 48000.0;
      m[i] = float(0.3 * std::sin(2.0 * M_PI * hz * t));
      e[i] = float(0.3 * std::sin(2.0 * M_PI * hz * 1.01 * t));
      if (float(at + i) == bad_at) m[i] = e[i] = std::numeric_limits<float>::quiet_NaN();
    }
    bank.run(m, e, wl, wr, Bank::RUN, freeze, 1.0f - std::exp(-1.0f / (0.04f * 48000.0f)));
    std::copy_n(wl, Bank::RUN, out.begin() + long(at));
  }
  return out;
}

TEST(VocoderBank, FreezeHoldsTheVoiceAndNaNCostsOnlyItsMoment) {
  BankSettings s;
  Bank bank;
  bank.build(s, 0.0f, 48000.0f);
  run_tone(bank, 1000.0, 9600);
  std::vector<float> held(20);
  for (size_t k = 0; k < 20; ++k) held[k] = bank.mod_env(k);
  const auto states = bank.groups[2].analysis_s1[0];
  // Frozen: the envelopes and the analysis states stand still while the carrier keeps sounding.
  const auto frozen = run_tone(bank, 3000.0, 4800, true);
  for (size_t k = 0; k < 20; ++k) EXPECT_EQ(bank.mod_env(k), held[k]) << k;
  for (size_t lane = 0; lane < 4; ++lane) EXPECT_EQ(bank.groups[2].analysis_s1[0][lane], states[lane]);
  float loudest = 0.0f;
  for (size_t i = 2400; i < frozen.size(); ++i) loudest = std::max(loudest, std::fabs(frozen[i]));
  EXPECT_GT(loudest, 0.01f);

  // One NaN sample: within a run of it the output is finite again and back to its level.
  bank.clear();
  const auto out = run_tone(bank, 1000.0, 19200, false, 9600.0f);
  float before = 0.0f, after = 0.0f;
  for (size_t i = 4800; i < 9600; ++i) before = std::max(before, std::fabs(out[i]));
  for (size_t i = 9616; i < 19200; ++i) {
    ASSERT_TRUE(std::isfinite(out[i])) << i;
    if (i >= 14400) after = std::max(after, std::fabs(out[i]));
  }
  EXPECT_NEAR(after, before, 0.1f * before);
}

}  // namespace
