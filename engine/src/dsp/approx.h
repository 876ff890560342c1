// Inline approximations of the few transcendental functions the per-sample loops need, so that a
// hot loop makes no library call. Each is accurate to about a unit in the sixth decimal place or
// better over the range stated, far below what a listener or a meter can tell.
#pragma once

#include <bit>
#include <cstdint>

#include "dsp/lanes.h"
#include "dsp/wide.h"

namespace plenvor::dsp {

// x - floor(x): a phase in turns moved into [0, 1), for |x| < 2^31.
inline Lanes wrap_turns(Lanes x) {
  x -= __builtin_convertvector(__builtin_convertvector(x, LaneMask), Lanes);
  return x < 0.0f ? x + 1.0f : x;
}

// sin(2 pi x) for |x| < 2^31: the phase is folded into a quarter wave and a degree-11 odd
// polynomial does the rest (error below 2e-7). On any float vector type, always inlined.
template <class V>
[[gnu::always_inline]] inline V sin_any(V x) {
  using Ints = decltype(x < x);
  V r = x - __builtin_convertvector(__builtin_convertvector(x, Ints), V);  // (-1, 1)
  r = r > 0.5f ? r - 1.0f : r;
  r = r < -0.5f ? r + 1.0f : r;  // [-0.5, 0.5]
  r = r > 0.25f ? 0.5f - r : r;
  r = r < -0.25f ? -0.5f - r : r;  // [-0.25, 0.25]: sin is symmetric about the quarter points
  const V t = r * 6.2831853f, t2 = t * t;
  V p = V{} - 2.5052108e-8f;
  p = p * t2 + 2.7557319e-6f;
  p = p * t2 - 1.9841270e-4f;
  p = p * t2 + 8.3333333e-3f;
  p = p * t2 - 1.6666667e-1f;
  return t + t * t2 * p;
}
inline Lanes sin_turns(Lanes x) { return sin_any(x); }
inline float sin_turns(float x) { return sin_turns(splat(x))[0]; }

// 2^x and log2(x) below work on any float vector type: Lanes, and Wide. They are always inlined, so a function built for AVX2 runs them at its own width.

// 2^x, rounded to the nearest power of two and a degree-6 series on [-0.5, 0.5] (relative error
// below 1e-7); x is held to [-126, 126]. In two halves for callers that spread one evaluation over
// time (a long chain of dependent steps otherwise holds up everything behind it): the power of two
// k and the rest f, then the series and the scaling.
template <class V>
struct Exp2Split {
  V f;
  decltype(V{} < V{}) k;
};
template <class V>
[[gnu::always_inline]] inline Exp2Split<V> exp2_split(V x) {
  using Ints = decltype(x < x);
  const V none = {};
  x = x < -126.0f ? none - 126.0f : x;
  x = x > 126.0f ? none + 126.0f : x;
  const Ints k = __builtin_convertvector(x + (x >= 0.0f ? none + 0.5f : none - 0.5f), Ints);
  return {(x - __builtin_convertvector(k, V)) * 0.69314718f, k};
}
template <class V>
[[gnu::always_inline]] inline V exp2_joined(const Exp2Split<V>& s) {
  using Ints = decltype(V{} < V{});
  const V none = {}, f = s.f;
  V p = none + 1.3888889e-3f;
  p = p * f + 8.3333333e-3f;
  p = p * f + 4.1666667e-2f;
  p = p * f + 1.6666667e-1f;
  p = p * f + 0.5f;
  p = p * f + 1.0f;
  p = p * f + 1.0f;
  const Ints scale = (s.k + 127) << 23;
  return p * reinterpret_cast<V>(scale);
}
template <class V>
[[gnu::always_inline]] inline V exp2_any(V x) {
  return exp2_joined(exp2_split(x));
}
inline Lanes exp2_lanes(Lanes x) { return exp2_any(x); }
inline float exp2_fast(float x) { return exp2_lanes(splat(x))[0]; }

// log2(x) for positive normal x (anything smaller reads as the smallest normal number): the
// exponent from the bits, the mantissa through the atanh series (error below 1e-8).
template <class V>
[[gnu::always_inline]] inline V log2_any(V x) {
  using Ints = decltype(x < x);
  x = x > 1.17549435e-38f ? x : V{} + 1.17549435e-38f;
  const Ints bits = reinterpret_cast<Ints>(x);  // the sign bit is clear
  Ints e = (bits >> 23) - 127;
  V m = reinterpret_cast<V>((bits & 0x007fffff) | 0x3f800000);  // [1, 2)
  const Ints above = m > 1.41421356f;                           // then m / 2 in [0.7, 1)
  m = above ? m * 0.5f : m;
  e -= above;  // a true comparison is -1
  const V t = (m - 1.0f) / (m + 1.0f), t2 = t * t;
  const V s = t * (1.0f + t2 * (1.0f / 3 + t2 * (1.0f / 5 + t2 * (1.0f / 7 + t2 * (1.0f / 9)))));
  return __builtin_convertvector(e, V) + 2.8853901f * s;
}
inline Lanes log2_lanes(Lanes x) { return log2_any(x); }
inline float log2_fast(float x) { return log2_lanes(splat(x))[0]; }

// exp2_split for x <= 0 (or NaN), as tanh's exponent is: the same values without the upper bound and
// the sign test (x + 0.5 at x = 0 and x - 0.5 round to the same k).
template <class V>
[[gnu::always_inline]] inline Exp2Split<V> exp2_split_nonpositive(V x) {
  using Ints = decltype(x < x);
  x = x < -126.0f ? V{} - 126.0f : x;
  const Ints k = __builtin_convertvector(x - 0.5f, Ints);
  return {(x - __builtin_convertvector(k, V)) * 0.69314718f, k};
}

// |x| lane by lane: the sign bit cleared (what tanh below compares and scales, where -0 and +0
// give the same).
template <class V>
[[gnu::always_inline]] inline V magnitude_any(V x) {
  using Ints = decltype(x < x);
  return reinterpret_cast<V>(reinterpret_cast<Ints>(x) & 0x7fffffff);
}

// tanh(x): a series near zero, where 1 - e^(-2|x|) would lose precision, else from 2^x. In parts
// as exp2 above: the power's exponent (never positive), then tanh from x and e = 2^exponent.
template <class V>
[[gnu::always_inline]] inline V tanh_exponent(V x) {
  return magnitude_any(x) * -2.8853901f;
}
template <class V>
[[gnu::always_inline]] inline V tanh_from(V x, V e) {
  const V none = {};
  const V far = (1.0f - e) / (1.0f + e);
  const V x2 = x * x;
  V p = none + 62.0f / 2835.0f;
  p = p * x2 - 17.0f / 315.0f;
  p = p * x2 + 2.0f / 15.0f;
  p = p * x2 - 1.0f / 3.0f;
  const V near = x + x * x2 * p;
  return magnitude_any(x) < 0.25f ? near : (x < 0.0f ? -far : far);
}
template <class V>
[[gnu::always_inline]] inline V tanh_any(V x) {
  return tanh_from(x, exp2_joined(exp2_split_nonpositive(tanh_exponent(x))));
}
inline Lanes tanh_lanes(Lanes x) { return tanh_any(x); }

}  // namespace plenvor::dsp
