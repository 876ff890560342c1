// The fixed-size WaveNet arrays over a run of samples, layer by layer: each sample's sums are
// those of its tick, the narrow arrays' samples packed side by side in one vector.

#include "tovrin/nam/array_batch.h"
#include "tovrin/nam/array_layer.h"
#include "tovrin/nam/array_tick.h"
#include "tovrin/nam/clones.h"

namespace plenvor::tovrin::nam {

namespace {

using namespace layer_lanes;

// One layer for every sample of a run, each sample's residual and head sum read from and written
// back to its rows of C values; narrow arrays take PACK samples at a time, wide ones BATCH.
template <size_t C, bool G, class A, size_t K>
[[gnu::always_inline]] inline void layer_samples(Layer& one, A act, const RunFrame& f) {
  constexpr size_t P = PACK<C>;
  size_t s = 0;
  // A pack writes its P rows before reading its taps: the ring must hold them beside the oldest
  // row a tap reads (layers of the smallest dilations take their samples one at a time).
  if (P > 1 && one.mask + 1 >= (one.kernel_size - 1) * one.dilation + P) {
    const View l = packed_view_of(one);
    for (; s + P <= f.count; s += P) {
      Rows<C, P> r, head;
      r.load(f.res + C * s);
      head.load(f.sums + C * s);
      layer<C, G, A, K, P>(l, act, f.n + s, spread<C, P>(f.x + s), r, head);
      r.store(f.res + C * s);
      head.store(f.sums + C * s);
    }
  }
  const View l = view_of(one);
  if constexpr (P == 1)
    for (; s + BATCH <= f.count; s += BATCH)
      layer_batch<C, G, A, K, BATCH>(l, act, f.n + s, f.x + s, f.res + C * s, f.sums + C * s);
  for (; s < f.count; ++s) {
    Rows<C> r, head;
    r.load(f.res + C * s);
    head.load(f.sums + C * s);
    layer<C, G, A, K>(l, act, f.n + s, f.x[s], r, head);
    r.store(f.res + C * s);
    head.store(f.sums + C * s);
  }
}

// The samples of a run layer by layer. A sample's sums are those of the array's tick; a layer's
// samples depend on each other only through the history rows, so their work overlaps.
template <size_t C, bool G>
NAM_FMA_CLONES void array_run(Array& a, const RunFrame& f) {
  for (size_t s = 0; s < f.count; ++s) {
    Rows<C> r, head;
    enter_array(a, f.in + f.in_stride * s, f.m, f.head_in ? f.head_in + C * s : nullptr, r, head);
    r.store(f.res + C * s);
    head.store(f.sums + C * s);
  }
  // Tanh layers (nearly every capture) with the activation fixed at compile time, and up to eight
  // channels the kernel size 3 as well (sixteen keep their taps as a loop: unrolled, their sums no
  // longer fit the registers).
  const bool tanh = a.activation == Act::Tanh;
  for (Layer& l : a.layers) {
    if (tanh && C <= 8 && l.kernel_size == 3) layer_samples<C, G, TanhAct, 3>(l, TanhAct{}, f);
    else if (tanh) layer_samples<C, G, TanhAct, 0>(l, TanhAct{}, f);
    else layer_samples<C, G, AnyAct, 0>(l, AnyAct{a.activation}, f);
  }
  for (size_t s = 0; s < f.count; ++s) head_output<C>(a, f.sums + C * s, f.head_out + a.head_size * s);
}

}  // namespace

bool fixed_array_run(Array& a, const RunFrame& f) {
  return by_shape(a, [&]<size_t C, bool G>(std::integral_constant<size_t, C>, std::bool_constant<G>) {
    array_run<C, G>(a, f);
  });
}

}  // namespace plenvor::tovrin::nam
