// The EQ graph's band curves kept from one frame to the next. The curves of bands that did not
// change since the frame before (most of them, while a live gain moves or the spectrum plays) are
// copied rather than evaluated again.
#pragma once

#include <span>
#include <vector>

#include "dsp/eq/display.h"

namespace plenvor::panels::fx {

struct EqCurveMemo {
  std::vector<dsp::eq::CurveAsk> asks;
  double sample_rate = 0.0;
  std::vector<double> freqs;
  std::vector<double> db;  // curve after curve, as dsp::eq::curves_db gives them
};

// The curves of `asks` at `freqs`, as dsp::eq::curves_db gives them: those asked the frame before
// at the same rate and frequencies are taken from the memo, the others evaluated. The memo then
// holds this frame's.
const std::vector<double>& remembered_curves(EqCurveMemo& memo, std::span<const dsp::eq::CurveAsk> asks,
                                             double sample_rate, std::span<const double> freqs);

}  // namespace plenvor::panels::fx
