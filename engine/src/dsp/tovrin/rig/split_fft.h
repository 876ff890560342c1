// A complex transform of 64 points held as split arrays (the 64 real parts, then the 64 imaginary
// ones), forward (X[k] = sum x[n] e^(-2 pi i n k / 64)), unnormalised, in place and in natural
// order. The points stand as eight rows of eight, n = 8 row + lane, one vector a row: an 8-point
// transform down the columns (each lane its own), the twiddles, a transpose, and an 8-point
// transform down the columns again, which leaves X[8 row + lane]. Nothing crosses lanes but the
// transpose. The inverse is the same transform given the imaginary array as the real one and the
// real as the imaginary (swapping the parts conjugates the transform).
#pragma once

#include <cstddef>

#include "dsp/transpose8.h"

namespace plenvor::tovrin::rig {

constexpr size_t SPLIT_POINTS = 64;

// The twiddles for row r and lane l, e^(-2 pi i r l / 64), at 8 r + l: the 64 real parts, then
// the 64 imaginary ones.
void split_twiddles(float* table);

namespace kernels {

using Eight = float __attribute__((vector_size(32)));

// Eight complex values, one a lane.
struct Complex8 {
  Eight re, im;
};

// a, b <- a + b, a - b
[[gnu::always_inline]] inline void sum_difference(Complex8& a, Complex8& b) {
  const Eight re = a.re - b.re, im = a.im - b.im;
  a.re += b.re;
  a.im += b.im;
  b.re = re;
  b.im = im;
}

// x <- -i x
[[gnu::always_inline]] inline void times_minus_i(Complex8& x) {
  const Eight re = x.re;
  x.re = x.im;
  x.im = -re;
}

constexpr float HALF_ROOT_2 = 0.70710678118654752f;

// x <- x (1 - i) / sqrt 2, then x <- x (-1 - i) / sqrt 2
[[gnu::always_inline]] inline void times_w1(Complex8& x) {
  const Eight re = x.re;
  x.re = (re + x.im) * HALF_ROOT_2;
  x.im = (x.im - re) * HALF_ROOT_2;
}
[[gnu::always_inline]] inline void times_w3(Complex8& x) {
  const Eight re = x.re;
  x.re = (x.im - re) * HALF_ROOT_2;
  x.im = -(re + x.im) * HALF_ROOT_2;
}

// Where the 8-point transform leaves bin k: x[BIN_AT[k]] (the bit-reversed order).
constexpr size_t BIN_AT[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The 8-point transform of x[0..7], lane by lane: two 4-point halves (even and odd inputs) and
// their twiddled sums.
[[gnu::always_inline]] inline void transform8(Complex8* x) {
  sum_difference(x[0], x[4]);
  sum_difference(x[2], x[6]);
  sum_difference(x[1], x[5]);
  sum_difference(x[3], x[7]);
  times_minus_i(x[6]);
  times_minus_i(x[7]);
  sum_difference(x[0], x[2]);  // the even half's bins 0 and 2
  sum_difference(x[4], x[6]);  // its bins 1 and 3
  sum_difference(x[1], x[3]);  // the odd half's bins 0 and 2
  sum_difference(x[5], x[7]);  // its bins 1 and 3
  times_w1(x[5]);
  times_minus_i(x[3]);
  times_w3(x[7]);
  sum_difference(x[0], x[1]);
  sum_difference(x[4], x[5]);
  sum_difference(x[2], x[3]);
  sum_difference(x[6], x[7]);
}

template <class Tag>
inline void split_transform64(float* re, float* im, const float* twiddles, Tag) {
  Complex8 x[8];
  for (size_t r = 0; r < 8; ++r) {
    __builtin_memcpy(&x[r].re, re + 8 * r, sizeof(Eight));
    __builtin_memcpy(&x[r].im, im + 8 * r, sizeof(Eight));
  }
  transform8(x);
  // Row k of the columns' bins times e^(-2 pi i k lane / 64), in bin order for the transpose.
  Eight rows_re[8], rows_im[8];
  for (size_t k = 0; k < 8; ++k) {
    Eight wr, wi;
    __builtin_memcpy(&wr, twiddles + 8 * k, sizeof(Eight));
    __builtin_memcpy(&wi, twiddles + SPLIT_POINTS + 8 * k, sizeof(Eight));
    const Complex8& v = x[BIN_AT[k]];
    rows_re[k] = v.re * wr - v.im * wi;
    rows_im[k] = v.re * wi + v.im * wr;
  }
  dsp::transpose8(rows_re);
  dsp::transpose8(rows_im);
  for (size_t r = 0; r < 8; ++r) x[r] = {rows_re[r], rows_im[r]};
  transform8(x);
  for (size_t k = 0; k < 8; ++k) {
    __builtin_memcpy(re + 8 * k, &x[BIN_AT[k]].re, sizeof(Eight));
    __builtin_memcpy(im + 8 * k, &x[BIN_AT[k]].im, sizeof(Eight));
  }
}

void split_transform64_plain(float* re, float* im, const float* twiddles);
void split_transform64_fused(float* re, float* im, const float* twiddles);

}  // namespace kernels
}  // namespace plenvor::tovrin::rig
