/*
 * Converts levels between amplitude and decibels, four lanes per call or over whole runs. The run
 * forms hand the entire run to the fused kernels when `fused_available` says so, else loop over
 * the four-lane forms. The last two functions scan their input first and go through the run forms,
 * in full or for a single group.
 */
#include "dsp/level.h"

#include "dsp/crossover.h"  // kernels::fused_available

#include <xmmintrin.h>

// glibc's vector math library: four-lane log2f and exp10f for the SSE2 calling convention.
extern "C" __m128 _ZGVbN4v_log2f(__m128);
extern "C" __m128 _ZGVbN4v_exp10f(__m128);

namespace plenvor::dsp {

Lanes linear_to_db(Lanes x) {
  const Lanes floor = {1e-9f, 1e-9f, 1e-9f, 1e-9f};
  const Lanes clamped = x > floor ? x : floor;  // NaN lanes read as the floor
  return 6.0205999f * reinterpret_cast<Lanes>(_ZGVbN4v_log2f(reinterpret_cast<__m128>(clamped)));
}

Lanes db_to_linear(Lanes db) {
  return reinterpret_cast<Lanes>(_ZGVbN4v_exp10f(reinterpret_cast<__m128>(db / 20.0f)));
}

void linear_to_db_run(const float* in, float* out, size_t n) {
  if (kernels::fused_available) return kernels::linear_to_db_run_fused(in, out, n);
  for (size_t k = 0; k < n; k += 4) store_lanes(out + k, linear_to_db(load_lanes(in + k)));
}

void db_to_linear_run(const float* in, float* out, size_t n) {
  if (kernels::fused_available) return kernels::db_to_linear_run_fused(in, out, n);
  for (size_t k = 0; k < n; k += 4) store_lanes(out + k, db_to_linear(load_lanes(in + k)));
}

bool levels_db_if_loud(const float* levels, float* db, size_t n, float quiet) {
  bool loud = false;
  // One lane at or above `quiet`, or a NaN, makes the whole run loud; otherwise `db` is left
  // unwritten.
  for (size_t k = 0; k < n; k += 4) loud |= !all_below(load_lanes(levels + k), quiet);
  if (loud) linear_to_db_run(levels, db, n);
  return loud;
}

void gains_of_reductions(const float* reductions, float* gains, size_t n) {
  bool reducing = false;
  for (size_t k = 0; k < n; k += 4) reducing |= !all_zero(load_lanes(reductions + k));
  if (!reducing) {
    // The gain of no reduction, as the powers give it (exactly 1).
    float unity[4] = {-0.0f, -0.0f, -0.0f, -0.0f};
    db_to_linear_run(unity, unity, 4);
    for (size_t k = 0; k < n; ++k) gains[k] = unity[0];
    return;
  }
  // The powers then work in place on `gains`: a reduction of 20 dB becomes -20, then 0.1.
  for (size_t k = 0; k < n; ++k) gains[k] = -reductions[k];
  db_to_linear_run(gains, gains, n);
}

}  // namespace plenvor::dsp
