#include "dsp/biquad_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/golden.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::Biquad;
using plenvor::dsp::biquad_run_pair;
using plenvor::dsp::BiquadRun;
using plenvor::dsp::FilterKind;

Biquad designed(FilterKind kind, float rate, float freq, float q, float gain_db) {
  Biquad s;
  s.set(kind, rate, freq, q, gain_db);
  return s;
}

// Both channels through the section in runs of the given lengths, over and over; `redesigned`
// takes over from frame `redesign_at` on.
void run_in_runs(const Biquad& section, const Biquad& redesigned, size_t redesign_at, std::vector<float>& l,
                 std::vector<float>& r, const std::vector<size_t>& runs) {
  BiquadRun left, right;
  for (size_t at = 0, k = 0; at < l.size(); ++k) {
    const Biquad& now = at < redesign_at ? section : redesigned;
    left.take(now);
    right.take(now);
    size_t n = std::min(runs[k % runs.size()], l.size() - at);
    if (at < redesign_at && redesign_at < at + n) n = redesign_at - at;
    biquad_run_pair(left, right, l.data() + at, r.data() + at, n);
    at += n;
  }
}

// scipy.signal.lfilter's outputs of cookbook sections, however the frames are cut into runs.
TEST(BiquadRun, MatchesLfilterInAnyRuns) {
  auto rows = plenvor::test::golden_rows("biquad_lfilter.csv");
  ASSERT_EQ(rows.size(), 13u);
  const auto& input = rows[0];
  for (const std::vector<size_t>& runs : std::vector<std::vector<size_t>>{{1}, {4}, {3, 8, 1, 6}, {64}}) {
    for (size_t r = 1; r < rows.size(); ++r) {
      const auto& row = rows[r];
      const Biquad s = designed(static_cast<FilterKind>(row[0]), float(row[1]), float(row[2]), float(row[3]),
                                float(row[4]));
      std::vector<float> l(input.begin(), input.end()), reversed(l.rbegin(), l.rend());
      run_in_runs(s, s, l.size(), l, reversed, runs);
      double worst = 0.0;
      for (size_t i = 0; i < input.size(); ++i) worst = std::max(worst, std::abs(double(l[i]) - row[5 + i]));
      EXPECT_LE(worst, 2e-5) << "row " << r << ", first run " << runs[0];
    }
  }
}

// Long noise through sections whose poles sit close to z = 1 (a 20 Hz high-pass), sharp ones and
// a redesign mid-stream that keeps the running state, against the plain frame-by-frame recursion
// in double: within float rounding of it on both channels however the runs are cut, and never
// further from it than Biquad::tick (float) is.
TEST(BiquadRun, FollowsThePlainRecursionInAnyRuns) {
  constexpr float RATE = 48000.0f;
  const std::vector<Biquad> sections = {
      designed(FilterKind::HighPass, RATE, 20.0f, 0.707f, 0.0f),
      designed(FilterKind::HighPass, RATE, 1000.0f, 0.707f, 0.0f),
      designed(FilterKind::LowPass, RATE, 19000.0f, 0.707f, 0.0f),
      designed(FilterKind::Peak, 44100.0f, 3000.0f, 8.0f, 12.0f),
      designed(FilterKind::LowShelf, 96000.0f, 80.0f, 0.7f, -9.0f),
  };
  const size_t frames = 40000, redesign_at = 17003;
  const std::vector<float> noise[2] = {plenvor::test::pink_noise(3, frames, 0.5),
                                       plenvor::test::pink_noise(4, frames, 0.5)};
  for (size_t k = 0; k < sections.size(); ++k) {
    const Biquad& first = sections[k];
    const Biquad& next = sections[(k + 1) % sections.size()];
    std::vector<double> exact[2];
    double tick_error = 0.0, peak = 0.0;
    for (int c = 0; c < 2; ++c) {
      double s1 = 0.0, s2 = 0.0;
      Biquad tick = first;
      for (size_t i = 0; i < frames; ++i) {
        const Biquad& d = i < redesign_at ? first : next;
        if (i == redesign_at) tick.b0 = d.b0, tick.b1 = d.b1, tick.b2 = d.b2, tick.a1 = d.a1, tick.a2 = d.a2;
        const double x = noise[c][i], y = d.b0 * x + s1;
        s1 = d.b1 * x - d.a1 * y + s2;
        s2 = d.b2 * x - d.a2 * y;
        exact[c].push_back(y);
        peak = std::max(peak, std::abs(y));
        tick_error = std::max(tick_error, std::abs(double(tick.tick(noise[c][i])) - y));
      }
    }
    for (const std::vector<size_t>& runs : std::vector<std::vector<size_t>>{{1}, {61}, {5, 64, 2, 7}}) {
      std::vector<float> l = noise[0], r = noise[1];
      run_in_runs(first, next, redesign_at, l, r, runs);
      double worst = 0.0;
      for (size_t i = 0; i < frames; ++i)
        worst = std::max({worst, std::abs(l[i] - exact[0][i]), std::abs(r[i] - exact[1][i])});
      EXPECT_GT(peak, 0.01) << k;
      EXPECT_LE(worst, 2e-7 * peak) << "section " << k << ", first run " << runs[0];
      EXPECT_LE(worst, std::max(tick_error, 2e-7 * peak)) << "section " << k << ", first run " << runs[0];
    }
  }
}

}  // namespace
