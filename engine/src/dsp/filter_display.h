// The magnitude response of a list of filter sections for display: the sections are designed as
// the processors design them, and their summed response in dB is answered at given frequencies.
// Editors draw their curves from this instead of building filter sections of their own.
#pragma once

#include <span>
#include <vector>

#include "dsp/biquad.h"

namespace plenvor::dsp {

struct SectionSpec {
  FilterKind kind;
  float freq_hz, q, gain_db;
};

// One value per frequency: the sum over the sections of 10 log10(|N|^2 / max(|D|^2, 1e-20)), each
// term floored at 1e-20; 0 dB for an empty list. A frequency is evaluated as given (callers cap
// it at 0.49 x the sample rate where they want to).
std::vector<float> sections_db(std::span<const SectionSpec> sections, float sample_rate,
                               std::span<const double> freqs_hz);

}  // namespace plenvor::dsp
