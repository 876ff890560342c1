/*
 * Filters each channel in place through three biquads in series, with the same coefficients on
 * both sides. `run` compares the rows with the set last designed and recomputes all six filters
 * when one differs.
 */
#include "dsp/ulvo/fx/eq3.h"

#include <algorithm>
#include <limits>

namespace plenvor::dsp::ulvo::fx {

void Eq3::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  // Forgets the last design, since the coefficients depend on the sample rate as well as on the
  // rows.
  designed_.fill(std::numeric_limits<float>::quiet_NaN());
}

void Eq3::reset() {
  for (auto& channel : sections_)
    for (Biquad& b : channel) b.reset();
}

void Eq3::run(std::span<const float> rows, std::span<float> left, std::span<float> right, const UnitCtx& /*ctx*/) {
  if (rows.size() < ROWS) return;
  const size_t n = std::min(left.size(), right.size());
  // NaN never equals itself, so the first call after prepare always designs.
  if (!std::equal(designed_.begin(), designed_.end(), rows.begin())) {
    std::copy_n(rows.begin(), ROWS, designed_.begin());
    for (auto& ch : sections_) {
      ch[0].set(FilterKind::LowShelf, sample_rate_, rows[0], 0.707f, rows[1]);
      // The bell's rows hold gain before Q, while `set` takes Q before gain, hence row 4 ahead of
      // row 3.
      ch[1].set(FilterKind::Peak, sample_rate_, rows[2], rows[4], rows[3]);
      ch[2].set(FilterKind::HighShelf, sample_rate_, rows[5], 0.707f, rows[6]);
    }
  }
  float* io[2] = {left.data(), right.data()};
  for (size_t c = 0; c < 2; ++c) {
    auto& s = sections_[c];
    for (size_t k = 0; k < n; ++k) io[c][k] = s[2].tick(s[1].tick(s[0].tick(io[c][k])));
    for (Biquad& b : s) b.recover();
  }
}

}  // namespace plenvor::dsp::ulvo::fx
