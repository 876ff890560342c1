// The small vocabulary the wavetable generators and recipes write spectra in (all in 32-bit floats).
// A partial is added only when its harmonic has a bin.
#pragma once

#include <cmath>
#include <cstddef>
#include <span>

#include "dsp/ulvo/tables.h"

namespace plenvor::dsp::ulvo::partials {

using tables::Bin;

inline constexpr float PI = 3.14159265358979f;
inline constexpr float TWO_PI = 6.28318530717959f;
inline constexpr size_t TOP = tables::MAX_HARMONIC;  // "for k" runs over 1 to 1023

// A sine partial a sin(k t).
inline void sine(std::span<Bin> b, size_t k, float a) {
  if (k < b.size()) b[k] += Bin(0.0f, -a);
}

// a sin(k t + phi).
inline void phased(std::span<Bin> b, size_t k, float a, float phi) {
  if (k < b.size()) b[k] += Bin(a * std::sin(phi), -a * std::cos(phi));
}

// a cos(k t - phi).
inline void cosine(std::span<Bin> b, size_t k, float a, float phi) {
  if (k < b.size()) b[k] += Bin(a * std::cos(phi), -a * std::sin(phi));
}

// A resonance bump of centre f and width w.
inline float bump(float x, float f, float w) {
  const float d = (x - f) / w;
  return 1.0f / (d * d + 1.0f);
}

inline float clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

inline float frac(float x) { return x - std::floor(x); }

// The triangle folder.
inline float fold(float u) {
  float v = std::fmod(u, 4.0f);
  if (v < 0.0f) v += 4.0f;
  return v < 2.0f ? v - 1.0f : 3.0f - v;
}

// x = sin(x) for each value (radians), four at a time: the same as std::sin to a few units in the
// last place, without a library call per value.
void sines(std::span<float> x);

// Time t of sample n of a 16,384-sample cycle.
inline float long_t(size_t n) { return static_cast<float>(n) / static_cast<float>(tables::LONG_CYCLE); }

// Formants of `VOWELS` rows a and b, the fraction f of the way from a to b.
inline std::array<float, 3> formants(size_t a, size_t b, float f) {
  std::array<float, 3> out{};
  for (size_t n = 0; n < 3; ++n)
    out[n] = tables::VOWELS[a][n] + f * (tables::VOWELS[b][n] - tables::VOWELS[a][n]);
  return out;
}

}  // namespace plenvor::dsp::ulvo::partials
