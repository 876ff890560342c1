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

template <class V>
[[gnu::always_inline]] inline V tanh_lanes(V x) {
  x = x < lanes_of<V>(-4.97f) ? lanes_of<V>(-4.97f) : x;
  x = x > lanes_of<V>(4.97f) ? lanes_of<V>(4.97f) : x;
  const V s = x * x;
  const V p = x * (s * (s * (s + 378.0f) + 17325.0f) + 135135.0f);
  const V q = 135135.0f + s * (s * (28.0f * s + 3150.0f) + 62370.0f);
  V y = p / q;
  y = y < lanes_of<V>(-1.0f) ? lanes_of<V>(-1.0f) : y;
  return y > lanes_of<V>(1.0f) ? lanes_of<V>(1.0f) : y;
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
