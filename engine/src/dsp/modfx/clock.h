// The oscillator phase shared by the modulation effects: free-running at a rate in Hz, or locked to
// the song at a cycle length in beats; and the label the panels show for a beat length.
#pragma once

#include <cstdint>
#include <string>

#include "dsp/processor.h"

namespace plenvor::dsp::modfx {

struct ClockBlock {
  double start = 0.0;  // phase of the block's first sample, cycles in [0, 1)
  double step = 0.0;   // cycles per sample
  float rate_hz = 0.0f;

  // The phase of sample i, in cycles (not wrapped).
  float at(size_t i) const { return static_cast<float>(start + step * static_cast<double>(i)); }
};

struct Clock {
  double phase = 0.0;      // at the end of the last block
  double beat = 0.0;       // song position kept while the transport stops
  double anchor = 0.0;     // free mode: the phase at the last rate change...
  uint64_t since = 0;      // ... and the samples since then, so the phase never drifts
  double free_step = 0.0;  // free mode's last increment; 0 while synced

  // Advances over a block of `frames`: synced when `beats` > 0, else free at `free_hz`.
  ClockBlock block(const ProcessCtx& ctx, size_t frames, float sample_rate, float free_hz, float beats);
};

// "1/16", "1/8 T", "1 bar"... for a beat length, else the number with two decimals and " beats".
std::string note_name(double beats);

}  // namespace plenvor::dsp::modfx
