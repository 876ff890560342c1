// The body of the phaser's chain (phaser_chain.h), included once by each file that builds it for
// its instruction set. Everything here has internal linkage and calls no inline function of another
// header, so that no copy built for AVX2 can stand in for a baseline one elsewhere.
#pragma once

#include <cstring>
#include <utility>

#include "dsp/modfx/phaser_chain.h"

namespace plenvor::dsp::modfx {
namespace {

// A frame's left and right values in lanes 0 and 1 (2 and 3 zero), moved as one 64-bit word so
// that the load is a single instruction rather than a round trip through the stack.
using Words = double __attribute__((vector_size(16)));
inline Lanes load_pair(const float* p) {
  double pair;
  std::memcpy(&pair, p, sizeof pair);
  return reinterpret_cast<Lanes>(Words{pair, 0.0});
}
inline void store_pair(float* p, Lanes v) {
  const double pair = reinterpret_cast<Words>(v)[0];
  std::memcpy(p, &pair, sizeof pair);
}

template <size_t K>
Lanes power(Lanes a) {
  if constexpr (K == 1) {
    return a;
  } else {
    const Lanes half = power<K / 2>(a), square = half * half;
    return K % 2 ? square * a : square;
  }
}

// Frame by frame. Section k's output is y_k = a y_(k-1) + d_k with d_k = s_(k-1) - a s_k from the
// last frame's state s. The feedback loop closes after section LOOP; unrolled from the chain's input
// u, its output is y_LOOP = a^LOOP u + c with c = sum a^(LOOP-k) d_k, which needs no u. So from one
// frame's u to the next the path is two steps long instead of one per section, and the sections
// before LOOP, and those after it (off the loop), take their time in parallel. FADING takes the
// feedback from the crossfade between the outputs after `stages` and after `previous_stages` (both
// <= LOOP); otherwise it is the output of section LOOP itself.
template <size_t LOOP, bool FADING>
void run_chain(const ChainState& st, const ChainRun& run) {
  constexpr size_t SECTIONS = PHASER_SECTIONS;
  Lanes s[SECTIONS + 1];
  for (size_t k = 0; k <= SECTIONS; ++k) s[k] = st.last[k];
  Lanes fed = *st.fed;
  float fade = *st.fade;
  for (size_t i = 0; i < run.n; ++i) {
    const Lanes a = load_pair(run.coefs + 2 * i);
    Lanes d[LOOP + 1], y[SECTIONS + 1];
    for (size_t k = 1; k <= LOOP; ++k) d[k] = s[k - 1] - a * s[k];
    Lanes c = d[1];
    for (size_t k = 2; k <= LOOP; ++k) c = a * c + d[k];
    y[0] = load_pair(run.inputs + 2 * i) + load_pair(run.gains + 2 * i) * fed;
    for (size_t k = 1; k < LOOP; ++k) y[k] = a * y[k - 1] + d[k];
    y[LOOP] = power<LOOP>(a) * y[0] + c;
    for (size_t k = LOOP + 1; k <= SECTIONS; ++k) y[k] = a * (y[k - 1] - s[k]) + s[k - 1];
    for (size_t k = 0; k <= SECTIONS; ++k) s[k] = y[k];
    if constexpr (FADING) {
      const float next = fade - st.fade_step;
      fade = next < 0.0f ? 0.0f : next;
      fed = (1.0f - fade) * y[st.stages] + fade * y[st.previous_stages];
    } else {
      fed = y[LOOP];
    }
    store_pair(run.wet + 2 * i, fed);
  }
  for (size_t k = 0; k <= SECTIONS; ++k) st.last[k] = s[k];
  *st.fed = fed;
  *st.fade = fade;
}

// The loop's step over a frame, on vectors whose two halves may be different chains: s[0] holds
// the previous input and s[1..LOOP] the sections' previous outputs; u is the input. Returns the
// output of section LOOP. Inlined, so that the state stays in registers.
template <size_t LOOP>
[[gnu::always_inline]] inline Lanes chain_step(Lanes* s, Lanes a, Lanes u) {
  Lanes d[LOOP + 1], y[LOOP + 1];
  for (size_t k = 1; k <= LOOP; ++k) d[k] = s[k - 1] - a * s[k];
  Lanes c = d[1];
  for (size_t k = 2; k <= LOOP; ++k) c = a * c + d[k];
  y[0] = u;
  for (size_t k = 1; k < LOOP; ++k) y[k] = a * y[k - 1] + d[k];
  y[LOOP] = power<LOOP>(a) * u + c;
  for (size_t k = 0; k <= LOOP; ++k) s[k] = y[k];
  return y[LOOP];
}

// Lanes 0 and 1 of a and b, then lanes 0 and 1 of c.
inline Lanes low_halves(Lanes a, Lanes b) { return __builtin_shufflevector(a, b, 0, 1, 4, 5); }

// The steady chain when the sections after the loop are no more than those in it (LOOP from 6 to
// 11): they ride in lanes 0 and 1 of the loop's vectors, one frame behind, since their input is the
// loop's output of the frame before. Lanes 2 and 3 carry the loop itself; vector k holds loop section
// k and section LOOP + k after it (past the last section, a spare chain that nothing reads). So one
// step does the work of all twelve sections. The first frame's lagging half has nothing to do (the
// state holds that frame already) and is put back; a last step brings it up to the run's end.
template <size_t LOOP>
void run_chain_paired(const ChainState& st, const ChainRun& run) {
  constexpr size_t SECTIONS = PHASER_SECTIONS;
  static_assert(SECTIONS - LOOP <= LOOP);
  if (run.n == 0) return;
  Lanes s[LOOP + 1];
  for (size_t k = 0; k <= LOOP; ++k)
    s[k] = low_halves(LOOP + k <= SECTIONS ? st.last[LOOP + k] : Lanes{}, st.last[k]);
  const Lanes ones = {1.0f, 1.0f, 1.0f, 1.0f};
  Lanes fed = low_halves(*st.fed, *st.fed);
  auto step = [&](size_t i, Lanes a) {
    const Lanes x = low_halves(Lanes{}, load_pair(run.inputs + 2 * i));
    const Lanes g = low_halves(ones, load_pair(run.gains + 2 * i));
    const Lanes y = chain_step<LOOP>(s, a, x + g * fed);
    fed = __builtin_shufflevector(y, y, 2, 3, 2, 3);
    store_pair(run.wet + 2 * i, fed);
  };
  auto keep_half = [&](const Lanes* before, bool upper) {
    for (size_t k = 0; k <= LOOP; ++k)
      s[k] = upper ? low_halves(before[k], __builtin_shufflevector(s[k], s[k], 2, 3, 2, 3))
                   : low_halves(s[k], __builtin_shufflevector(before[k], before[k], 2, 3, 2, 3));
  };
  Lanes before[LOOP + 1];
  for (size_t k = 0; k <= LOOP; ++k) before[k] = s[k];
  const Lanes first = load_pair(run.coefs);
  step(0, low_halves(first, first));
  keep_half(before, true);  // lanes 0 and 1 as they were
  for (size_t i = 1; i < run.n; ++i) {
    Lanes a;
    std::memcpy(&a, run.coefs + 2 * (i - 1), sizeof a);  // frame i - 1's pair, then frame i's
    step(i, a);
  }
  // The lagging half's last frame: its input is the loop's last output.
  for (size_t k = 0; k <= LOOP; ++k) before[k] = s[k];
  const Lanes last = load_pair(run.coefs + 2 * (run.n - 1));
  chain_step<LOOP>(s, low_halves(last, last), fed);
  keep_half(before, false);  // lanes 2 and 3 as they were
  for (size_t k = 0; k <= LOOP; ++k) st.last[k] = __builtin_shufflevector(s[k], Lanes{}, 2, 3, 4, 5);
  for (size_t k = 1; LOOP + k <= SECTIONS; ++k) st.last[LOOP + k] = low_halves(s[k], Lanes{});
  *st.fed = __builtin_shufflevector(fed, Lanes{}, 0, 1, 4, 5);
}

template <bool FADING, size_t... LOOPS>
constexpr std::array<ChainKernel, sizeof...(LOOPS)> chain_table(std::index_sequence<LOOPS...>) {
  return {run_chain<(LOOPS < 2 ? 2 : LOOPS), FADING>...};
}

// Entries 0 and 1 are never used (the loop holds at least two sections) and run as 2.
constexpr ChainKernels chain_kernels() {
  ChainKernels table = {chain_table<false>(std::make_index_sequence<PHASER_SECTIONS + 1>{}),
                        chain_table<true>(std::make_index_sequence<PHASER_SECTIONS + 1>{})};
  table.steady[6] = run_chain_paired<6>;
  table.steady[7] = run_chain_paired<7>;
  table.steady[8] = run_chain_paired<8>;
  table.steady[9] = run_chain_paired<9>;
  table.steady[10] = run_chain_paired<10>;
  table.steady[11] = run_chain_paired<11>;
  return table;
}
constexpr ChainKernels CHAIN_KERNELS = chain_kernels();

}  // namespace
}  // namespace plenvor::dsp::modfx
