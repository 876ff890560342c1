// The history traces of the FET and opto compressors: each period's value is the largest of its
// frames, however the blocks fall against the periods.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "dsp/classic/fet.h"
#include "dsp/classic/opto.h"
#include "dsp/level.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::Processor;
using namespace plenvor::test;

constexpr float SR = 48000.0f;
constexpr size_t PERIOD = 400;  // 48000 / 120 values a second

// The largest of each whole period of per-frame values.
std::vector<float> period_peaks(const std::vector<float>& per_frame) {
  std::vector<float> peaks;
  // A last period that is not complete is left out, as the traces only get a value once all 400
  // frames are in.
  for (size_t at = 0; at + PERIOD <= per_frame.size(); at += PERIOD)
    peaks.push_back(*std::max_element(per_frame.begin() + at, per_frame.begin() + at + PERIOD));
  return peaks;
}

// The louder channel counts in each frame. The gain is applied in float because the results are
// later compared exactly, so the rounding has to match the processor's.
std::vector<float> frame_peaks(const Stereo& s, float gain) {
  std::vector<float> peaks(s.size());
  for (size_t i = 0; i < s.size(); ++i)
    peaks[i] = std::max(std::fabs(s.left[i] * gain), std::fabs(s.right[i] * gain));
  return peaks;
}

// Callers ask for as many values as were written, so this is the whole history, oldest first, in
// the order of period_peaks.
std::vector<float> ring(const Processor& p, size_t trace, size_t count) {
  std::vector<float> values(count);
  p.tap()->ring(trace).latest(values);
  return values;
}

TEST(ClassicTraces, EachPeriodHoldsTheLargestOfItsFrames) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<Processor>()> make;
    ParamMap params;
    float input_gain;  // what the input trace sees of the input
    size_t input_trace, output_trace;
  };
  // The FET's input trace is taken after its input gain, so 6 dB scales the expected peaks by
  // about 2; the opto's sees the input as it is.
  const Case cases[] = {
      {"fet",
       [] { return std::make_unique<plenvor::dsp::classic::Fet>(); },
       {{"input_db", 6.0}},
       plenvor::dsp::db_to_linear(6.0f),
       plenvor::dsp::classic::Fet::TRACE_INPUT,
       plenvor::dsp::classic::Fet::TRACE_OUTPUT},
      {"opto",
       [] { return std::make_unique<plenvor::dsp::classic::Opto>(); },
       {{"peak_reduction", 0.7}},
       1.0f,
       plenvor::dsp::classic::Opto::TRACE_INPUT,
       plenvor::dsp::classic::Opto::TRACE_OUTPUT},
  };
  const size_t frames = 40 * PERIOD;
  Stereo in{pink_noise(3, frames, 0.5), pink_noise(4, frames, 0.3)};
  // The left level changes every 1500 frames, out of step with the periods: the first jump falls
  // 300 frames into the fourth one.
  for (size_t i = 0; i < frames; ++i) in.left[i] *= (i / 1500) % 2 ? 1.0f : 0.05f;  // bursts
  for (const Case& c : cases)
    for (size_t block : {1, 64, 173, 400, 1024}) {
      // A new processor for each block size starts its periods at frame 0. With blocks of 173 the
      // first period ends 54 frames into the third block; a block of 1024 holds two whole periods
      // and 224 frames of the next.
      auto p = c.make();
      p->prepare(SR, 1024);
      p->set_params(c.params);
      Stereo out = in;
      run(*p, out, SR, block);
      const std::vector<float> want_in = period_peaks(frame_peaks(in, c.input_gain));
      const std::vector<float> want_out = period_peaks(frame_peaks(out, 1.0f));
      // Exactly 40 values, one a period: a block edge may neither add a value nor swallow one.
      EXPECT_EQ(p->tap()->ring(c.input_trace).written(), want_in.size()) << c.name << ", blocks of " << block;
      EXPECT_EQ(ring(*p, c.input_trace, want_in.size()), want_in) << c.name << ", blocks of " << block;
      EXPECT_EQ(ring(*p, c.output_trace, want_out.size()), want_out) << c.name << ", blocks of " << block;
    }
}

}  // namespace
