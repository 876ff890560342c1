#include <gtest/gtest.h>

#include <vector>

#include "dsp/eq/display.h"
#include "fx/eq/curve_memo.h"

namespace plenvor::panels::fx {
namespace {

using dsp::eq::BandType;
using dsp::eq::CurveAsk;

CurveAsk ask(BandType::Kind kind, double freq, double gain, double q = 1.0, double slope = 24) {
  CurveAsk a;
  a.cfg.type.kind = kind, a.cfg.freq = freq, a.cfg.gain = gain, a.cfg.q = q, a.cfg.slope = slope, a.cfg.on = true;
  a.gain_db = gain;
  return a;
}

// Frame after frame the kept curves are the curves evaluated afresh: with curves asked again, in
// another order, with one gain moved, with a curve dropped, at another rate and over other columns.
TEST(EqCurveMemo, GivesWhatEvaluatingAfreshGives) {
  const std::vector<double> columns{20, 100, 440, 1000, 5000, 19000};
  const std::vector<double> other_columns{30, 300, 3000};
  const CurveAsk bell = ask(BandType::BELL, 1000, 6), shelf = ask(BandType::LOW_SHELF, 120, -4),
                 cut = ask(BandType::HIGH_CUT, 8000, 0, 0.7071, 96), moved = ask(BandType::BELL, 1000, 5.5);
  struct Frame {
    std::vector<CurveAsk> asks;
    double rate;
    const std::vector<double>* freqs;
  };
  const Frame frames[] = {
      {{bell, shelf, cut}, 48000, &columns},  {{cut, bell, shelf}, 48000, &columns},
      {{moved, shelf, cut}, 48000, &columns}, {{shelf}, 48000, &columns},
      {{shelf, bell}, 44100, &columns},       {{shelf, bell}, 44100, &other_columns},
  };
  EqCurveMemo memo;
  for (const Frame& f : frames) {
    const std::vector<double> kept = remembered_curves(memo, f.asks, f.rate, *f.freqs);
    EXPECT_EQ(kept, dsp::eq::curves_db(f.asks, f.rate, *f.freqs)) << f.asks.size() << " at " << f.rate;
  }
}

}  // namespace
}  // namespace plenvor::panels::fx
