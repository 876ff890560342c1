/*
 * Takes each slice's peak, smooths it into envelope_, turns that into a cutoff and filters the
 * slice in place. envelope_ carries the level from call to call until reset.
 */
#include "dsp/ulvo/fx/wah.h"

#include <algorithm>
#include <cmath>

#include "dsp/biquad.h"
#include "dsp/envelope.h"

namespace plenvor::dsp::ulvo::fx {

void Wah::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  filter_.prepare(sample_rate);
}

void Wah::reset() {
  filter_.reset();
  envelope_ = 0.0f;
}

void Wah::run(std::span<const float> p, std::span<float> left, std::span<float> right, const UnitCtx& /*ctx*/) {
  if (p.size() < 8) return;
  const size_t n = std::min(left.size(), right.size());
  float peak = 0.0f;
  for (size_t k = 0; k < n; ++k) peak = std::max({peak, std::fabs(left[k]), std::fabs(right[k])});
  // Scaling by the slice's length keeps the speed in ms the same however the audio is cut: 64
  // frames at 48 kHz count as 1.33 ms.
  const float block_ms = static_cast<float>(left.size()) * 1000.0f / sample_rate_;
  const float tau = peak > envelope_ ? 3.0f : std::max(p[6], 5.0f);
  envelope_ = recovered(envelope_ + (peak - envelope_) * (1.0f - std::exp(-block_ms / tau)));
  // At sensitivity 0.5 the factor is 7.5, so an envelope of about 0.133 already gives the full
  // sweep; the cap stops it there.
  float amount = std::sqrt(std::min((14.0f * p[2] + 0.5f) * envelope_, 1.0f));
  if (p[4] > 0.5f) amount = 1.0f - amount;
  cutoff_ = p[0] * std::exp2(p[1] * amount);
  const filter::Settings s{p[5] > 0.5f ? filter::LP12 : filter::BP, cutoff_, p[3], 0.0f, 0.0f, p[7]};
  filter_.process(s, left.data(), right.data(), n);
  // A bad sample leaves the filter's states not finite: start it again, so it costs one call only.
  if (n > 0 && !(is_finite(left[n - 1]) && is_finite(right[n - 1]))) filter_.reset();
}

void Wah::meters(std::span<float, 8> out) const {
  out[0] = cutoff_;
  out[1] = envelope_;
}

}  // namespace plenvor::dsp::ulvo::fx
