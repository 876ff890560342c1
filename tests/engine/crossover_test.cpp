#include "dsp/crossover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace plenvor::dsp;
using Quad = std::array<double, 4>;

// A set of four sections with the float coefficients of `s`, run in double: the reference both runs
// are measured against.
struct Exact {
  Quad b0, b1, b2, a1, a2, s1{}, s2{};
  explicit Exact(const BiquadLanes& s) {
    for (int l = 0; l < 4; ++l)
      b0[l] = s.b0[l], b1[l] = s.b1[l], b2[l] = s.b2[l], a1[l] = s.a1[l], a2[l] = s.a2[l];
  }
  Quad tick(const Quad& x) {
    Quad y;
    for (int l = 0; l < 4; ++l) {
      y[l] = b0[l] * x[l] + s1[l];
      s1[l] = b1[l] * x[l] - a1[l] * y[l] + s2[l];
      s2[l] = b2[l] * x[l] - a2[l] * y[l];
    }
    return y;
  }
};

double off(Lanes got, const Quad& want, int lanes = 4) {
  double worst = 0.0;
  for (int l = 0; l < lanes; ++l) worst = std::max(worst, std::fabs(double(got[l]) - want[l]));
  return worst;
}

// Noise through the plain and (where the processor has AVX2 and FMA) the fused runs, in runs of odd
// lengths, at the lowest, a middle and the highest crossover the processors use: the plain run is
// split() frame by frame bit for bit, and the fused run is no further from the exact result than
// the plain one (both differ from it by float rounding alone).
TEST(CrossoverRuns, PlainIsFrameByFrameAndFusedIsAsExact) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  const size_t n = 4096;
  std::vector<float> l(n), r(n);
  for (size_t i = 0; i < n; ++i) l[i] = u(rng), r[i] = u(rng);
  for (float freq : {40.0f, 1000.0f, 10000.0f}) {
    // Split and three bands: the low crossover at freq, the high one at 1.5 x freq.
    Crossover split, low_split, high_split;
    split.set(48000.0f, freq, 0.70710677f);
    low_split.set(48000.0f, freq, 0.70710677f);
    high_split.set(48000.0f, freq * 1.5f, 0.70710677f);
    BiquadLanes allpass;
    for (int lane = 0; lane < 4; ++lane)
      allpass.set_lane(lane, crossover_allpass(48000.0f, freq * 1.5f, 0.70710677f));

    Exact e1(split.first), e2(split.second), f1(low_split.first), f2(low_split.second), g1(high_split.first),
        g2(high_split.second), p(allpass);
    std::vector<Quad> split_want(n), first_want(n), low_want(n), upper_want(n);
    for (size_t k = 0; k < n; ++k) {
      const Quad x = {l[k], r[k], l[k], r[k]};
      split_want[k] = e2.tick(e1.tick(x));
      first_want[k] = f2.tick(f1.tick(x));
      low_want[k] = p.tick(first_want[k]);
      const Quad& a = first_want[k];
      upper_want[k] = g2.tick(g1.tick(Quad{a[2], a[3], a[2], a[3]}));
    }

    auto run_all = [&](bool fused, double& split_error, double& band_error) {
      Crossover s = split, lo = low_split, hi = high_split;
      BiquadLanes pass = allpass;
      Crossover reference = split;
      std::vector<Lanes> got(n), first(n), low(n), upper(n);
      for (size_t at = 0, m = 1; at < n; at += m, m = m * 3 % 61 + 1) {
        const size_t len = std::min(m, n - at);
        const float *pl = l.data() + at, *pr = r.data() + at;
        if (fused) {
          kernels::split_run_fused(s, pl, pr, len, got.data() + at);
          kernels::three_band_run_fused(lo, &pass, hi, pl, pr, len, first.data() + at, low.data() + at,
                                        upper.data() + at);
        } else {
          kernels::split_run_plain(s, pl, pr, len, got.data() + at);
          kernels::three_band_run_plain(lo, &pass, hi, pl, pr, len, first.data() + at, low.data() + at,
                                        upper.data() + at);
        }
      }
      split_error = band_error = 0.0;
      for (size_t k = 0; k < n; ++k) {
        if (!fused) {
          const Lanes frame = reference.split(l[k], r[k]);
          for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(got[k][lane], frame[lane]) << freq << " at " << k;
        }
        split_error = std::max(split_error, off(got[k], split_want[k]));
        band_error = std::max({band_error, off(first[k], first_want[k]), off(low[k], low_want[k], 2),
                               off(upper[k], upper_want[k])});
      }
    };
    double plain_split, plain_bands;
    run_all(false, plain_split, plain_bands);
    EXPECT_LT(plain_split, 1e-3) << freq;
    if (!kernels::fused_available) continue;
    double fused_split, fused_bands;
    run_all(true, fused_split, fused_bands);
    // Unoptimised (the asan preset), GCC contracts no multiply-add: the fused bodies round as plain
    // code in another order, so only the plain bound holds for them there.
#if defined(__OPTIMIZE__)
    EXPECT_LE(fused_split, 1.5 * plain_split + 1e-7) << freq;
    EXPECT_LE(fused_bands, 1.5 * plain_bands + 1e-7) << freq;
#else
    EXPECT_LT(fused_split, 1e-3) << freq;
    EXPECT_LT(fused_bands, 1e-3) << freq;
#endif
  }
}

// The keyed run gives what its two runs give one after the other (the fused body in the halves of
// wider vectors, the plain one by the two calls), state included for the next run.
TEST(CrossoverRuns, KeyedRunIsTheSignalsRunAndTheKeys) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  constexpr size_t N = 300;
  std::vector<float> l(N), r(N), kl(N), kr(N);
  for (size_t k = 0; k < N; ++k) l[k] = u(rng), r[k] = u(rng), kl[k] = u(rng), kr[k] = u(rng);
  struct Set {
    Crossover low, high, key_low, key_high;
    BiquadLanes allpass;
  } keyed, separate;
  for (Set* s : {&keyed, &separate}) {
    s->low.set(48000.0f, 200.0f, 0.70710677f);
    s->key_low.set(48000.0f, 200.0f, 0.70710677f);
    s->high.set(48000.0f, 3000.0f, 0.70710677f);
    s->key_high.set(48000.0f, 3000.0f, 0.70710677f);
    for (int lane = 0; lane < 4; ++lane)
      s->allpass.set_lane(lane, crossover_allpass(48000.0f, 3000.0f, 0.70710677f));
  }
  std::vector<Lanes> first(N), low(N), upper(N), key_first(N), key_upper(N);
  std::vector<Lanes> first_want(N), low_want(N), upper_want(N), key_first_want(N), key_upper_want(N),
      unused(N);
  for (size_t at = 0; at < N; at += 100) {  // three runs: the state carries over
    keyed_three_band_run({&keyed.low, &keyed.allpass, &keyed.high},
                         {&keyed.key_low, nullptr, &keyed.key_high}, &l[at], &r[at], &kl[at], &kr[at], 100,
                         &first[at], &low[at], &upper[at], &key_first[at], &key_upper[at]);
    three_band_run(separate.low, &separate.allpass, separate.high, &l[at], &r[at], 100, &first_want[at],
                   &low_want[at], &upper_want[at]);
    three_band_run(separate.key_low, nullptr, separate.key_high, &kl[at], &kr[at], 100, &key_first_want[at],
                   unused.data(), &key_upper_want[at]);
  }
  for (size_t k = 0; k < N; ++k)
    for (int lane = 0; lane < 4; ++lane) {
      ASSERT_EQ(first[k][lane], first_want[k][lane]) << k;
      ASSERT_EQ(upper[k][lane], upper_want[k][lane]) << k;
      ASSERT_EQ(key_first[k][lane], key_first_want[k][lane]) << k;
      ASSERT_EQ(key_upper[k][lane], key_upper_want[k][lane]) << k;
      if (lane < 2) {
        ASSERT_EQ(low[k][lane], low_want[k][lane]) << k;
      }
    }
}

}  // namespace
