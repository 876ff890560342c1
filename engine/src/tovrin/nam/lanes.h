// The activations on several values side by side: V is a GCC vector of floats (or a plain float),
// and every lane goes through exactly the IEEE operations of the scalar functions of act.h, so a
// vectorised network gives the same results bit for bit. Always inlined, so that no vector crosses
// a call (its convention differs between the baseline and the AVX2 copies of a function).
#pragma once

#include "tovrin/nam/act.h"

namespace plenvor::tovrin::nam {

#pragma GCC diagnostic ignored "-Wpsabi"

template <class V>
[[gnu::always_inline]] inline V lanes_of(float v) {
  return V{} + v;
}

// x < lo ? lo : x and x > hi ? hi : x, lane by lane (NaN stays NaN).
template <class V>
[[gnu::always_inline]] inline V at_least(V lo, V x) {
  return x < lo ? lo : x;
}
template <class V>
[[gnu::always_inline]] inline V at_most(V hi, V x) {
  return x > hi ? hi : x;
}

// Four lanes: the SSE max and min, whose results for these operand orders are exactly the above,
// in one instruction where the compiler writes a comparison and a blend.
using FourLanes = float __attribute__((vector_size(16)));
template <>
[[gnu::always_inline]] inline FourLanes at_least(FourLanes lo, FourLanes x) {
  return __builtin_ia32_maxps(lo, x);
}
template <>
[[gnu::always_inline]] inline FourLanes at_most(FourLanes hi, FourLanes x) {
  return __builtin_ia32_minps(hi, x);
}

// Two lanes (the rows of a two-channel array) and one: the same single instructions.
using TwoLanes = float __attribute__((vector_size(8)));
template <>
[[gnu::always_inline]] inline TwoLanes at_least(TwoLanes lo, TwoLanes x) {
  FourLanes l{lo[0], lo[1]}, v{x[0], x[1]};
  v = __builtin_ia32_maxps(l, v);
  return TwoLanes{v[0], v[1]};
}
template <>
[[gnu::always_inline]] inline TwoLanes at_most(TwoLanes hi, TwoLanes x) {
  FourLanes h{hi[0], hi[1]}, v{x[0], x[1]};
  v = __builtin_ia32_minps(h, v);
  return TwoLanes{v[0], v[1]};
}
template <>
[[gnu::always_inline]] inline float at_least(float lo, float x) {
  return __builtin_ia32_maxss(FourLanes{lo}, FourLanes{x})[0];
}
template <>
[[gnu::always_inline]] inline float at_most(float hi, float x) {
  return __builtin_ia32_minss(FourLanes{hi}, FourLanes{x})[0];
}

template <class V>
[[gnu::always_inline]] inline V tanh_lanes(V x) {
  x = at_least(lanes_of<V>(-4.97f), x);
  x = at_most(lanes_of<V>(4.97f), x);
  const V s = x * x;
  const V p = x * (s * (s * (s + 378.0f) + 17325.0f) + 135135.0f);
  const V q = 135135.0f + s * (s * (28.0f * s + 3150.0f) + 62370.0f);
  const V y = at_least(lanes_of<V>(-1.0f), p / q);
  return at_most(lanes_of<V>(1.0f), y);
}

template <class V>
[[gnu::always_inline]] inline V sigmoid_lanes(V x) {
  return 0.5f + 0.5f * tanh_lanes(0.5f * x);
}

// `act` of every lane (leaky slopes 0.01; ReLU maps NaN to 0).
template <class V>
[[gnu::always_inline]] inline V act_lanes(Act act, V x) {
  const V one = lanes_of<V>(1.0f), zero = lanes_of<V>(0.0f);
  switch (act) {
    case Act::Tanh:
      return tanh_lanes(x);
    case Act::Hardtanh:
      x = x < -one ? -one : x;
      return x > one ? one : x;
    case Act::ReLU:
      return x > zero ? x : zero;
    case Act::LeakyReLU:
      return x > zero ? x : 0.01f * x;
    case Act::Sigmoid:
      return sigmoid_lanes(x);
    case Act::SiLU:
      return x * sigmoid_lanes(x);
    case Act::LeakyHardtanh:
      return x > one ? one + 0.01f * (x - one) : x < -one ? -one + 0.01f * (x + one) : x;
  }
  return x;
}

}  // namespace plenvor::tovrin::nam
