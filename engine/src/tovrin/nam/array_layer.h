// One WaveNet layer on values held in registers, for the fixed-size array paths: R rows of P
// samples side by side (P > 1 packs the samples of a run of a narrow array into one eight-lane
// vector, sample p in lanes p·R to p·R + R - 1). Every lane goes through the operations of the
// general loops, but the products that wait on the layer input (the newest tap and the 1x1) are
// taken in up to four partial sums; a sample's result is the same bit for bit whichever P runs it.
// Always inlined, so that no vector crosses a call.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "tovrin/nam/lanes.h"
#include "tovrin/nam/net.h"
#include "tovrin/nam/product.h"

namespace plenvor::tovrin::nam::layer_lanes {

using Four = float __attribute__((vector_size(16)));
using Eight = float __attribute__((vector_size(32)));
using Two = TwoLanes;

template <size_t L>
using Vec = std::conditional_t<L == 8, Eight,
                               std::conditional_t<L == 4, Four, std::conditional_t<L == 2, Two, float>>>;

// std::index_sequence<F(0), ..., F(N - 1)>.
template <auto F, size_t... Q>
constexpr auto mapped(std::index_sequence<Q...>) {
  return std::index_sequence<F(Q)...>{};
}
template <size_t N, auto F>
using Mapped = decltype(mapped<F>(std::make_index_sequence<N>{}));

// The lanes Q... of a and b (a's lanes first).
template <class V, size_t... Q>
[[gnu::always_inline]] inline Vec<sizeof...(Q)> shuffled(V a, V b, std::index_sequence<Q...>) {
  return Vec<sizeof...(Q)>(__builtin_shufflevector(a, b, Q...));
}

// How many samples of an array of C channels share a vector in a run: one where the rows fill it.
template <size_t C>
inline constexpr size_t PACK = run_pack(C);

template <size_t R, size_t P = 1>
struct Rows {
  static constexpr size_t T = R * P;  // values in all
  static constexpr size_t L = T % 8 == 0 ? 8 : T % 4 == 0 ? 4 : T % 2 == 0 ? 2 : 1;
  using V = Vec<L>;
  static constexpr size_t N = T / L;
  static_assert(P == 1 || N == 1, "packed samples fill exactly one vector");
  // The multiplier of a column: one value for a single sample, else each sample's value in its lanes.
  using Each = std::conditional_t<P == 1, float, V>;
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
  // Adds one column of a matrix (its R values repeated for each sample) times each sample's value.
  [[gnu::always_inline]] void add(const float* col, Each x) {
#pragma GCC unroll 8
    for (size_t i = 0; i < N; ++i) {
      V w;
      std::memcpy(&w, col + L * i, sizeof w);
      v[i] += w * x;
    }
  }
  // Row i of a single sample.
  [[gnu::always_inline]] float at(size_t i) const {
    if constexpr (L == 1) return v[i];
    else return v[i / L][i % L];
  }
  // Row I of every sample as a multiplier.
  template <size_t I>
  [[gnu::always_inline]] Each each() const {
    if constexpr (P == 1) return at(I);
    else return shuffled(v[0], v[0], Mapped<L, [](size_t q) { return q / R * R + I; }>{});
  }
};

// Each sample's value of a row of P values (P == 1: the value itself) spread over its R lanes.
template <size_t R, size_t P>
[[gnu::always_inline]] inline typename Rows<R, P>::Each spread(const float* values) {
  if constexpr (P == 1) {
    return values[0];
  } else {
    Vec<P> w;
    std::memcpy(&w, values, sizeof w);
    return shuffled(w, w, Mapped<R * P, [](size_t q) { return q / R; }>{});
  }
}

// R values at each of P addresses, sample p's in its lanes, put together in registers.
template <size_t R, size_t P>
[[gnu::always_inline]] inline Vec<R * P> gather(const float* const* at) {
  if constexpr (P == 1) {
    Vec<R> w;
    std::memcpy(&w, at[0], sizeof w);
    return w;
  } else {
    const auto lo = gather<R, P / 2>(at), hi = gather<R, P / 2>(at + P / 2);
    if constexpr (R * P == 2) {
      return Two{lo, hi};
    } else {
      return shuffled(lo, hi, std::make_index_sequence<R * P>{});
    }
  }
}

// Lanes S·R to S·R + R - 1 of v.
template <size_t R, size_t S, class V>
[[gnu::always_inline]] inline void store_part(const V& v, float* at) {
  Vec<R> part;
  if constexpr (R == 1) part = v[S];
  else part = shuffled(v, v, Mapped<R, [](size_t j) { return S * R + j; }>{});
  std::memcpy(at, &part, sizeof part);
}

// Sample p's R lanes of v written at at[p].
template <size_t R, size_t P, size_t... S>
[[gnu::always_inline]] inline void scatter(const Vec<R * P>& v, float* const* at, std::index_sequence<S...>) {
  (store_part<R, S>(v, at[S]), ...);
}

template <size_t R, size_t P>
[[gnu::always_inline]] inline void add_to(Rows<R, P>& y, const Rows<R, P>& v) {
  for (size_t k = 0; k < Rows<R, P>::N; ++k) y.v[k] += v.v[k];
}

// Column I of `m` times row I of v added to partial sum I % S, in order of I.
template <size_t S, size_t R, size_t C, size_t P, size_t... I>
[[gnu::always_inline]] inline void add_columns(Rows<R, P> (&part)[S], const float* m, size_t stride,
                                               const Rows<C, P>& v, std::index_sequence<I...>) {
  (part[I % S].add(m + stride * I, v.template each<I>()), ...);
}

// M·v over the C columns of `m` (R rows each, columns `stride` floats apart) as up to four partial
// sums of every fourth column, added in a tree: the chain of additions waiting on v is short.
template <size_t R, size_t C, size_t P>
[[gnu::always_inline]] inline Rows<R, P> product(const float* m, size_t stride, const Rows<C, P>& v) {
  constexpr size_t S = C < 4 ? C : 4;
  Rows<R, P> part[S];
  for (size_t j = 0; j < S; ++j) part[j].zero();
  if constexpr (P == 1) {
#pragma GCC unroll 16
    for (size_t i = 0; i < C; ++i) part[i % S].add(m + stride * i, v.at(i));
  } else {
    add_columns<S>(part, m, stride, v, std::make_index_sequence<C>{});
  }
  if constexpr (S == 4) {
    for (size_t k = 0; k < Rows<R, P>::N; ++k)
      part[0].v[k] = (part[0].v[k] + part[1].v[k]) + (part[2].v[k] + part[3].v[k]);
  } else if constexpr (S >= 2) {
    for (size_t k = 0; k < Rows<R, P>::N; ++k) part[0].v[k] = part[0].v[k] + part[1].v[k];
  }
  return part[0];
}

// A layer's weights and history as plain pointers and sizes, taken once per layer, so that the
// loops keep them in registers across the history writes. The weights are the layer's own for one
// sample at a time, or its packed copy for P samples side by side (every column P times as long).
struct View {
  const float* conv;
  const float* conv_bias;
  const float* out_1x1;
  const float* out_1x1_bias;
  float* rows;
  uint64_t mask, dilation;
  size_t k;
};

inline View view_of(Layer& l) {
  return {l.conv.data(),    l.conv_bias.data(), l.out_1x1.data(), l.out_1x1_bias.data(),
          l.history.data(), l.mask,             l.dilation,       l.kernel_size};
}

inline View packed_view_of(Layer& l) {
  const size_t weights = l.conv.size() + l.conv_bias.size() + l.out_1x1.size() + l.out_1x1_bias.size();
  const size_t p = l.packed.size() / weights;
  const float* conv = l.packed.data();
  const float* conv_bias = conv + p * l.conv.size();
  const float* out_1x1 = conv_bias + p * l.conv_bias.size();
  const float* out_1x1_bias = out_1x1 + p * l.out_1x1.size();
  return {conv, conv_bias, out_1x1, out_1x1_bias, l.history.data(), l.mask, l.dilation, l.kernel_size};
}

// The activation of a layer: any, chosen per call, or tanh (nearly every capture) fixed.
struct AnyAct {
  Act act;
  template <class V>
  [[gnu::always_inline]] V operator()(V z) const {
    return act_lanes(act, z);
  }
};
struct TanhAct {
  template <class V>
  [[gnu::always_inline]] V operator()(V z) const {
    return tanh_lanes(z);
  }
};

// Column I of one older tap times row I of the history values, gate rows beside.
// Value I of a history row: read from memory for one sample (one load a value), or the lanes of
// the packed samples' rows.
template <size_t I>
[[gnu::always_inline]] inline float each_of(const float* row) {
  return row[I];
}
template <size_t I, size_t C, size_t P>
[[gnu::always_inline]] inline typename Rows<C, P>::Each each_of(const Rows<C, P>& row) {
  return row.template each<I>();
}

template <bool G, size_t H, size_t I, size_t C, size_t P, class Row>
[[gnu::always_inline]] inline void add_tap(Rows<C, P>& z, Rows<C, P>& gate, const float* cols, size_t w,
                                           const Row& row) {
  z.add(cols + w * I, each_of<I>(row));
  if constexpr (G) gate.add(cols + w * I + H, each_of<I>(row));
}

template <bool G, size_t H, size_t C, size_t P, class Row, size_t... I>
[[gnu::always_inline]] inline void add_taps(Rows<C, P>& z, Rows<C, P>& gate, const float* cols, size_t w,
                                            const Row& row, std::index_sequence<I...>) {
  (add_tap<G, H, I>(z, gate, cols, w, row), ...);
}

// The conv sums of one layer for the P samples from counter value n: bias, the older taps read
// from the history and the input mixin, then the newest tap (the residual itself) as one product.
// `gate` gets the second half of the rows when the array is gated. K is the kernel size where fixed
// at compile time (0: the layer's).
template <size_t C, bool G, size_t K, size_t P>
[[gnu::always_inline]] inline void conv_sums(const View& l, uint64_t n, typename Rows<C, P>::Each x,
                                             const Rows<C, P>& r, Rows<C, P>& z, Rows<C, P>& gate) {
  constexpr size_t W = (G ? 2 * C : C) * P;  // a column of the weights
  constexpr size_t H = C * P;                // the gate rows' offset in a column
  const size_t k = K ? K : l.k;
  const float* m = l.conv;
  z.load(l.conv_bias);
  if constexpr (G) gate.load(l.conv_bias + H);
  for (size_t t = 0; t + 1 < k; ++t) {
    const float* at[P];
    for (size_t p = 0; p < P; ++p) at[p] = l.rows + ((n + p - (k - 1 - t) * l.dilation) & l.mask) * C;
    if constexpr (P == 1) {
      add_taps<G, H>(z, gate, m + W * t * C, W, at[0], std::make_index_sequence<C>{});
    } else {
      Rows<C, P> row;
      row.v[0] = gather<C, P>(at);
      add_taps<G, H>(z, gate, m + W * t * C, W, row, std::make_index_sequence<C>{});
    }
  }
  z.add(m + W * k * C, x);
  if constexpr (G) gate.add(m + W * k * C + H, x);
  const float* newest = m + W * (k - 1) * C;
  add_to(z, product<C, C>(newest, W, r));
  if constexpr (G) add_to(gate, product<C, C>(newest + H, W, r));
}

// One layer for P samples from counter value n: the residuals `r` are written to the history and
// replaced by the next layer's inputs; the layer's outputs are added to `head`.
template <size_t C, bool G, class A, size_t K = 0, size_t P = 1>
[[gnu::always_inline]] inline void layer(const View& l, A act, uint64_t n, typename Rows<C, P>::Each x,
                                         Rows<C, P>& r, Rows<C, P>& head) {
  if constexpr (P == 1) {
    r.store(l.rows + (n & l.mask) * C);
  } else {
    float* at[P];
    for (size_t p = 0; p < P; ++p) at[p] = l.rows + ((n + p) & l.mask) * C;
    scatter<C, P>(r.v[0], at, std::make_index_sequence<P>{});
  }
  Rows<C, P> z, gate;
  conv_sums<C, G, K, P>(l, n, x, r, z, gate);
  for (size_t i = 0; i < Rows<C, P>::N; ++i) {
    z.v[i] = act(z.v[i]);
    if constexpr (G) z.v[i] *= sigmoid_lanes(gate.v[i]);
    head.v[i] += z.v[i];
  }
  Rows<C, P> next;
  next.load(l.out_1x1_bias);
  for (size_t i = 0; i < Rows<C, P>::N; ++i) next.v[i] = r.v[i] + next.v[i];
  add_to(next, product<C, C>(l.out_1x1, C * P, z));
  r = next;
}

// The array's residual from its input (`m` values) and its head sum from the previous array's
// head output (null: none).
template <size_t C>
[[gnu::always_inline]] inline void enter_array(const Array& a, const float* in, size_t m,
                                               const float* head_in, Rows<C>& r, Rows<C>& head) {
  r.zero();
  const size_t cols = std::min<size_t>(a.input_size, m);
  for (size_t c = 0; c < cols; ++c) r.add(a.rechannel.data() + C * c, in[c]);
  if (head_in) head.load(head_in);
  else head.zero();
}

// The array's head output from its C head sums: each row its bias and then the columns in order,
// as accumulate sums them; a small head here, without a call, a larger one by accumulate's vector
// paths.
template <size_t C>
[[gnu::always_inline]] inline void head_output(const Array& a, const float* sums, float* out) {
  const size_t rows = a.head_size;
  const float* head = a.head_rechannel.data();
  if (rows * C > 16) {
    std::copy(a.head_bias.begin(), a.head_bias.end(), out);
    accumulate(out, head, rows, C, sums);
    return;
  }
  for (size_t r = 0; r < rows; ++r) {
    float y = a.head_bias[r];
    for (size_t c = 0; c < C; ++c) y += head[r + rows * c] * sums[c];
    out[r] = y;
  }
}

// The array's head output from its head sum, and its residual output.
template <size_t C>
[[gnu::always_inline]] inline void leave_array(const Array& a, const Rows<C>& r, const Rows<C>& head,
                                               float* head_out, float* out) {
  float sums[C];
  head.store(sums);
  head_output<C>(a, sums, head_out);
  r.store(out);
}

// Calls fn(integral_constant C, bool_constant gated) for an array whose channel count has a
// fixed-size path, and returns false for one that has none.
template <class Fn>
bool by_shape(const Array& a, Fn&& fn) {
  const auto with = [&]<size_t C>(std::integral_constant<size_t, C> c) {
    if (a.gated) fn(c, std::true_type{});
    else fn(c, std::false_type{});
    return true;
  };
  switch (a.channels) {
    case 1:
      return with(std::integral_constant<size_t, 1>{});
    case 2:
      return with(std::integral_constant<size_t, 2>{});
    case 4:
      return with(std::integral_constant<size_t, 4>{});
    case 8:
      return with(std::integral_constant<size_t, 8>{});
    case 16:
      return with(std::integral_constant<size_t, 16>{});
    default:
      return false;
  }
}

}  // namespace plenvor::tovrin::nam::layer_lanes
