/*
 * Tests each host sample's magnitude against the normal finite range and clamps what passes, four
 * at a time and then singly for the last zero to three. Where the fused kernel is available it
 * takes the whole call instead.
 */
#include "dsp/denormals.h"

#include "dsp/crossover.h"  // kernels::fused_available

namespace plenvor::dsp {

namespace {
constexpr float SMALLEST_NORMAL = 1.17549435e-38f, LARGEST_FINITE = 3.40282347e38f;
}  // namespace

bool copy_host_input(const float* src, float* dst, size_t n) {
  if (kernels::fused_available) return kernels::copy_host_input_fused(src, dst, n);
  const Lanes limit = splat(INPUT_LIMIT), floor = splat(-INPUT_LIMIT);
  LaneMask kept = {};  // a sample kept is one that is not 0
  size_t k = 0;
  for (; k + 4 <= n; k += 4) {
    const Lanes x = load_lanes(src + k), a = abs_lanes(x);
    const LaneMask keep = (a >= SMALLEST_NORMAL) & (a <= LARGEST_FINITE);  // NaN fails both
    // Clamping alone would turn infinity into 1000; the mask on the next line clears it to 0,
    // while a finite 1e30 stays at 1000.
    const Lanes held = x > limit ? limit : (x < floor ? floor : x);
    store_lanes(dst + k, reinterpret_cast<Lanes>(reinterpret_cast<LaneMask>(held) & keep));
    kept |= keep;
  }
  bool heard = (kept[0] | kept[1] | kept[2] | kept[3]) != 0;
  for (; k < n; ++k) {
    const float x = src[k], a = x < 0.0f ? -x : x;
    const bool keep = a >= SMALLEST_NORMAL && a <= LARGEST_FINITE;
    dst[k] = keep ? (x > INPUT_LIMIT ? INPUT_LIMIT : (x < -INPUT_LIMIT ? -INPUT_LIMIT : x)) : 0.0f;
    heard |= keep;
  }
  return heard;
}

}  // namespace plenvor::dsp
