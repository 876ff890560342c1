#include "dsp/ulvo/fx/rack_filter.h"

#include <algorithm>

#include "dsp/biquad.h"

namespace plenvor::dsp::ulvo::fx {

filter::Settings rack_filter_settings(std::span<const float> rows) {
  constexpr filter::Type TYPES[4] = {filter::LP12, filter::HP12, filter::BP, filter::NOTCH};
  const size_t type = rows[0] > 0.0f ? std::min(static_cast<size_t>(std::min(rows[0], 3.0f)), size_t{3}) : 0;
  filter::Settings s;
  s.type = TYPES[type];
  s.cutoff = rows[1];
  s.resonance = rows[2];
  s.drive = 0.0f;
  s.morph = 0.0f;
  s.mix = rows[3];
  return s;
}

void RackFilter::run(std::span<const float> rows, std::span<float> left, std::span<float> right,
                     const UnitCtx& /*ctx*/) {
  if (rows.size() < ROWS) return;
  const size_t n = std::min(left.size(), right.size());
  filter_.process(rack_filter_settings(rows), left.data(), right.data(), n);
  // The filter keeps a fault from its input for good: start it afresh on the next call.
  if (n > 0 && !is_finite(left[n - 1] + right[n - 1])) filter_.reset();
}

}  // namespace plenvor::dsp::ulvo::fx
