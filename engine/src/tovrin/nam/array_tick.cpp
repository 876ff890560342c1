#include "tovrin/nam/array_tick.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "tovrin/nam/clones.h"
#include "tovrin/nam/lanes.h"
#include "tovrin/nam/product.h"

namespace plenvor::tovrin::nam {

namespace {

using Four = float __attribute__((vector_size(16)));
using Eight = float __attribute__((vector_size(32)));

// R rows in registers: eight to a vector where R allows, else four, else one float per row.
template <size_t R>
struct Rows {
  static constexpr size_t L = R % 8 == 0 ? 8 : R % 4 == 0 ? 4 : 1;
  using V = std::conditional_t<L == 8, Eight, std::conditional_t<L == 4, Four, float>>;
  static constexpr size_t N = R / L;
  V v[N];

  [[gnu::always_inline]] void zero() {
    for (size_t i = 0; i < N; ++i) v[i] = lanes_of<V>(0.0f);
  }
  // One vector at a time: a copy of the whole array goes through the stack in pieces that a
  // following vector load can't take from the store buffer.
  [[gnu::always_inline]] void load(const float* p) {
    for (size_t i = 0; i < N; ++i) std::memcpy(&v[i], p + L * i, sizeof(V));
  }
  [[gnu::always_inline]] void store(float* p) const {
    for (size_t i = 0; i < N; ++i) std::memcpy(p + L * i, &v[i], sizeof(V));
  }
  // Adds one column of a matrix times x.
  [[gnu::always_inline]] void add(const float* col, float x) {
#pragma GCC unroll 8
    for (size_t i = 0; i < N; ++i) {
      V w;
      std::memcpy(&w, col + L * i, sizeof w);
      v[i] += w * x;
    }
  }
  [[gnu::always_inline]] float at(size_t i) const {
    if constexpr (L == 1) return v[i];
    else return v[i / L][i % L];
  }
};

// M·v over the C columns of `m` (R rows each, columns `stride` floats apart) as up to four partial
// sums of every fourth column, added in a tree: the chain of additions waiting on v is short.
template <size_t R, size_t C>
[[gnu::always_inline]] inline Rows<R> product(const float* m, size_t stride, const Rows<C>& v) {
  constexpr size_t P = C < 4 ? C : 4;
  Rows<R> part[P];
#pragma GCC unroll 4
  for (size_t j = 0; j < P; ++j) part[j].zero();
#pragma GCC unroll 16
  for (size_t i = 0; i < C; ++i) part[i % P].add(m + stride * i, v.at(i));
  if constexpr (P == 4) {
    for (size_t k = 0; k < Rows<R>::N; ++k) part[0].v[k] = (part[0].v[k] + part[1].v[k]) + (part[2].v[k] + part[3].v[k]);
  } else if constexpr (P >= 2) {
    for (size_t k = 0; k < Rows<R>::N; ++k) part[0].v[k] = part[0].v[k] + part[1].v[k];
  }
  return part[0];
}

template <size_t R>
[[gnu::always_inline]] inline void add_to(Rows<R>& y, const Rows<R>& v) {
  for (size_t k = 0; k < Rows<R>::N; ++k) y.v[k] += v.v[k];
}

// The conv sums of one layer: bias, the older taps read from the history and the input mixin,
// then the newest tap (the residual itself) as one product. `gate` gets the second half of the rows
// when the array is gated.
template <size_t C, bool G>
[[gnu::always_inline]] inline void conv_sums(const Layer& l, uint64_t n, float x, const Rows<C>& r, Rows<C>& z,
                                             Rows<C>& gate) {
  constexpr size_t W = G ? 2 * C : C;
  const size_t k = l.kernel_size;
  const float* rows = l.history.data();
  const float* m = l.conv.data();
  z.load(l.conv_bias.data());
  if constexpr (G) gate.load(l.conv_bias.data() + C);
  for (size_t t = 0; t + 1 < k; ++t) {
    const float* row = rows + ((n - (k - 1 - t) * l.dilation) & l.mask) * C;
    const float* cols = m + W * t * C;
#pragma GCC unroll 16
    for (size_t i = 0; i < C; ++i) {
      z.add(cols + W * i, row[i]);
      if constexpr (G) gate.add(cols + W * i + C, row[i]);
    }
  }
  z.add(m + W * k * C, x);
  if constexpr (G) gate.add(m + W * k * C + C, x);
  const float* newest = m + W * (k - 1) * C;
  add_to(z, product<C, C>(newest, W, r));
  if constexpr (G) add_to(gate, product<C, C>(newest + C, W, r));
}

// One layer: the residual `r` is written to the history and replaced by the next layer's input;
// the layer's output is added to `head`.
template <size_t C, bool G>
[[gnu::always_inline]] inline void layer(Layer& l, Act act, uint64_t n, float x, Rows<C>& r, Rows<C>& head) {
  r.store(l.history.data() + (n & l.mask) * C);
  Rows<C> z, gate;
  conv_sums<C, G>(l, n, x, r, z, gate);
  for (size_t i = 0; i < Rows<C>::N; ++i) {
    z.v[i] = act_lanes(act, z.v[i]);
    if constexpr (G) z.v[i] *= sigmoid_lanes(gate.v[i]);
    head.v[i] += z.v[i];
  }
  Rows<C> next;
  next.load(l.out_1x1_bias.data());
  for (size_t i = 0; i < Rows<C>::N; ++i) next.v[i] = r.v[i] + next.v[i];
  add_to(next, product<C, C>(l.out_1x1.data(), C, z));
  r = next;
}

template <size_t C, bool G>
NAM_AVX2_CLONES void array_tick(Array& a, uint64_t n, float x, const float* in, size_t m, const float* head_in,
                                    float* head_out, float* out) {
  Rows<C> r, head;
  r.zero();
  const size_t cols = std::min<size_t>(a.input_size, m);
  for (size_t c = 0; c < cols; ++c) r.add(a.rechannel.data() + C * c, in[c]);
  if (head_in) head.load(head_in);
  else head.zero();
  const Act act = a.activation;
  for (Layer& l : a.layers) layer<C, G>(l, act, n, x, r, head);
  float sums[C];
  head.store(sums);
  std::copy(a.head_bias.begin(), a.head_bias.end(), head_out);
  accumulate(head_out, a.head_rechannel.data(), a.head_size, C, sums);
  r.store(out);
}

using ArrayTick = void (*)(Array&, uint64_t, float, const float*, size_t, const float*, float*, float*);

template <size_t C>
ArrayTick path(bool gated) {
  return gated ? array_tick<C, true> : array_tick<C, false>;
}

}  // namespace

bool fixed_array_tick(Array& a, uint64_t n, float x, const float* in, size_t m, const float* head_in,
                      float* head_out, float* out) {
  ArrayTick run = nullptr;
  switch (a.channels) {
    case 1:
      run = path<1>(a.gated);
      break;
    case 2:
      run = path<2>(a.gated);
      break;
    case 4:
      run = path<4>(a.gated);
      break;
    case 8:
      run = path<8>(a.gated);
      break;
    case 16:
      run = path<16>(a.gated);
      break;
    default:
      return false;
  }
  run(a, n, x, in, m, head_in, head_out, out);
  return true;
}

}  // namespace plenvor::tovrin::nam
