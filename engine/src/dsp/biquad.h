// One second-order filter section, designed with the Audio EQ Cookbook formulas and run in
// transposed direct form II, all in 32-bit floats.
#pragma once

#include <cstdint>

namespace plenvor::dsp {

// x - x is 0 for every finite x and NaN for an infinity or a NaN: a finiteness test of two
// instructions that needs no library call.
inline bool is_finite(float x) { return x - x == 0.0f; }

// The numbers are what callers store and pass; any value above 5 designs a band-pass.
enum class FilterKind : uint8_t {
  LowPass = 0,
  HighPass = 1,
  Peak = 2,
  LowShelf = 3,
  HighShelf = 4,
  BandPass = 5,
};

struct Biquad {
  // Coefficients already divided by a0. A default section passes its input unchanged;
  // Biquad{0, 0, 0, 0, 0} outputs silence until designed.
  float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
  float s1 = 0.0f, s2 = 0.0f;

  // Recomputes the coefficients and keeps the running state, so a section can be redesigned
  // while it runs without a click. The frequency is clamped to [10 Hz, 0.49 x sample rate]
  // and Q to at least 0.05 (NaN counts as 0.05); gain matters only to Peak and the shelves.
  void set(FilterKind kind, float sample_rate, float freq_hz, float q, float gain_db);

  float tick(float x) {
    float y = b0 * x + s1;
    s1 = b1 * x - a1 * y + s2;
    s2 = b2 * x - a2 * y;
    return y;
  }

  void reset() { s1 = s2 = 0.0f; }

  // Clears the running state once it stops being finite (a NaN or infinite input, or an overflow
  // near the float limit), so the section recovers at once instead of carrying the fault forever.
  // Owners call it once per run of frames, not per sample; a finite state is left untouched.
  void recover() {
    if (!(is_finite(s1) && is_finite(s2))) reset();
  }
};

}  // namespace plenvor::dsp
