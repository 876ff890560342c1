// A second-order section over a run of frames, four frames at a time. The transposed direct form
// II of Biquad is a linear recursion on its two states, so a group of four outputs is a fixed
// combination of the group's four inputs and the two states it starts from, and so are the states
// it ends with: the serial chain is one step per four frames instead of one per frame. The states
// are carried in double, so the result does not depend on how the frames are cut into runs and
// groups: it stays within float rounding of the exact filter, closer than Biquad::tick comes when
// its poles sit near z = 1 (a low cut at 20 Hz).
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "dsp/biquad.h"

namespace plenvor::dsp {

using Doubles2 = double __attribute__((vector_size(16)));
using Doubles4 = double __attribute__((vector_size(32)));

struct BiquadRun {
  // Outputs of a group: x_j times taps[j] plus s1 times from_s1 plus s2 times from_s2.
  double taps[4][4] = {}, from_s1[4] = {}, from_s2[4] = {};
  // The states (s1, s2) after a group: the same sums with their own columns.
  double next_taps[4][2] = {}, next_s1[2] = {}, next_s2[2] = {};
  double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
  // The running state.
  double s1 = 0.0, s2 = 0.0;
  // The section's coefficients the columns were worked out for.
  float taken[5] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};

  // Works the columns out again when the section's coefficients differ from those last taken; the
  // running state is kept (as Biquad::set keeps its own).
  void take(const Biquad& section);
  void reset() { s1 = s2 = 0.0; }
  // Both states that small become 0, as flush_state does for a Biquad.
  void flush() {
    if (s1 < 1e-20 && s1 > -1e-20 && s2 < 1e-20 && s2 > -1e-20) s1 = s2 = 0.0;
  }
};

namespace biquad_run_detail {

template <class V>
[[gnu::always_inline]] inline V load(const double* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace biquad_run_detail

// Two sections over their two channels in place, their recursions side by side.
[[gnu::always_inline]] inline void biquad_run_pair(BiquadRun& left_run, BiquadRun& right_run, float* left,
                                                   float* right, size_t n) {
  using biquad_run_detail::load;
  BiquadRun* runs[2] = {&left_run, &right_run};
  float* io[2] = {left, right};
  Doubles2 s[2] = {{left_run.s1, left_run.s2}, {right_run.s1, right_run.s2}};
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    for (int c = 0; c < 2; ++c) {
      const BiquadRun& b = *runs[c];
      float* p = io[c] + i;
      const Doubles4 x = {p[0], p[1], p[2], p[3]};
      // Each input and state across a vector; the states' sums use the low half of each.
      const auto across = [](Doubles4 v, auto k) { return __builtin_shufflevector(v, v, k(), k(), k(), k()); };
      const auto low = [](Doubles4 v) { return __builtin_shufflevector(v, v, 0, 1); };
      const Doubles4 x0 = across(x, std::integral_constant<int, 0>{}), x1 = across(x, std::integral_constant<int, 1>{}),
                     x2 = across(x, std::integral_constant<int, 2>{}), x3 = across(x, std::integral_constant<int, 3>{});
      const Doubles4 s1 = Doubles4{} + s[c][0], s2 = Doubles4{} + s[c][1];
      Doubles4 y = x0 * load<Doubles4>(b.taps[0]);
      Doubles2 next = low(x0) * load<Doubles2>(b.next_taps[0]);
      y += x1 * load<Doubles4>(b.taps[1]), next += low(x1) * load<Doubles2>(b.next_taps[1]);
      y += x2 * load<Doubles4>(b.taps[2]), next += low(x2) * load<Doubles2>(b.next_taps[2]);
      y += x3 * load<Doubles4>(b.taps[3]), next += low(x3) * load<Doubles2>(b.next_taps[3]);
      y += s1 * load<Doubles4>(b.from_s1), next += low(s1) * load<Doubles2>(b.next_s1);
      y += s2 * load<Doubles4>(b.from_s2), next += low(s2) * load<Doubles2>(b.next_s2);
      const auto out = __builtin_convertvector(y, float __attribute__((vector_size(16))));
      std::memcpy(p, &out, sizeof out);
      s[c] = next;
    }
  }
  for (; i < n; ++i) {
    for (int c = 0; c < 2; ++c) {
      const BiquadRun& b = *runs[c];
      const double x = io[c][i], y = b.b0 * x + s[c][0];
      s[c] = Doubles2{b.b1 * x - b.a1 * y + s[c][1], b.b2 * x - b.a2 * y};
      io[c][i] = static_cast<float>(y);
    }
  }
  left_run.s1 = s[0][0], left_run.s2 = s[0][1];
  right_run.s1 = s[1][0], right_run.s2 = s[1][1];
}

}  // namespace plenvor::dsp
