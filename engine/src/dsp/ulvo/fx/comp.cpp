/*
 * Keeps the single-band compressor's parameters in step with the rows and sends each block to it
 * or to the multiband unit, depending on row 0. `configure` feeds the single-band compressor
 * alone; the multiband path takes its settings straight from the rows in `run`.
 */
#include "dsp/ulvo/fx/comp.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plenvor::dsp::ulvo::fx {

void Comp::prepare(float sample_rate, uint32_t max_block) {
  compressor_.prepare(sample_rate, max_block);
  ott_.set(sample_rate);
  // NaN compares unequal to itself, so the next `configure` hands its settings on whatever they
  // are.
  handed_.fill(std::numeric_limits<float>::quiet_NaN());
}

void Comp::reset() {
  compressor_.reset();
  ott_.reset();
}

void Comp::configure(std::span<const float> rows) {
  if (rows.size() < ROWS - 1) return;
  const auto settings = rows.subspan(2, handed_.size());
  if (std::equal(settings.begin(), settings.end(), handed_.begin())) return;
  std::copy(settings.begin(), settings.end(), handed_.begin());
  // The same seven names every time: after the first fill, refilling allocates nothing.
  buf_.fill({{"threshold_db", rows[2]},
             {"ratio", rows[3]},
             {"attack_ms", rows[4]},
             {"release_ms", rows[5]},
             {"makeup_db", rows[6]},
             {"knee_db", 6.0},
             {"mix", 1.0}});
  compressor_.set_params(buf_.map);
}

void Comp::run(std::span<const float> rows, std::span<float> left, std::span<float> right, const UnitCtx& ctx) {
  if (rows.size() < ROWS) return;
  // The wet copies live in fixed stack arrays, so frames past UNIT_BLOCK stay untouched.
  const size_t n = std::min({left.size(), right.size(), UNIT_BLOCK});
  const float mix = rows[7];
  if (rows[0] >= 0.5f) {
    ott_.process(left.data(), right.data(), n, rows[1], rows[4], rows[5], std::pow(10.0f, rows[6] / 20.0f), mix);
    return;
  }
  float wet_l[UNIT_BLOCK], wet_r[UNIT_BLOCK];
  std::copy_n(left.data(), n, wet_l);
  std::copy_n(right.data(), n, wet_r);
  compressor_.process({wet_l, n}, {wet_r, n}, ctx.process);
  // The compressor's own mix is pinned at 1, which leaves this the one dry/wet blend.
  for (size_t k = 0; k < n; ++k) {
    left[k] += mix * (wet_l[k] - left[k]);
    right[k] += mix * (wet_r[k] - right[k]);
  }
}

}  // namespace plenvor::dsp::ulvo::fx
