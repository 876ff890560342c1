// The period detector: accuracy on steady tones at the usual rates, and the counts of analyses it
// takes to lock, to let go and to follow a jump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dsp/tune/detector.h"
#include "dsp/tune/dot.h"
#include "host/wav.h"
#include "support/golden.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::tune::Detector;
using plenvor::dsp::tune::lagged_dots;

struct Report {
  size_t frame;  // input sample that completed the analysis
  float period, confidence;
  bool locked;
  uint8_t jump_hops, unvoiced_hops;
};

std::vector<Report> analyses(Detector& d, const std::vector<float>& x) {
  std::vector<Report> out;
  for (size_t i = 0; i < x.size(); ++i)
    if (d.feed(x[i])) out.push_back({i, d.period, d.confidence, d.locked, d.jump_hops, d.unvoiced_hops});
  return out;
}

double cents(double f, double ref) { return 1200.0 * std::log2(f / ref); }

TEST(TuneDetector, DecimatesToAboutTwelveKilohertz) {
  const struct {
    float rate;
    uint32_t decim;
  } cases[] = {{44100, 4}, {48000, 4}, {96000, 8}, {22050, 2}, {192000, 16}, {8000, 1}};
  for (const auto& c : cases) {
    Detector d;
    d.configure(c.rate, 90, 720);
    EXPECT_EQ(d.decim, c.decim) << c.rate;
    EXPECT_FLOAT_EQ(d.rate, c.rate / float(c.decim)) << c.rate;
  }
  Detector d;
  d.configure(48000, 90, 720);
  EXPECT_EQ(d.min_lag, 16u);
  EXPECT_EQ(d.max_lag, 134u);
  d.set_range(20, 20000);  // held to 3 ... 258
  EXPECT_EQ(d.min_lag, 3u);
  EXPECT_EQ(d.max_lag, 258u);
  // One analysis every 48 decimated samples while unlocked: every 192nd input sample at 48 kHz.
  d.configure(48000, 90, 720);
  const auto reports = analyses(d, std::vector<float>(192 * 10, 0.0f));
  ASSERT_EQ(reports.size(), 10u);
  for (size_t k = 0; k < reports.size(); ++k) EXPECT_EQ(reports[k].frame, 192 * k + 191);
}

// Once settled on a steady tone (after the history has filled and the rumble filter has
// settled), every analysis of a voice-range tone is within a cent. Higher up the period is only a
// few decimated samples long and the three-point parabola between lags leaves a few cents of
// scatter, but the pitch found stays within 1.5 cents on average.
TEST(TuneDetector, SteadyTonesWithinACentOnceLocked) {
  for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
    for (double f : {60.0, 73.4, 110.0, 196.0, 220.0, 311.1, 440.0, 659.3, 880.0, 1046.5, 1200.0}) {
      Detector d;
      d.configure(rate, 60, 1200);
      const auto reports = analyses(d, plenvor::test::sine(f, rate, size_t(rate * 0.8), 0.3));
      const std::string what = std::to_string(f) + " Hz at " + std::to_string(int(rate));
      size_t locked_at = reports.size(), settled = 0;
      double worst = 0.0, sum = 0.0;
      for (size_t k = 0; k < reports.size(); ++k) {
        if (!reports[k].locked) {
          EXPECT_EQ(locked_at, reports.size()) << what << ": lock lost at analysis " << k;
          continue;
        }
        locked_at = std::min(locked_at, k);
        if (reports[k].frame < size_t(0.25 * rate)) continue;
        const double c = cents(d.rate / reports[k].period, f);
        worst = std::max(worst, std::fabs(c));
        sum += c;
        ++settled;
      }
      // Three voiced analyses that agree, once the history holds enough for the longest lag.
      EXPECT_GE(locked_at, 2u) << what;
      EXPECT_LT(reports[locked_at].frame, size_t(0.07 * rate)) << what;
      ASSERT_GT(settled, 50u) << what;
      EXPECT_LT(worst, f < 330.0 ? 1.0 : 5.0) << what;
      EXPECT_LT(std::fabs(sum / double(settled)), f < 330.0 ? 0.1 : 1.5) << what;
      EXPECT_GT(reports.back().confidence, 0.95f) << what;
    }
  }
}

TEST(TuneDetector, LocksOnTheThirdAgreeingAnalysisAndLetsGoOnTheSecondUnvoiced) {
  Detector d;
  d.configure(48000, 90, 720);
  // Let the history fill with the tone first, then count from a clean start.
  std::vector<float> tone = plenvor::test::sine(220, 48000, 48000, 0.3);
  analyses(d, std::vector<float>(tone.begin(), tone.begin() + 4800));
  d.locked = false;
  d.voiced_hops = 0;
  d.last_candidate = 0.0f;
  d.hop_count = 0;
  const auto on = analyses(d, std::vector<float>(tone.begin() + 4800, tone.end()));
  ASSERT_GE(on.size(), 3u);
  EXPECT_FALSE(on[0].locked);
  EXPECT_NEAR(on[0].period, 12000.0 / 220.0, 0.05);  // reported before the lock
  EXPECT_FALSE(on[1].locked);
  EXPECT_TRUE(on[2].locked);
  EXPECT_NEAR(on.back().period, 12000.0 / 220.0, 0.01);

  // Silence: the first unvoiced analysis holds the period, the second drops lock and period.
  const auto off = analyses(d, std::vector<float>(4800, 0.0f));
  size_t first = off.size();
  for (size_t k = 0; k < off.size(); ++k)
    if (off[k].unvoiced_hops == 1) {
      first = k;
      break;
    }
  ASSERT_LT(first + 1, off.size());
  const float held = first > 0 ? off[first - 1].period : on.back().period;
  for (size_t k = 0; k < first; ++k) EXPECT_TRUE(off[k].locked);
  EXPECT_TRUE(off[first].locked);
  EXPECT_EQ(off[first].period, held);
  EXPECT_FALSE(off[first + 1].locked);
  EXPECT_EQ(off[first + 1].period, 0.0f);
  EXPECT_EQ(off.back().confidence, 0.0f);
}

TEST(TuneDetector, AJumpIsTakenOnTheThirdAnalysisThatConfirmsIt) {
  const struct { double from, to; } cases[] = {{440, 220}, {220, 330}};  // an octave down, a fifth up
  for (const auto& c : cases) {
    Detector d;
    d.configure(48000, 90, 720);
    auto x = plenvor::test::sine(c.from, 48000, 24000, 0.3);
    const auto y = plenvor::test::sine(c.to, 48000, 24000, 0.3);
    x.insert(x.end(), y.begin(), y.end());
    const auto reports = analyses(d, x);
    const std::string what = std::to_string(c.from) + " to " + std::to_string(c.to);
    // The analysis that takes the new period, and the two before it that confirmed the jump while
    // the old period was held (a mixed window before them may restart the count).
    const double want = 12000.0 / c.to;
    size_t k = 3;
    while (k < reports.size() &&
           (reports[k].frame < 24000 || std::fabs(reports[k].period - want) > 0.02 * want))
      ++k;
    ASSERT_LT(k, reports.size()) << what;
    EXPECT_TRUE(reports[k].locked) << what;
    EXPECT_EQ(reports[k].jump_hops, 3) << what;
    EXPECT_EQ(reports[k - 1].jump_hops, 2) << what;
    EXPECT_EQ(reports[k - 2].jump_hops, 1) << what;
    EXPECT_EQ(reports[k - 1].period, reports[k - 3].period) << what << ": held while unconfirmed";
    EXPECT_EQ(reports[k - 2].period, reports[k - 3].period) << what << ": held while unconfirmed";
    EXPECT_GT(std::fabs(reports[k - 1].period - want), 0.1 * want) << what;
    EXPECT_NEAR(reports.back().period, 12000.0 / c.to, 0.01) << what;
  }
}

TEST(TuneDetector, SilenceAndNoiseNeverLock) {
  for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
    std::vector<float> white(size_t(rate * 2));
    uint32_t s = 12345;
    for (float& v : white) {
      s ^= s << 13, s ^= s >> 17, s ^= s << 5;
      v = 0.5f * (float(int32_t(s)) / 2147483648.0f);
    }
    const std::vector<std::vector<float>> inputs = {std::vector<float>(size_t(rate), 0.0f), white,
                                                    plenvor::test::pink_noise(7, size_t(rate * 2), 0.5)};
    for (size_t i = 0; i < inputs.size(); ++i) {
      Detector d;
      d.configure(rate, 60, 1200);
      for (const Report& r : analyses(d, inputs[i])) {
        ASSERT_FALSE(r.locked) << "input " << i << " at " << rate;
        if (i == 0) {
          EXPECT_EQ(r.confidence, 0.0f);
        }
      }
    }
  }
}

TEST(TuneDetector, ABadSampleCostsOnlyItsMoment) {
  Detector d;
  d.configure(48000, 90, 720);
  auto x = plenvor::test::sine(220, 48000, 48000, 0.3);
  x[20000] = NAN;
  x[20001] = INFINITY;
  const auto reports = analyses(d, x);
  for (float v : d.history) ASSERT_TRUE(std::isfinite(v));
  EXPECT_TRUE(reports.back().locked);
  EXPECT_NEAR(reports.back().period, 12000.0 / 220.0, 0.01);
}

TEST(TuneDetector, ARangeTooNarrowForAPeakIsNeverVoiced) {
  Detector d;
  d.configure(48000, 10, 40);  // lags 300 ... 258: no room for three values
  for (const Report& r : analyses(d, plenvor::test::sine(45, 48000, 48000, 0.3))) {
    EXPECT_FALSE(r.locked);
    EXPECT_EQ(r.confidence, 0.0f);
  }
}

TEST(TuneDetector, AgreesWithAubioOnSpeechWhereBothHearAPitch) {
  auto read = plenvor::host::read_wav(std::string(PLENVOR_TEST_DATA) + "/pitch_voice.wav");
  ASSERT_TRUE(read) << read.error().message;
  const plenvor::host::Audio& voice = *read;
  const auto aubio = plenvor::test::golden_rows("pitch_voice_aubio.csv");
  ASSERT_GT(aubio.size(), 300u);
  const double rate = voice.rate;
  Detector d;
  d.configure(float(rate), 60, 1200);
  const auto reports = analyses(d, voice.channels[0]);

  // Speech glides, so each estimate is compared with the other's estimate of the same stretch:
  // the middles of the two analysis windows are matched. aubio's window (1024 samples) ends one
  // hop (256) after the time it prints; ours ends at the sample that completed the analysis.
  std::vector<double> middles;
  for (const Report& r : reports) {
    const double w = r.locked && r.period > 0
                         ? std::clamp(std::trunc(1.25 * r.period), 48.0, double(d.max_lag))
                         : std::max(double(d.max_lag), 48.0);
    middles.push_back((double(r.frame) - 0.5 * w * d.decim) / rate);
  }
  std::vector<double> diffs;
  size_t aubio_voiced = 0;
  for (const auto& row : aubio) {
    const double middle = row[0] + (256.0 - 512.0) / rate, hz = row[1];
    if (!(hz >= 60.0 && hz <= 1200.0)) continue;
    ++aubio_voiced;
    const auto near = std::min_element(middles.begin(), middles.end(), [&](double a, double b) {
      return std::fabs(a - middle) < std::fabs(b - middle);
    });
    const Report& r = reports[size_t(near - middles.begin())];
    if (r.locked) diffs.push_back(std::fabs(cents(d.rate / r.period, hz)));
  }
  // Where aubio hears a pitch, ours is mostly locked too, and the two agree.
  ASSERT_GT(diffs.size(), aubio_voiced * 3 / 4) << diffs.size() << " of " << aubio_voiced;
  std::sort(diffs.begin(), diffs.end());
  const size_t within = size_t(std::lower_bound(diffs.begin(), diffs.end(), 50.0) - diffs.begin());
  EXPECT_LT(diffs[diffs.size() / 2], 10.0) << "median difference, cents";
  EXPECT_GE(double(within) / double(diffs.size()), 0.92)
      << within << " of " << diffs.size() << " within 50 cents";
}

TEST(TuneDetector, SaysHowManySamplesComeBeforeTheNextAnalysis) {
  // Through the search, the lock (shorter hops) and a return to silence, at several decimations.
  for (float rate : {8000.0f, 44100.0f, 96000.0f}) {
    Detector d;
    d.configure(rate, 90.0f, 720.0f);
    auto x = plenvor::test::sine(220.0, rate, size_t(rate * 0.4f), 0.3);
    x.resize(size_t(rate * 0.6f), 0.0f);
    size_t i = 0, analysed = 0;
    bool locked = false;
    while (i < x.size()) {
      const uint32_t quiet = d.feeds_before_analysis();
      for (uint32_t k = 0; k < quiet && i < x.size(); ++k)
        ASSERT_FALSE(d.feed(x[i++])) << rate << " at " << i;
      if (i == x.size()) break;
      ASSERT_TRUE(d.feed(x[i++])) << rate << " at " << i;
      ++analysed;
      locked = locked || d.locked;
    }
    EXPECT_TRUE(locked) << rate;
    EXPECT_GT(analysed, 100u) << rate;
  }
}

TEST(TuneDetector, LaggedCorrelationsAreTheSumsTheyStandFor) {
  std::vector<float> x(600);
  for (size_t i = 0; i < x.size(); ++i)
    x[i] = float(std::sin(0.37 * double(i)) + 0.2 * std::cos(1.9 * double(i)));
  const struct { size_t n, count; } cases[] = {{1, 1}, {7, 8}, {66, 13}, {66, 96}, {259, 258}, {48, 3}};
  for (const auto& c : cases) {
    const float* r = x.data() + 300;
    const float* lagged = x.data() + 280;  // lag k reads lagged[j - k]
    std::vector<float> out(c.count);
    lagged_dots(r, lagged, c.n, c.count, out.data());
    for (size_t k = 0; k < c.count; ++k) {
      double want = 0.0, scale = 0.0;
      for (size_t j = 0; j < c.n; ++j) {
        want += double(r[j]) * double(lagged[ptrdiff_t(j) - ptrdiff_t(k)]);
        scale += std::fabs(double(r[j]) * double(lagged[ptrdiff_t(j) - ptrdiff_t(k)]));
      }
      ASSERT_NEAR(out[k], want, 1e-6 * scale + 1e-7) << "n " << c.n << " lag " << k;
    }
  }
}

}  // namespace
