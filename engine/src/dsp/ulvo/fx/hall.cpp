/*
 * Sends a copy of the input through the reverb and blends the result with the untouched input.
 * Settings take a separate path: configure compares the first five rows with those last handed on
 * and refills the reverb's parameters only on a difference, while run reads just the sixth row,
 * the mix.
 */
#include "dsp/ulvo/fx/hall.h"

#include <algorithm>
#include <limits>

namespace plenvor::dsp::ulvo::fx {

namespace {
constexpr size_t RUN = 64;  // the longest run the rack hands a unit
}  // namespace

// The buffer holds its six names from the start, so refilling it never allocates.
Hall::Hall() { handed_.fill(std::numeric_limits<float>::quiet_NaN()); configure(std::array<float, 5>{}); }

void Hall::prepare(float sample_rate, uint32_t max_block) {
  reverb_.prepare(sample_rate, max_block);
  handed_.fill(std::numeric_limits<float>::quiet_NaN());
}

void Hall::reset() { reverb_.reset(); }

void Hall::configure(std::span<const float> p) {
  // NaN equals nothing, itself included, so the fill in prepare forces the next hand-over even for
  // unchanged rows.
  if (p.size() < handed_.size() || std::equal(handed_.begin(), handed_.end(), p.begin())) return;
  std::copy_n(p.begin(), handed_.size(), handed_.begin());
  buffer_.fill({{"size", p[0]}, {"damping", p[1]}, {"predelay_ms", p[2]}, {"low_cut", p[3]}, {"width", p[4]}, {"mix", 1.0}});
  reverb_.set_params(buffer_.map);
}

void Hall::run(std::span<const float> p, std::span<float> left, std::span<float> right, const UnitCtx& ctx) {
  if (p.size() < 6) return;
  // The stack copies hold RUN frames, so callers must split longer blocks.
  const size_t n = std::min({left.size(), right.size(), RUN});
  float wet_l[RUN], wet_r[RUN];
  std::copy_n(left.begin(), n, wet_l);
  std::copy_n(right.begin(), n, wet_r);
  reverb_.process({wet_l, n}, {wet_r, n}, ctx.process);
  const float mix = p[5];
  for (size_t k = 0; k < n; ++k) {
    left[k] = left[k] * (1.0f - mix) + wet_l[k] * mix;
    right[k] = right[k] * (1.0f - mix) + wet_r[k] * mix;
  }
}

}  // namespace plenvor::dsp::ulvo::fx
