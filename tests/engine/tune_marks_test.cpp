// The pitch-mark tracker on a recorded tone: where a new list starts, how far it walks back over
// the look-ahead, how marks follow the cycles, and where a lookup lands beyond the marks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/tune/marks.h"

namespace {

using plenvor::dsp::tune::Detector;
using plenvor::dsp::tune::MarkTracker;
using plenvor::dsp::tune::RingView;

constexpr uint64_t SIZE = 16384;
constexpr uint64_t START = 4 * SIZE;  // positions as the vocal tune numbers them after a reset

// A ring holding `seconds` of a 200 Hz tone (period 240 samples at 48 kHz) with a second
// harmonic, written from position START on; `t` is the newest position.
struct Recording {
  std::vector<float> ring = std::vector<float>(SIZE, 0.0f);
  uint64_t t = START;
  RingView view() const { return {ring.data(), SIZE - 1}; }
  void record(size_t frames, double hz = 200.0) {
    for (size_t i = 0; i < frames; ++i, ++t) {
      const double x = 2.0 * M_PI * hz * double(t - START) / 48000.0;
      ring[t & (SIZE - 1)] = float(0.3 * std::sin(x) + 0.2 * std::sin(2.0 * x + 0.5));
    }
    --t;
  }
};

// The position of the loudest sample of the cycle ending at `t`.
uint64_t loudest(const Recording& r, uint64_t t, uint64_t period) {
  uint64_t best = t - period;
  for (uint64_t p = best; p <= t; ++p)
    if (r.ring[p & (SIZE - 1)] > r.ring[best & (SIZE - 1)]) best = p;
  return best;
}

TEST(TuneMarks, LiveModeStartsAtTheLoudestSampleOfTheLastPeriod) {
  Recording r;
  r.record(4800);
  MarkTracker m;
  m.seed(240.0f, r.view(), r.t, 0);
  ASSERT_EQ(m.count, 1u);
  EXPECT_EQ(m.positions[0], double(loudest(r, r.t, 240)));
  EXPECT_EQ(m.last_mark, m.positions[0]);
  EXPECT_TRUE(m.tracking);
  EXPECT_EQ(m.predicted, 240.0f);
  // The next search waits for the next cycle and the search margin: 240 + ceil(19.2) + 3.
  EXPECT_EQ(m.next_search, uint64_t(m.last_mark) + 240 + 20 + 3);
}

TEST(TuneMarks, MixModeWalksBackOverTheLookAhead) {
  Recording r;
  r.record(4800);
  MarkTracker m;
  m.seed(240.0f, r.view(), r.t, 768);  // min(ceil(768 / 240) + 2, 24) = 6 steps back
  ASSERT_EQ(m.count, 7u);
  for (size_t k = 1; k < 7; ++k) {
    EXPECT_NEAR(m.positions[k] - m.positions[k - 1], 240.0, 0.05) << k;
    EXPECT_NEAR(m.periods[k], 240.0f, 0.05f) << k;
  }
  EXPECT_EQ(m.periods[0], m.periods[1]);
  EXPECT_EQ(m.positions[6], m.last_mark);

  // Where the cycles stop resembling each other (silence before the tone), the walk stops early.
  Recording short_tone;
  short_tone.t = START + 1000;
  short_tone.record(600);
  MarkTracker n;
  n.seed(240.0f, short_tone.view(), short_tone.t, 768);
  EXPECT_LT(n.count, 4u);
  EXPECT_GE(n.count, 1u);
}

TEST(TuneMarks, MarksFollowTheCyclesOnePeriodAhead) {
  Recording r;
  r.record(4800);
  MarkTracker m;
  m.seed(240.0f, r.view(), r.t, 0);
  const double anchor = m.last_mark;
  Detector locked;  // no analyses reported: only the mark search runs
  for (int i = 0; i < 4800; ++i) {
    ++r.t;
    r.record(1);
    m.step(locked, false, r.view(), r.t, 0);
    // A forward search never looks beyond the newest sample.
    ASSERT_LE(m.last_mark, double(r.t));
  }
  ASSERT_GT(m.count, 15u);
  EXPECT_TRUE(m.tracking);
  EXPECT_NEAR(m.last_mark - anchor, 240.0 * double(m.count - 1), 0.5);
  EXPECT_NEAR(m.predicted, 240.0f, 0.05f);

  // Silence: weak marks are bridged twice with the predicted period, the third ends tracking.
  size_t weak_marks = 0;
  const uint64_t before = m.count;
  for (int i = 0; i < 4800 && m.tracking; ++i) {
    ++r.t;
    r.ring[r.t & (SIZE - 1)] = 0.0f;
    m.step(locked, false, r.view(), r.t, 0);
    weak_marks = m.low_confidence;
  }
  EXPECT_FALSE(m.tracking);
  EXPECT_EQ(weak_marks, 3u);
  EXPECT_LE(m.count - before, 3u);
}

TEST(TuneMarks, ADistantDetectorPeriodReseedsOnlyOnTheFourthReportInARow) {
  Recording r;
  r.record(4800);
  MarkTracker m;
  m.seed(240.0f, r.view(), r.t, 0);
  Detector d;
  d.locked = true;
  d.decim = 4;
  const auto report = [&](float input_period) {
    d.period = input_period / 4.0f;
    m.step(d, true, r.view(), r.t, 0);
  };
  for (float p : {120.0f, 120.0f, 120.0f, 230.0f, 120.0f, 120.0f, 120.0f}) {  // one near report resets
    report(p);
    EXPECT_EQ(m.predicted, 240.0f) << m.jumps;
  }
  report(120.0f);
  EXPECT_EQ(m.predicted, 120.0f);
  EXPECT_EQ(m.jumps, 0);
  EXPECT_EQ(m.count, 1u);
  // A detector that lets go ends tracking.
  d.locked = false;
  m.step(d, true, r.view(), r.t, 0);
  EXPECT_FALSE(m.tracking);
}

TEST(TuneMarks, ALookupExtrapolatesByWholePeriods) {
  MarkTracker m;
  EXPECT_EQ(m.lookup(1234.5).mark, 1234.5);  // no marks: the position itself
  EXPECT_EQ(m.lookup(1234.5).period, 100.0f);
  Recording r;
  r.record(4800);
  m.seed(240.0f, r.view(), r.t, 768);
  const double last = m.last_mark, oldest = m.positions[0];
  const struct {
    double q, mark;
    float period;
  } cases[] = {
      {last + 100.0, last, m.last_period},                 // within a period of the last mark
      {last + 490.0, last + 480.0, 240.0f},                // two whole periods on
      {last + 240.0 * 40.0, last + 240.0 * 12.0, 240.0f},  // at most twelve
      {m.positions[3] + 1.0, m.positions[3], m.periods[3]},
      {oldest - 250.0, oldest - 2.0 * double(m.periods[0]), m.periods[0]},  // back by whole periods
  };
  for (const auto& c : cases) {
    const auto at = m.lookup(c.q);
    EXPECT_NEAR(at.mark, c.mark, 1e-6) << c.q - last;
    EXPECT_EQ(at.period, c.period) << c.q - last;
  }
}

TEST(TuneMarks, AForwardSearchWaitsForTheNextCycle) {
  Recording r;
  r.record(4800);
  MarkTracker m;
  const int64_t mark = int64_t(r.t) - 200;  // the next cycle is not complete yet
  EXPECT_FALSE(m.period_at(mark, +1, 240.0f, r.view(), r.t).has_value());
  const auto back = m.period_at(mark, -1, 240.0f, r.view(), r.t);
  ASSERT_TRUE(back.has_value());
  EXPECT_NEAR(back->offset, 240.0f, 0.05f);
  EXPECT_GT(back->value, 0.99f);
  const auto ahead = m.period_at(mark - 400, +1, 240.0f, r.view(), r.t);
  ASSERT_TRUE(ahead.has_value());
  EXPECT_NEAR(ahead->offset, 240.0f, 0.05f);
}

TEST(TuneMarks, SearchesBothWaysFindThePeriodAtEveryStride) {
  // Periods short enough to compare every sample, and long enough to compare every 2nd, 3rd or
  // 7th; the guess 3 % off.
  for (double hz : {480.0, 200.0, 137.0, 60.0}) {
    Recording r;
    r.record(9600, hz);
    MarkTracker m;
    const double period = 48000.0 / hz;
    const float guess = float(1.03 * period);
    const int64_t mark = int64_t(r.t) - int64_t(4 * period);
    for (int direction : {+1, -1}) {
      const auto found = m.period_at(mark, direction, guess, r.view(), r.t);
      ASSERT_TRUE(found.has_value()) << hz << " Hz, direction " << direction;
      EXPECT_NEAR(found->offset, period, 0.1) << hz << " Hz, direction " << direction;
      EXPECT_GT(found->value, 0.99f) << hz << " Hz, direction " << direction;
    }
  }
}

}  // namespace
